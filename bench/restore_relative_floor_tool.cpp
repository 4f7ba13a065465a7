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
//
// With --write-ahead it makes the flushes a run must make so that a power cut costs no name,
// and no more: the recorded folders that are missing are made depth by depth, each under a
// name of its own in the folder above it; their records are marked made in one write and
// bound in another, each flushed; then each goes to its name and the folder above it is
// flushed. The root's placeholders go home after the walk, in the order of their
// numbers, in batches of at most 1,024 files and 256 runs of files sharing a target folder:
// the root and each folder the batch moved files into are flushed once, then the batch's
// entries are blanked in one write and the list is flushed. At the end each recorded folder
// gets its mode and is flushed, and its record is blanked.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kList[] = "~FileList~.txt";
// A recorded folder is made under this name and a number before it takes its own.
const std::string kMadePrefix = "~FileList~.made.";

struct Entry {
    size_t offset = 0; // of the line's first byte in the list; 0: no entry
    std::string path;  // relative, '/' between the parts, UTF-8
};

// "N removed posix MODE UID GID=path" in the folder section.
struct FolderRecord {
    size_t offset = 0; // of the line's first byte in the list
    size_t end = 0;    // of its line end
    size_t state = 0;  // of the state word, "removed" or "created"
    unsigned mode = 0;
    std::string path;
    size_t depth = 0;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int g_root = -1;
int g_list = -1;
std::vector<Entry> g_entries; // indexed by the placeholder number
size_t g_left = 0;
int g_target = -1;        // the folder the last file went into
std::string g_targetPath; // its path below the root

bool g_writeAhead = false;
std::string g_bytes; // the list as read, with what the run wrote into it
std::vector<FolderRecord> g_folders;
std::vector<bool> g_rootNumbers;    // placeholders of the root, restored after the walk
std::vector<size_t> g_batchEntries; // offsets of the batch's entries
std::vector<std::pair<std::string, int>> g_batchRuns; // target folders, one per run of files
bool g_targetInBatch = false;                         // the batch holds g_target and closes it
bool g_walking = false;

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

unsigned Unit(size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(g_bytes[2 * i])) |
           static_cast<unsigned>(static_cast<unsigned char>(g_bytes[2 * i + 1])) << 8;
}

// The text of units [i, end) in UTF-8, '\\' turned into '/'.
std::string PathText(size_t i, size_t end) {
    std::string path;
    for (; i < end; ++i) {
        unsigned code = Unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < end) {
            code = 0x10000 + ((code - 0xD800) << 10) + (Unit(i + 1) - 0xDC00);
            ++i;
        }
        AppendUtf8(path, code == '\\' ? '/' : code);
    }
    return path;
}

// ASCII text written over the list's bytes from `offset`, a unit a character.
void AppendUnitsAt(size_t offset, const char* text) {
    for (; *text != 0; ++text, offset += 2) {
        g_bytes[offset] = *text;
        g_bytes[offset + 1] = 0;
    }
}

// A folder record's line [start, end) whose number ends at i.
void NoteFolderRecord(size_t start, size_t i, size_t end) {
    FolderRecord record;
    record.offset = 2 * start;
    record.end = 2 * end;
    record.state = 2 * (i + 1);
    size_t equals = i;
    while (equals < end && Unit(equals) != '=') ++equals;
    if (equals == end) return;
    // The mode follows the state word and the form's name.
    size_t k = i + 1;
    for (int words = 0; k < equals && words < 2; ++k)
        if (Unit(k) == ' ') ++words;
    for (; k < equals && Unit(k) >= '0' && Unit(k) <= '7'; ++k)
        record.mode = record.mode * 8 + (Unit(k) - '0');
    record.path = PathText(equals + 1, end);
    record.depth = static_cast<size_t>(std::count(record.path.begin(), record.path.end(), '/'));
    g_folders.push_back(std::move(record));
}

// Reads the whole list at once and indexes its "N=path" lines (UTF-16LE, CR LF), and with
// --write-ahead the records of its folder section.
bool LoadList() {
    g_list = openat(g_root, kList, O_RDWR | O_CLOEXEC);
    struct stat status;
    if (g_list < 0 || fstat(g_list, &status) != 0) return false;
    g_bytes.assign(static_cast<size_t>(status.st_size), '\0');
    if (read(g_list, g_bytes.data(), g_bytes.size()) != static_cast<ssize_t>(g_bytes.size()))
        return false;
    size_t units = g_bytes.size() / 2;
    bool folderSection = false;
    for (size_t i = 1; i < units;) { // after the byte-order mark
        size_t start = i;
        long number = 0;
        bool digits = false;
        while (i < units && Unit(i) >= '0' && Unit(i) <= '9') {
            number = number * 10 + (Unit(i++) - '0');
            digits = true;
        }
        size_t end = i;
        while (end < units && Unit(end) != '\r' && Unit(end) != '\n') ++end;
        if (start == i && i < units && Unit(i) == '[')
            folderSection = PathText(i, end) == "[fernwick folders]";
        if (digits && i < units && Unit(i) == '=') {
            if (static_cast<size_t>(number) >= g_entries.size()) g_entries.resize(number + 1);
            g_entries[number] = Entry{2 * start, PathText(i + 1, end)};
            ++g_left;
        } else if (digits && folderSection && g_writeAhead && i < units && Unit(i) == ' ') {
            NoteFolderRecord(start, i, end);
        }
        i = end;
        while (i < units && (Unit(i) == '\r' || Unit(i) == '\n')) ++i;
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
    if (g_target >= 0 && !g_targetInBatch) close(g_target);
    g_targetInBatch = false;
    g_target = OpenBeneath(relative);
    if (g_target < 0 && (errno == ENOSYS || errno == ENOENT)) g_target = OpenPartByPart(relative);
    g_targetPath = relative;
    return g_target;
}

// The part of the list from byte `from` to byte `to`, as the run has it now, in one write.
bool WriteListSpan(size_t from, size_t to) {
    return pwrite(g_list, g_bytes.data() + from, to - from, static_cast<off_t>(from)) ==
           static_cast<ssize_t>(to - from);
}

// The batch's moves reach the disk before its entries are blanked.
void WriteBatch() {
    if (g_batchEntries.empty() && g_batchRuns.empty()) return;
    fsync(g_root);
    std::sort(g_batchRuns.begin(), g_batchRuns.end());
    for (size_t i = 0; i < g_batchRuns.size(); ++i) {
        if (i == 0 || g_batchRuns[i].first != g_batchRuns[i - 1].first)
            fsync(g_batchRuns[i].second);
        if (g_batchRuns[i].second != g_target) close(g_batchRuns[i].second);
    }
    g_batchRuns.clear();
    g_targetInBatch = false;
    if (g_batchEntries.empty()) return;
    size_t from = g_bytes.size(), to = 0;
    for (size_t offset : g_batchEntries) {
        g_bytes[offset] = ';'; // the line becomes a comment
        g_bytes[offset + 1] = 0;
        from = std::min(from, offset);
        to = std::max(to, offset + 2);
    }
    g_batchEntries.clear();
    if (WriteListSpan(from, to)) fsync(g_list);
}

// The entry goes with the batch, once its move is on the disk.
void NoteMoved(int into, size_t offset) {
    g_batchEntries.push_back(offset);
    if (into != g_root && !g_targetInBatch) {
        g_batchRuns.emplace_back(g_targetPath, into);
        g_targetInBatch = true;
    }
    if (g_batchEntries.size() >= 1024 || g_batchRuns.size() >= 256) WriteBatch();
}

void RestoreOne(int folder, const char* name) {
    if (std::strncmp(name, "~~~", 3) != 0) return;
    char* end;
    long number = std::strtol(name + 3, &end, 10);
    if (*end != 0 || number <= 0 || static_cast<size_t>(number) >= g_entries.size()) return;
    Entry& entry = g_entries[number];
    if (entry.offset == 0) return;
    if (g_writeAhead && g_walking && folder == g_root) {
        // After the walk, in the order of the numbers.
        if (g_rootNumbers.size() <= static_cast<size_t>(number)) g_rootNumbers.resize(number + 1);
        g_rootNumbers[number] = true;
        return;
    }
    size_t slash = entry.path.rfind('/');
    int into = TargetFolder(slash == std::string::npos ? std::string()
                                                       : entry.path.substr(0, slash));
    if (into < 0) return;
    const char* leaf = entry.path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (renameat(folder, name, into, leaf) != 0) return;
    const size_t offset = entry.offset;
    entry.offset = 0;
    --g_left;
    if (g_writeAhead) return NoteMoved(into, offset);
    static const char kRemoved[] = {';', 0}; // the line becomes a comment
    if (pwrite(g_list, kRemoved, 2, static_cast<off_t>(offset)) != 2) {
        entry.offset = offset;
        ++g_left;
    }
}

// Restores the placeholders in the open folder `fd`; takes `fd` over.
void Walk(int fd, int level) {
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
            if (sub >= 0) Walk(sub, level + 1);
        } else {
            RestoreOne(level == 0 ? g_root : fd, name);
        }
    }
    closedir(dir);
}

// Parents before the folders in them; the deepest first when deepestFirst.
std::vector<FolderRecord*> FoldersByDepth(bool deepestFirst) {
    std::vector<FolderRecord*> order;
    for (FolderRecord& record : g_folders) order.push_back(&record);
    std::stable_sort(order.begin(), order.end(), [&](const FolderRecord* a, const FolderRecord* b) {
        return deepestFirst ? a->depth > b->depth : a->depth < b->depth;
    });
    return order;
}

// The folder that holds the relative folder's name, opened; the root's descriptor for a part
// of the root.
int OpenFolderAbove(const std::string& relative, std::string& leaf) {
    size_t slash = relative.rfind('/');
    leaf = relative.substr(slash == std::string::npos ? 0 : slash + 1);
    if (slash == std::string::npos) return g_root;
    int above = OpenBeneath(relative.substr(0, slash));
    return above >= 0 ? above : OpenPartByPart(relative.substr(0, slash));
}

void CloseFolderAbove(int fd) {
    if (fd >= 0 && fd != g_root) close(fd);
}

// The missing recorded folders of one depth: each made under a name of its own in the folder
// above it, all of them marked made and then bound in the list, each write flushed, and then
// each moved to its name and the folder above it flushed.
void MakeRecordedFoldersOfDepth(std::vector<FolderRecord*>& records) {
    std::vector<FolderRecord*> made;
    std::string leaf;
    for (FolderRecord* record : records) {
        int fd = OpenBeneath(record->path);
        if (fd >= 0 || (errno != ENOENT && errno != ENOSYS)) {
            if (fd >= 0) close(fd);
            continue;
        }
        int above = OpenFolderAbove(record->path, leaf);
        const std::string temporary = kMadePrefix + std::to_string(made.size() + 1);
        if (above >= 0 && mkdirat(above, temporary.c_str(), 0777) == 0) made.push_back(record);
        CloseFolderAbove(above);
    }
    if (made.empty()) return;
    size_t from = g_bytes.size(), to = 0;
    for (FolderRecord* record : made) {
        AppendUnitsAt(record->state, "created");
        from = std::min(from, record->offset);
        to = std::max(to, record->end);
    }
    if (!WriteListSpan(from, to) || fsync(g_list) != 0) return;
    if (!WriteListSpan(from, to) || fsync(g_list) != 0) return;
    for (size_t i = 0; i < made.size(); ++i) {
        int above = OpenFolderAbove(made[i]->path, leaf);
        const std::string temporary = kMadePrefix + std::to_string(i + 1);
        if (above >= 0 && renameat(above, temporary.c_str(), above, leaf.c_str()) == 0)
            fsync(above);
        CloseFolderAbove(above);
    }
}

// Recorded folders that are missing are made depth by depth, parents first.
void MakeRecordedFolders() {
    std::vector<FolderRecord*> order = FoldersByDepth(false);
    for (size_t start = 0; start < order.size();) {
        size_t end = start;
        while (end < order.size() && order[end]->depth == order[start]->depth) ++end;
        std::vector<FolderRecord*> depth(order.begin() + start, order.begin() + end);
        MakeRecordedFoldersOfDepth(depth);
        start = end;
    }
}

// Each recorded folder gets its mode, flushed before its record is blanked.
void FinishRecordedFolders() {
    for (FolderRecord* record : FoldersByDepth(true)) {
        int fd = OpenBeneath(record->path);
        if (fd < 0) continue;
        if (fchmod(fd, record->mode) == 0 && fsync(fd) == 0) {
            for (size_t i = record->offset; i < record->end; i += 2) AppendUnitsAt(i, " ");
            WriteListSpan(record->offset, record->end);
        }
        close(fd);
    }
}

} // namespace

int main(int argc, char** argv) {
    g_writeAhead = argc == 3 && std::strcmp(argv[1], "--write-ahead") == 0;
    if (argc != 2 && !g_writeAhead) {
        std::fprintf(stderr, "usage: restore_relative_floor_tool [--write-ahead] <root>\n");
        return 1;
    }
    g_root = open(argv[argc - 1], kFolderFlags & ~O_NOFOLLOW);
    if (g_root < 0 || !LoadList()) return 2;
    size_t total = g_left;
    if (g_writeAhead) MakeRecordedFolders();
    g_walking = true;
    Walk(openat(g_root, ".", kFolderFlags), 0);
    g_walking = false;
    for (size_t number = 1; number < g_rootNumbers.size(); ++number) {
        if (!g_rootNumbers[number]) continue;
        char name[32];
        std::snprintf(name, sizeof name, "~~~%zu", number);
        RestoreOne(g_root, name);
    }
    g_rootNumbers.clear();
    WriteBatch();
    if (g_target >= 0) close(g_target);
    if (g_writeAhead && g_left == 0) FinishRecordedFolders();
    close(g_list);
    if (g_left == 0) unlinkat(g_root, kList, 0);
    close(g_root);
    std::printf("%zu of %zu files restored\n", total - g_left, total);
    return g_left == 0 ? 0 : 1;
}
