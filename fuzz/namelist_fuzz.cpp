// The name list as any file may hold it, then one entry added or removed (and the list
// compacted). The file is read back here by the rules of its layout alone, not by the
// program's profile code: before the change and after it, it holds what the program's copy
// of the list says; a change reported as done is in the file (an added value reads back, a
// removed key is gone) and every other entry reads as before; a change that failed left the
// list as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

#include "core/decimal_text.h"
#include "fs/held_folder.h"
#include "fs/program_location.h"
#include "fs/utf8.h"
#include "fuzz/file_bytes.h"
#include "fuzz/strict_utf8.h"
#include "namelist/name_list.h"

namespace {

using Entries = std::map<std::u16string, std::u16string>; // by folded key

// Longest value a lookup yields.
constexpr size_t kValueLimit = 259;

const std::string& Folder() {
    static const std::string folder = [] {
        static char name[] = "/tmp/namelist_fuzz.XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        // The list and its folder go when the fuzzer ends.
        std::atexit([] {
            unlink((std::string(name) + "/~FileList~.txt").c_str());
            rmdir(name);
        });
        return std::string(name);
    }();
    return folder;
}

std::string ListPath() { return Folder() + "/~FileList~.txt"; }

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
}

// Windows-1252 for 0x80-0x9F; 0 where it defines nothing, and the byte then reads as the
// C1 control of its own value.
const char16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 98-9F
};

bool StartsWith(const std::string& bytes, const char* mark) {
    return bytes.compare(0, std::char_traits<char>::length(mark), mark) == 0;
}

// The file's text: UTF-16LE after FF FE, UTF-16BE after FE FF (a last odd byte is no unit),
// UTF-8 after EF BB BF or when the whole file is well-formed UTF-8, else Windows-1252. False
// for UTF-8 after its mark that is not well-formed, which this reader does not take.
bool DecodeList(const std::string& bytes, std::u16string& text) {
    text.clear();
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const bool little = StartsWith(bytes, "\xFF\xFE");
    if (little || StartsWith(bytes, "\xFE\xFF")) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(little ? byte(i) | (byte(i + 1) << 8)
                                                 : (byte(i) << 8) | byte(i + 1));
        return true;
    }
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return fuzzcheck::DecodeStrictUtf8(bytes.substr(3), text);
    if (fuzzcheck::DecodeStrictUtf8(bytes, text)) return true;
    text.clear();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = byte(i);
        const char16_t mapped = b >= 0x80 && b < 0xA0 ? kWindows1252[b - 0x80] : 0;
        text += mapped != 0 ? mapped : static_cast<char16_t>(b);
    }
    return true;
}

// White space around section names, keys and values.
bool IsBlank(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1A; }

std::u16string Trim(const std::u16string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Section names and keys compare trimmed, with A-Z as a-z.
std::u16string Fold(const std::u16string& name) {
    std::u16string folded = Trim(name);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

// What a lookup yields for "key=value": the value trimmed, less one pair of the same quotes
// around it, cut to the limit.
std::u16string ValueOf(const std::u16string& valueText) {
    std::u16string value = Trim(valueText);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value.substr(0, kValueLimit);
}

// The entries of the first section of that name: lines split at CR LF, LF or a lone CR, a
// last line without its line end left out; a line "[name]" (to the last ']') opens a
// section, ';' starts a comment, any other line that is not blank is an entry, the key before
// its first '=' (all of it without one); the first line of a key is the one lookups find.
bool ReadListEntries(const std::string& path, const std::u16string& section, Entries& entries) {
    entries.clear();
    std::string bytes;
    if (!fuzzcheck::ReadFileBytes(path, bytes)) return true; // no list: no entries
    std::u16string text;
    if (!DecodeList(bytes, text)) return false;
    const std::u16string wanted = Fold(section);
    bool inSection = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        // A last line without its line end was cut short: it is no line of any section.
        if (end == text.size()) break;
        const std::u16string line = Trim(text.substr(start, end - start));
        start = end +
                (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        if (line.empty() || (line[0] == u';')) continue;
        const size_t close = line[0] == u'[' ? line.rfind(u']') : std::u16string::npos;
        if (close != std::u16string::npos && close > 0) {
            if (inSection) break; // only the first section of the name counts
            inSection = Fold(line.substr(1, close - 1)) == wanted;
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find(u'=');
        const std::u16string key = Fold(line.substr(0, equals));
        const std::u16string value = equals == std::u16string::npos
                                         ? std::u16string()
                                         : ValueOf(line.substr(equals + 1));
        entries.emplace(key, value); // a later line of the key changes nothing
    }
    return true;
}

// What the program's copy of the list says.
Entries ReadThroughProgram(fw::NameList& list) {
    Entries entries;
    list.Visit([&](const std::u16string& key, const std::u16string& value) {
        entries[Fold(key)] = value;
    });
    return entries;
}

} // namespace

// Layout: operation (0 add, 1 remove, 2 remove and compact, modulo 3), entry number (low 5 bits),
// value length in UTF-16 units, the value as UTF-16LE, then the list file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int operation = data[0] % 3;
    const int32_t number = data[1] & 0x1F;
    size_t valueUnits = data[2];
    size_t at = 3;
    std::u16string value;
    for (; valueUnits > 0 && at + 1 < size; --valueUnits, at += 2) {
        char16_t unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        // What parking stores: a relative path, without line ends or U+0000.
        if (unit == u'\r' || unit == u'\n' || unit == 0) unit = u'_';
        value += unit;
    }
    if (value.empty()) value = u"x";
    const std::string file(reinterpret_cast<const char*>(data) + at, size - at);

    // A fresh start: the program's list is made for this input.
    static fw::HeldFolder root = [] {
        fw::HeldFolder held;
        if (!fw::OpenRootFolder(fw::Utf8ToUtf16(Folder()), held)) std::abort();
        return held;
    }();
    fw::NameList list(root);
    WriteFile(ListPath(), file);
    const std::u16string section = fw::GetProgramBaseName();

    Entries before;
    if (!ReadListEntries(ListPath(), section, before)) return 0; // a form this reader skips
    if (ReadThroughProgram(list) != before) __builtin_trap();    // read as the layout reads

    const std::u16string key = fw::DecimalText(number);
    Entries expected = before;
    bool done = false;
    if (operation == 0) {
        done = list.Add(number, value);
        if (done) expected[key] = value.substr(0, kValueLimit);
    } else {
        done = list.Remove(key);
        if (done) expected.erase(key);
        if (operation == 2 && !list.Compact()) __builtin_trap();
    }
    Entries after;
    // What the program writes is well-formed in its encoding.
    if (!ReadListEntries(ListPath(), section, after)) __builtin_trap();
    if (ReadThroughProgram(list) != after) __builtin_trap(); // the copy says what the file holds
    // A removal reported as done leaves no line of the key that a lookup would find.
    if (operation != 0 && done && after.count(key) != 0) __builtin_trap();
    if (after != expected) __builtin_trap(); // the change is there, and nothing else changed
    list.Close();
    return 0;
}
