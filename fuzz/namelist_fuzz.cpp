// The name list as any file may hold it, then one entry added or removed (and the list
// compacted): afterwards the file, read afresh, holds exactly what the program's copy of the
// list says, and every entry but the changed one reads as before.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

#include "core/decimal_text.h"
#include "core/run_state.h"
#include "fs/file_io.h"
#include "fs/probes.h"
#include "fs/program_location.h"
#include "fs/utf8.h"
#include "namelist/name_list.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"

namespace {

using Entries = std::map<std::u16string, std::u16string>; // by folded key

const std::u16string& Root() {
    static const std::u16string root = [] {
        static char folder[] = "/tmp/namelist_fuzz.XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        // The list and its folder go when the fuzzer ends.
        std::atexit([] {
            fw::DeleteNameList();
            rmdir(folder);
        });
        return fw::Utf8ToUtf16(folder);
    }();
    return root;
}

// What a reader that has never seen the list finds in it.
Entries ReadAfresh() {
    Entries entries;
    std::string bytes;
    if (!fw::ReadFileBytes(fw::NameListPath(), bytes, nullptr)) return entries;
    const fw::ProfileDocument document = fw::ParseProfileText(fw::DecodeProfileBytes(bytes).text);
    fw::VisitProfileEntries(document, fw::GetProgramBaseName(),
                            [&](const std::u16string& key, const std::u16string& value) {
                                entries[fw::FoldProfileName(key)] = value;
                            });
    return entries;
}

// What the program's copy of the list says.
Entries ReadThroughCache() {
    Entries entries;
    fw::VisitListEntries([&](const std::u16string& key, const std::u16string& value) {
        entries[fw::FoldProfileName(key)] = value;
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

    fw::ResetRunStateForTest();
    fw::Run().RootFolder = Root();
    // A fresh start: the program lets go of the list that was there before.
    fw::CloseNameList();
    if (!fw::WriteNewFile(fw::NameListPath(), file, nullptr)) std::abort();

    const Entries before = ReadAfresh();
    if (ReadThroughCache() != before) __builtin_trap(); // read as any reader reads it

    const std::u16string key = fw::DecimalText(number);
    Entries expected = before;
    bool done = false;
    if (operation == 0) {
        done = fw::AddListEntry(number, value);
        if (done) expected[key] = value.substr(0, fw::kMaxProfileValueLength);
    } else {
        done = fw::RemoveListEntry(key);
        if (done) expected.erase(key);
        if (operation == 2 && !fw::CompactNameList()) __builtin_trap();
    }
    Entries after = ReadAfresh();
    if (ReadThroughCache() != after) __builtin_trap(); // the copy says what the file holds
    // A removal takes out the key's first line only: a later line of the same key (a list
    // written elsewhere) is what lookups find next.
    if (operation != 0 && done && after.count(key) != 0) after.erase(key);
    if (after != expected) __builtin_trap(); // nothing else changed
    fw::CloseNameList();
    return 0;
}
