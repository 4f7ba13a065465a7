// The floor a parking run is measured against: enumerate the tree, rename each file whose
// relative path holds a non-ASCII code unit into the root, and append one line per file to a
// list. No probes, no name-list rules, no tidy-up.
#include <cstdio>
#include <string>

#include "fs/attributes.h"
#include "fs/console.h"
#include "fs/file_io.h"
#include "fs/find.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "fs/utf8.h"

namespace {

int g_counter = 0;

std::string Utf16Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

void Walk(const std::u16string& root, const std::u16string& folder, const std::u16string& list) {
    void* handle = nullptr;
    fw::FindEntry entry;
    if (!fw::FindFirst(folder + fw::kPathSeparator + u"*.*", handle, entry)) return;
    do {
        if (fw::IsDotOrDotDot(entry.name)) continue;
        std::u16string path = folder + fw::kPathSeparator + entry.name;
        if (entry.attributes & fw::kAttrDirectory) {
            Walk(root, path, list);
            continue;
        }
        std::u16string relative = path.substr(root.size() + 1);
        bool localized = false;
        for (char16_t c : relative) localized = localized || c > 0x7F;
        if (!localized) continue;
        std::u16string number = fw::Utf8ToUtf16(std::to_string(++g_counter));
        fw::MoveEntry(path, root + fw::kPathSeparator + u"~~~" + number);
        fw::AppendFileBytes(list, Utf16Le(number + u"=" + relative + u"\r\n"), nullptr);
    } while (fw::FindNext(handle, entry));
    fw::FindClose(handle);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::u16string> arguments = fw::GetCommandLineArguments(argc, argv);
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: park_floor_tool <root>\n");
        return 1;
    }
    const std::u16string& root = arguments[1];
    std::u16string list = root + fw::kPathSeparator + u"~FloorList~.txt";
    fw::WriteNewFile(list, "\xFF\xFE", nullptr);
    Walk(root, root, list);
    std::printf("%d files moved\n", g_counter);
    return 0;
}
