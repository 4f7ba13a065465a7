// An entry that restoring accepts names something below the root, by the rules of both
// platforms whichever one this runs on: it never holds U+0000, and resolved part by part, as
// the platform resolves it, it never leaves the root nor names the root itself. On Windows no
// part names a device. The parts are found here from the rules alone ('\' and '/' both separate
// parts in an entry), not by the program's own path helpers.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "tree/relative_path.h"

namespace {

bool SeparatesParts(char16_t c) { return c == u'\\' || c == u'/'; }

bool OnlyDotsAndSpaces(const std::u16string& part) {
    for (char16_t c : part)
        if (c != u'.' && c != u' ') return false;
    return true;
}

// Every name Windows reads as a device, in capitals.
const std::set<std::u16string>& DeviceNames() {
    static const std::set<std::u16string> names = [] {
        std::set<std::u16string> all = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
        for (const char16_t* port : {u"COM", u"LPT"})
            for (char16_t digit : std::u16string(u"0123456789\u00b9\u00b2\u00b3"))
                all.insert(std::u16string(port) + digit);
        return all;
    }();
    return names;
}

// The part as Windows looks it up among the devices: letters A to Z in capitals, cut at its
// first dot, without the spaces before that dot.
std::u16string DeviceLookupOf(const std::u16string& part) {
    std::u16string name;
    for (char16_t c : part) {
        if (c == u'.') break;
        name += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    }
    while (!name.empty() && name.back() == u' ') name.pop_back();
    return name;
}

// True when a part of the entry names a device.
bool NamesADevice(const std::u16string& entry) {
    size_t start = 0;
    while (start <= entry.size()) {
        size_t end = start;
        while (end < entry.size() && !SeparatesParts(entry[end])) ++end;
        const std::u16string part = entry.substr(start, end - start);
        start = end + 1;
        if (DeviceNames().count(DeviceLookupOf(part))) return true;
    }
    return false;
}

// How many folders below the root the entry leads, resolved part by part; negative once it
// climbs above the root or starts at the top of the volume. unsure: on Windows, a part of
// dots and spaces other than "." and ".." ("...", ". .") whose meaning depends on how far the
// platform takes its dropping of trailing dots and spaces.
long DepthOf(const std::u16string& entry, bool windows, bool& unsure) {
    if (!entry.empty() && SeparatesParts(entry[0])) return -1;
    long depth = 0;
    size_t start = 0;
    while (start <= entry.size()) {
        size_t end = start;
        while (end < entry.size() && !SeparatesParts(entry[end])) ++end;
        const std::u16string part = entry.substr(start, end - start);
        start = end + 1;
        if (part == u"..") {
            if (--depth < 0) return depth;
        } else if (part.empty() || part == u".") {
            continue;
        } else if (windows && OnlyDotsAndSpaces(part)) {
            unsure = true;
        } else {
            ++depth;
        }
    }
    return depth;
}

void Check(const std::u16string& entry, bool windows) {
    if (!fw::IsPlainRelativePath(entry, windows)) return;
    if (entry.find(u'\0') != std::u16string::npos) __builtin_trap(); // the call would end there
    // On Windows "c:x" names a place on drive C: and "x:y" a stream of file x.
    if (windows && entry.find(u':') != std::u16string::npos) __builtin_trap();
    if (windows && NamesADevice(entry)) __builtin_trap();
    bool unsure = false;
    const long depth = DepthOf(entry, windows, unsure);
    if (unsure) __builtin_trap();
    if (depth < 0) __builtin_trap();  // outside the root
    if (depth == 0) __builtin_trap(); // the root itself
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // First byte even: every further byte is one unit (short inputs reach "..", "/" and
    // U+0000 soon); odd: the further bytes are UTF-16LE units.
    std::u16string entry;
    if ((data[0] & 1) == 0) {
        for (size_t i = 1; i < size; ++i) entry += static_cast<char16_t>(data[i]);
    } else {
        for (size_t i = 1; i + 1 < size; i += 2)
            entry += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }
    Check(entry, false);
    Check(entry, true);
    return 0;
}
