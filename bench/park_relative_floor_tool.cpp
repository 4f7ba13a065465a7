// The least work a parking run can do with every call relative to an open folder, for
// scripts/bench.sh to measure the program against: the root opened once, each folder opened
// from its parent (openat with O_NOFOLLOW) and listed through that descriptor (fdopendir); for
// each file whose path below the root holds a non-ASCII byte, one pwrite() of its name-list
// entry; every 1,024 such files one fdatasync() of the list, then one renameat() of each of
// them from its folder's descriptor into the root's; one unlinkat() of each folder that ends
// empty, at the end. A folder walked whose files wait in the batch stays open until they are
// moved (the batch is moved early rather than keep more than 256 such folders). Bare POSIX
// calls, no checks, no recovery. Not part of the tests.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kBatchFiles = 1024;
constexpr size_t kBatchFolders = 256;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Move {
    int folder;
    std::string name;
    long number;
};

int g_root = -1;
int g_list = -1;
off_t g_listEnd = 0;
long g_counter = 0;
long g_batchesMoved = 0;
std::string g_line;                 // reused for every entry
std::vector<Move> g_batch;          // files whose entries are written, to be moved
std::vector<DIR*> g_waiting;        // folders walked whose files are in the batch
std::vector<std::string> g_emptied; // relative to the root, deepest first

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

bool WriteAt(const std::string& bytes) {
    if (pwrite(g_list, bytes.data(), bytes.size(), g_listEnd) != static_cast<ssize_t>(bytes.size()))
        return false;
    g_listEnd += static_cast<off_t>(bytes.size());
    return true;
}

// The batch's entries reach the disk before any of its files moves.
void MoveBatch() {
    if (!g_batch.empty() && fdatasync(g_list) == 0) {
        char placeholder[32];
        for (const Move& move : g_batch) {
            std::snprintf(placeholder, sizeof placeholder, "~~~%ld", move.number);
            renameat(move.folder, move.name.c_str(), g_root, placeholder);
        }
    }
    g_batch.clear();
    ++g_batchesMoved;
    for (DIR* dir : g_waiting) closedir(dir);
    g_waiting.clear();
}

bool HasNonAscii(const char* text) {
    for (; *text != 0; ++text)
        if (static_cast<unsigned char>(*text) > 0x7F) return true;
    return false;
}

// Parks the files of the open folder `fd` (at `relative` below the root, "" for the root);
// true when it will end empty once the batch is moved. Takes `fd` over.
bool Walk(int fd, std::string& relative, bool localizedAbove) {
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }
    bool empty = true;
    long queuedBefore = -1; // the batch this folder last queued a file in
    size_t length = relative.size();
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        relative.resize(length);
        if (length != 0) relative += '/';
        relative += name;
        const bool localized = localizedAbove || HasNonAscii(name);
        if (entry->d_type == DT_DIR) {
            int sub = openat(fd, name, kFolderFlags);
            if (sub >= 0 && Walk(sub, relative, localized))
                g_emptied.push_back(relative);
            else
                empty = false;
            continue;
        }
        if (!localized) {
            empty = false;
            continue;
        }
        char number[24];
        int digits = std::snprintf(number, sizeof number, "%ld", ++g_counter);
        g_line.clear();
        AppendEntryText(g_line, number, static_cast<size_t>(digits));
        AppendUnit(g_line, '=');
        AppendEntryText(g_line, relative.data(), relative.size());
        AppendUnit(g_line, '\r');
        AppendUnit(g_line, '\n');
        if (!WriteAt(g_line)) {
            empty = false;
            continue;
        }
        g_batch.push_back(Move{fd, name, g_counter});
        queuedBefore = g_batchesMoved;
        if (g_batch.size() == kBatchFiles) MoveBatch();
    }
    relative.resize(length);
    // A folder whose files wait in the batch stays open until they are moved.
    if (queuedBefore == g_batchesMoved && g_waiting.size() == kBatchFolders) MoveBatch();
    if (queuedBefore == g_batchesMoved)
        g_waiting.push_back(dir);
    else
        closedir(dir);
    return empty;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: park_relative_floor_tool <root>\n");
        return 1;
    }
    g_root = open(argv[1], kFolderFlags & ~O_NOFOLLOW);
    if (g_root < 0) return 2;
    g_list = openat(g_root, "~FileList~.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (g_list < 0) return 2;
    std::string header = "\xFF\xFE";
    AppendEntryText(header, "[fernwick]\r\n", 12);
    if (!WriteAt(header)) return 2;
    std::string relative;
    Walk(openat(g_root, ".", kFolderFlags), relative, false);
    MoveBatch();
    for (const std::string& folder : g_emptied) unlinkat(g_root, folder.c_str(), AT_REMOVEDIR);
    close(g_list);
    close(g_root);
    std::printf("%ld files parked\n", g_counter);
    return 0;
}
