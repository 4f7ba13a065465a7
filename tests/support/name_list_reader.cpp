/*
 * Converts between the bytes of a UTF-16LE list and its lines, and picks sections and entries out
 * of those lines. A test usually decodes a file first and then hands the lines to the section or
 * entry helpers. Layout errors are reported as test failures without stopping, so each helper must
 * also cope with malformed input.
 */
#include "tests/support/name_list_reader.h"

#include <gtest/gtest.h>

#include "fs/program_location.h"
#include "tests/support/program_runner.h"

namespace fwtest {

std::vector<std::u16string> Utf16LeLines(const std::string& bytes) {
    std::vector<std::u16string> lines;
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string text;
    // Bytes come low half first, so 41 00 is "A". The casts keep bytes from 80 up from being
    // sign-extended into the other half, and the bound leaves out an odd last byte.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u"\r\n", start);
        EXPECT_NE(end, std::u16string::npos) << "last line without CR LF";
        // After reporting the missing line end, takes the rest as the last line so that the loop
        // still finishes.
        if (end == std::u16string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string Utf16LeFile(const std::vector<std::u16string>& lines) {
    std::string bytes = "\xFF\xFE";
    for (const std::u16string& line : lines) {
        for (char16_t c : line + u"\r\n") {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    }
    return bytes;
}

namespace {

bool IsHeader(const std::u16string& line) {
    return !line.empty() && line.front() == u'[' && line.back() == u']';
}

// Folds only A to Z; other letters must match exactly.
std::u16string AsciiLower(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    return text;
}

} // namespace

// Takes the first line whether or not it is a header, then stops before the next header.
std::vector<std::u16string> FirstSection(const std::vector<std::u16string>& lines) {
    std::vector<std::u16string> section;
    for (size_t i = 0; i < lines.size() && (i == 0 || !IsHeader(lines[i])); ++i)
        section.push_back(lines[i]);
    return section;
}

std::vector<std::u16string> SectionLines(const std::vector<std::u16string>& lines,
                                         const std::u16string& name) {
    std::vector<std::u16string> section;
    size_t i = 0;
    while (i < lines.size() && AsciiLower(lines[i]) != AsciiLower(u"[" + name + u"]")) ++i;
    // Steps over the header found. When there was none, the index is already past the end and the
    // result stays empty.
    for (++i; i < lines.size() && !IsHeader(lines[i]); ++i) section.push_back(lines[i]);
    return section;
}

// Skips the first line as the header. A key that appears twice keeps its last value.
std::map<std::u16string, std::u16string> ListEntries(const std::vector<std::u16string>& lines) {
    std::map<std::u16string, std::u16string> entries;
    for (size_t i = 1; i < lines.size() && !IsHeader(lines[i]); ++i) {
        size_t equals = lines[i].find(u'=');
        EXPECT_NE(equals, std::u16string::npos);
        if (equals == std::u16string::npos) continue;
        std::u16string value = lines[i].substr(equals + 1);
        // Removes one outer pair of quotes only; the length check keeps a value that is a single
        // quote from losing it as both ends.
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
            value = value.substr(1, value.size() - 2);
        entries[lines[i].substr(0, equals)] = value;
    }
    return entries;
}

std::u16string ProgramSection() {
    return fw::BaseNameOfFile(fw::FileNameOfPath(ProgramUnderTest()));
}

std::string ProgramListFile(const std::vector<std::u16string>& entries) {
    std::vector<std::u16string> lines = {u"[" + ProgramSection() + u"]"};
    lines.insert(lines.end(), entries.begin(), entries.end());
    return Utf16LeFile(lines);
}

} // namespace fwtest
