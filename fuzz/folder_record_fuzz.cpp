// Folder records: a record that can be written reads back as exactly that record, read here by
// the layout of the line alone (fields before '=', the path behind it, one pair of quotes
// around it when it needs them), not by the program's profile reader; and a line the program
// reads as a record is written again as the same line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "namelist/folder_section.h"

namespace {

[[noreturn]] void Fail() { __builtin_trap(); }

bool IsTrimmed(char16_t c) { return c == 0x20 || c == 0x1A || (c >= 0x09 && c <= 0x0D); }

// The fields of the key and the path, or false when the line has no '='.
bool ReadLayout(const std::u16string& line, std::vector<std::u16string>& fields,
                std::u16string& path) {
    const size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) return false;
    fields.assign(1, std::u16string());
    for (size_t i = 0; i < equals; ++i) {
        if (line[i] == u' ')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    path = line.substr(equals + 1);
    size_t begin = 0, end = path.size();
    while (begin < end && IsTrimmed(path[begin])) ++begin;
    while (end > begin && IsTrimmed(path[end - 1])) --end;
    path = path.substr(begin, end - begin);
    if (path.size() >= 2 && (path.front() == u'"' || path.front() == u'\'') &&
        path.back() == path.front())
        path = path.substr(1, path.size() - 2);
    return true;
}

std::u16string Decimal(uint32_t value) {
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value);
    return text;
}

std::u16string Octal4(uint32_t value) {
    std::u16string text;
    for (int shift = 9; shift >= 0; shift -= 3)
        text += static_cast<char16_t>(u'0' + ((value >> shift) & 7));
    return text;
}

std::u16string Letters(uint32_t attributes) {
    std::u16string text;
    if (attributes & 0x1) text += u'R';
    if (attributes & 0x2) text += u'H';
    if (attributes & 0x4) text += u'S';
    if (attributes & 0x2000) text += u'I';
    return text.empty() ? u"-" : text;
}

uint32_t Take32(const uint8_t*& data, size_t& size) {
    uint32_t value = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) value = value << 8 | *data;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool asLine = (data[0] & 1) != 0;
    const bool windows = (data[0] & 2) != 0;
    const bool created = (data[0] & 4) != 0;
    ++data;
    --size;
    fw::FolderRecord record;
    if (!asLine) {
        record.number = Take32(data, size);
        record.created = created;
        record.form.kind = windows ? fw::FolderForm::Kind::Windows : fw::FolderForm::Kind::Posix;
        if (windows) {
            record.form.attributes = Take32(data, size) & fw::kKeptFolderAttributes;
        } else {
            record.form.mode = Take32(data, size) & 07777;
            record.form.owner = Take32(data, size);
            record.form.group = Take32(data, size);
        }
    }
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | data[i + 1] << 8);

    if (asLine) {
        // Whatever reads as a record is written back as the same record.
        fw::FolderRecord read;
        if (!fw::ParseFolderRecord(text, read)) return 0;
        std::u16string line;
        if (!fw::FormatFolderRecord(read, line)) Fail();
        fw::FolderRecord again;
        if (!fw::ParseFolderRecord(line, again)) Fail();
        if (again.number != read.number || again.created != read.created ||
            !(again.form == read.form) || again.path != read.path)
            Fail();
        return 0;
    }

    record.path = text;
    std::u16string line;
    if (!fw::FormatFolderRecord(record, line)) return 0;
    for (char16_t c : line)
        if (c == u'\r' || c == u'\n' || c == 0) Fail();
    std::vector<std::u16string> fields;
    std::u16string path;
    if (!ReadLayout(line, fields, path) || path != record.path) Fail();
    std::vector<std::u16string> expected = {Decimal(record.number),
                                            record.created ? u"created" : u"removed"};
    if (windows) {
        expected.push_back(u"windows");
        expected.push_back(Letters(record.form.attributes));
    } else {
        expected.push_back(u"posix");
        expected.push_back(Octal4(record.form.mode));
        expected.push_back(Decimal(record.form.owner));
        expected.push_back(Decimal(record.form.group));
    }
    if (fields != expected) Fail();
    fw::FolderRecord read;
    if (!fw::ParseFolderRecord(line, read) || read.path != record.path ||
        read.number != record.number || read.created != record.created ||
        !(read.form == record.form))
        Fail();
    return 0;
}
