// An entry that restoring accepts names something below the root: it never holds U+0000,
// and resolved part by part, as the platform resolves it, it never leaves the root nor
// names the root itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/platform.h"
#include "tree/relative_path.h"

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
    if (!fw::IsPlainRelativePath(entry)) return 0;
    if (entry.find(u'\0') != std::u16string::npos) __builtin_trap();

    const std::u16string path = fw::FromListForm(entry);
    long depth = 0;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !fw::IsPathSeparator(path[end])) ++end;
        const std::u16string part = path.substr(start, end - start);
        if (part == u"..") {
            if (--depth < 0) __builtin_trap(); // outside the root
        } else if (!part.empty() && part != u".") {
            ++depth;
        }
        start = end + 1;
    }
    if (depth < 1) __builtin_trap(); // the root itself
    return 0;
}
