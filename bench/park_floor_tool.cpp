// The least work a parking run can do, for scripts/bench.sh to measure the program against:
// one enumeration of the tree; for each file whose path below the root holds a non-ASCII byte,
// one write() of its name-list entry and one rename() into the root; one rmdir() for each
// folder that ends empty. Bare POSIX calls, no checks, no recovery. Not part of the tests.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int g_list = -1;
long g_counter = 0;
size_t g_rootLength = 0;
std::string g_line; // reused for every entry

void AppendUnit(std::string& out, unsigned unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// The entry "N=relative\path\r\n" in the list's form: UTF-16LE, '\' between the parts.
void AppendEntryText(std::string& out, const char* text, size_t length) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        unsigned c = s[i];
        unsigned code;
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < length; ++k) code = (code << 6) | (s[i + k] & 0x3F);
        i += 1 + extra;
        if (code == '/') code = '\\';
        if (code >= 0x10000) {
            code -= 0x10000;
            AppendUnit(out, 0xD800 + (code >> 10));
            AppendUnit(out, 0xDC00 + (code & 0x3FF));
        } else {
            AppendUnit(out, code);
        }
    }
}

bool HasNonAscii(const std::string& path) {
    for (size_t i = g_rootLength; i < path.size(); ++i)
        if (static_cast<unsigned char>(path[i]) > 0x7F) return true;
    return false;
}

// Parks below `path`; true when the folder ends empty.
bool Walk(std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    bool empty = true;
    size_t length = path.size();
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        path.resize(length);
        path += '/';
        path += name;
        if (entry->d_type == DT_DIR) {
            if (Walk(path) && rmdir(path.c_str()) == 0) continue;
            empty = false;
            continue;
        }
        if (!HasNonAscii(path)) {
            empty = false;
            continue;
        }
        char number[24];
        int digits = std::snprintf(number, sizeof number, "%ld", ++g_counter);
        g_line.clear();
        AppendEntryText(g_line, number, digits);
        AppendUnit(g_line, '=');
        AppendEntryText(g_line, path.data() + g_rootLength + 1, path.size() - g_rootLength - 1);
        AppendUnit(g_line, '\r');
        AppendUnit(g_line, '\n');
        if (write(g_list, g_line.data(), g_line.size()) < 0) return false;
        std::string placeholder = path.substr(0, g_rootLength) + "/~~~" + number;
        if (rename(path.c_str(), placeholder.c_str()) != 0) empty = false;
    }
    closedir(dir);
    path.resize(length);
    return empty;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: park_floor_tool <root>\n");
        return 1;
    }
    std::string root = argv[1];
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    g_rootLength = root.size();
    std::string list = root + "/~FileList~.txt";
    g_list = open(list.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (g_list < 0) return 2;
    std::string header = "\xFF\xFE";
    AppendEntryText(header, "[fernwick]\r\n", 12);
    if (write(g_list, header.data(), header.size()) < 0) return 2;
    Walk(root);
    close(g_list);
    std::printf("%ld files parked\n", g_counter);
    return 0;
}
