// The least work a restoring run can do, for scripts/bench.sh to measure the program against:
// one read of the name list, one enumeration of the tree; for each placeholder "~~~N" met with
// an entry N, one rename() back to its place (with mkdir() only when the move reports a missing
// folder) and one pwrite() that marks its entry removed in place; the list is deleted once every
// entry is gone. Bare POSIX calls, no checks, no backups. Not part of the tests.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
    size_t offset = 0; // of the line's first byte in the list; 0: no entry
    std::string path;  // relative, '/' between the parts, UTF-8
};

int g_list = -1;
std::vector<Entry> g_entries; // indexed by the placeholder number
size_t g_left = 0;
std::string g_root;

void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads the whole list at once and indexes its "N=path" lines (UTF-16LE, CR LF).
bool LoadList(const std::string& list) {
    g_list = open(list.c_str(), O_RDWR | O_CLOEXEC);
    struct stat status;
    if (g_list < 0 || fstat(g_list, &status) != 0) return false;
    std::string bytes(static_cast<size_t>(status.st_size), '\0');
    if (read(g_list, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    size_t units = bytes.size() / 2;
    auto unit = [&](size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
    };
    for (size_t i = 1; i < units;) { // after the byte-order mark
        size_t start = i;
        long number = 0;
        bool digits = false;
        while (i < units && unit(i) >= '0' && unit(i) <= '9') {
            number = number * 10 + (unit(i++) - '0');
            digits = true;
        }
        bool entry = digits && i < units && unit(i) == '=';
        std::string path;
        if (entry) ++i;
        for (; i < units && unit(i) != '\r' && unit(i) != '\n'; ++i) {
            if (!entry) continue;
            unsigned code = unit(i);
            if (code >= 0xD800 && code < 0xDC00 && i + 1 < units) {
                code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
                ++i;
            }
            AppendUtf8(path, code == '\\' ? '/' : code);
        }
        while (i < units && (unit(i) == '\r' || unit(i) == '\n')) ++i;
        if (!entry) continue;
        if (static_cast<size_t>(number) >= g_entries.size()) g_entries.resize(number + 1);
        g_entries[number] = Entry{2 * start, std::move(path)};
        ++g_left;
    }
    return true;
}

// Creates the missing folders of a path's parent, from the deepest existing one down.
bool MakeParents(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash <= g_root.size()) return false;
    std::string parent = path.substr(0, slash);
    if (mkdir(parent.c_str(), 0777) == 0) return true;
    if (errno != ENOENT) return errno == EEXIST;
    return MakeParents(parent) && mkdir(parent.c_str(), 0777) == 0;
}

void RestoreOne(const std::string& path, const char* name) {
    if (std::strncmp(name, "~~~", 3) != 0) return;
    char* end;
    long number = std::strtol(name + 3, &end, 10);
    if (*end != 0 || number <= 0 || static_cast<size_t>(number) >= g_entries.size()) return;
    Entry& entry = g_entries[number];
    if (entry.offset == 0) return;
    std::string target = g_root + '/' + entry.path;
    if (rename(path.c_str(), target.c_str()) != 0) {
        if (errno != ENOENT || !MakeParents(target) || rename(path.c_str(), target.c_str()) != 0)
            return;
    }
    static const char kRemoved[] = {';', 0}; // the line becomes a comment
    if (pwrite(g_list, kRemoved, 2, static_cast<off_t>(entry.offset)) != 2) return;
    entry.offset = 0;
    --g_left;
}

void Walk(std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return;
    size_t length = path.size();
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        path.resize(length);
        path += '/';
        path += name;
        if (entry->d_type == DT_DIR)
            Walk(path);
        else
            RestoreOne(path, name);
    }
    closedir(dir);
    path.resize(length);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: restore_floor_tool <root>\n");
        return 1;
    }
    g_root = argv[1];
    while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
    std::string list = g_root + "/~FileList~.txt";
    if (!LoadList(list)) return 2;
    size_t total = g_left;
    std::string path = g_root;
    Walk(path);
    close(g_list);
    if (g_left == 0) unlink(list.c_str());
    std::printf("%zu of %zu files restored\n", total - g_left, total);
    return g_left == 0 ? 0 : 1;
}
