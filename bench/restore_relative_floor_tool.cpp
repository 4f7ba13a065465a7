// The least work a restoring run can do with every call relative to an open folder, for
// scripts/bench.sh to measure the program against: the root opened once; one read of the name
// list; each folder opened from its parent (openat with O_NOFOLLOW) and listed through that
// descriptor (fdopendir); for each placeholder "~~~N" met with an entry N, its target's folder
// opened from the root's descriptor in one call refusing links (openat2 with
// RESOLVE_NO_SYMLINKS; part by part with openat where the kernel has no openat2, and with
// mkdirat where a folder is missing) unless it is the folder the file before went into, one
// renameat() from the placeholder's folder into it, and one pwrite() that marks the entry
// removed in place; the list is deleted once every entry is gone. Bare POSIX calls, no checks,
// no backups. Not part of the tests.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kList[] = "~FileList~.txt";

struct Entry {
    size_t offset = 0; // of the line's first byte in the list; 0: no entry
    std::string path;  // relative, '/' between the parts, UTF-8
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int g_root = -1;
int g_list = -1;
std::vector<Entry> g_entries; // indexed by the placeholder number
size_t g_left = 0;
int g_target = -1;        // the folder the last file went into
std::string g_targetPath; // its path below the root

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
bool LoadList() {
    g_list = openat(g_root, kList, O_RDWR | O_CLOEXEC);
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

#if defined(__linux__) && defined(SYS_openat2)
// The argument of openat2, as the kernel's interface defines it.
struct OpenHow {
    uint64_t flags;
    uint64_t mode;
    uint64_t resolve;
};
constexpr uint64_t kResolveNoMagicLinks = 0x02;
constexpr uint64_t kResolveNoSymlinks = 0x04;
constexpr uint64_t kResolveBeneath = 0x08;

// The whole way in one call that refuses every link; -1 with ENOSYS where there is no openat2.
int OpenBeneath(const std::string& relative) {
    static bool unavailable = false;
    if (unavailable) {
        errno = ENOSYS;
        return -1;
    }
    OpenHow how{static_cast<uint64_t>(kFolderFlags), 0,
                kResolveNoSymlinks | kResolveBeneath | kResolveNoMagicLinks};
    long fd = syscall(SYS_openat2, g_root, relative.c_str(), &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) {
        unavailable = true;
        errno = ENOSYS;
    }
    return static_cast<int>(fd);
}
#else
int OpenBeneath(const std::string&) {
    errno = ENOSYS;
    return -1;
}
#endif

// Part by part from the root, making the folders that are missing.
int OpenPartByPart(const std::string& relative) {
    int current = g_root;
    size_t start = 0;
    for (;;) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        int next = openat(current, part.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT && mkdirat(current, part.c_str(), 0777) == 0)
            next = openat(current, part.c_str(), kFolderFlags);
        if (current != g_root) close(current);
        if (next < 0 || end == relative.size()) return next;
        current = next;
        start = end + 1;
    }
}

// The folder (below the root) a target goes into; the root itself for "".
int TargetFolder(const std::string& relative) {
    if (relative.empty()) return g_root;
    if (g_target >= 0 && relative == g_targetPath) return g_target;
    if (g_target >= 0) close(g_target);
    g_target = OpenBeneath(relative);
    if (g_target < 0 && (errno == ENOSYS || errno == ENOENT)) g_target = OpenPartByPart(relative);
    g_targetPath = relative;
    return g_target;
}

void RestoreOne(int folder, const char* name) {
    if (std::strncmp(name, "~~~", 3) != 0) return;
    char* end;
    long number = std::strtol(name + 3, &end, 10);
    if (*end != 0 || number <= 0 || static_cast<size_t>(number) >= g_entries.size()) return;
    Entry& entry = g_entries[number];
    if (entry.offset == 0) return;
    size_t slash = entry.path.rfind('/');
    int into = TargetFolder(slash == std::string::npos ? std::string()
                                                       : entry.path.substr(0, slash));
    if (into < 0) return;
    const char* leaf = entry.path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (renameat(folder, name, into, leaf) != 0) return;
    static const char kRemoved[] = {';', 0}; // the line becomes a comment
    if (pwrite(g_list, kRemoved, 2, static_cast<off_t>(entry.offset)) != 2) return;
    entry.offset = 0;
    --g_left;
}

// Restores the placeholders in the open folder `fd`; takes `fd` over.
void Walk(int fd) {
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (entry->d_type == DT_DIR) {
            int sub = openat(fd, name, kFolderFlags);
            if (sub >= 0) Walk(sub);
        } else {
            RestoreOne(fd, name);
        }
    }
    closedir(dir);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: restore_relative_floor_tool <root>\n");
        return 1;
    }
    g_root = open(argv[1], kFolderFlags & ~O_NOFOLLOW);
    if (g_root < 0 || !LoadList()) return 2;
    size_t total = g_left;
    Walk(openat(g_root, ".", kFolderFlags));
    if (g_target >= 0) close(g_target);
    close(g_list);
    if (g_left == 0) unlinkat(g_root, kList, 0);
    close(g_root);
    std::printf("%zu of %zu files restored\n", total - g_left, total);
    return g_left == 0 ? 0 : 1;
}
