// Whole runs of the program on small trees that the input lays out: the tree is parked, then
// the input damages the name list (cut short, bytes changed, lines lost or doubled, emptied,
// gone) and the root (placeholders renamed or moved, files under a placeholder's name), and the
// program runs again up to three times. Whatever the damage, every file the input made is
// still in the tree, exactly once and with its bytes, and nothing beside the tree changed;
// without damage, the tree comes back exactly as it was laid out (unless the user's own file
// under a placeholder's name keeps the list).
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "core/output.h"
#include "core/run_state.h"
#include "fs/fault_injection.h"
#include "fs/program_location.h"
#include "fs/utf8.h"
#include "fuzz/file_bytes.h"

namespace {

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "whole_run_fuzz: %s\n", why);
    __builtin_trap();
}

// The input, read a byte at a time; 0 once it is used up.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    bool Done() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

const std::string& Scratch() {
    static const std::string folder = [] {
        static char name[] = "/tmp/whole_run_fuzz.XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        return std::string(name);
    }();
    return folder;
}

std::string Root() { return Scratch() + "/root"; }
std::string Outside() { return Scratch() + "/outside"; }

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

void RemoveTree(const std::string& path) {
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        Fail("cannot write a file of the tree");
    close(fd);
}

// Every regular file below the folder, by path relative to it, with its bytes; folders end in
// '/'.
void ListTree(const std::string& folder, const std::string& relative,
              std::map<std::string, std::string>& entries) {
    const std::string path = relative.empty() ? folder : folder + "/" + relative;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return;
    if (S_ISDIR(status.st_mode)) {
        if (!relative.empty()) entries[relative + "/"] = std::string();
        std::vector<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        for (const std::string& name : names)
            ListTree(folder, relative.empty() ? name : relative + "/" + name, entries);
    } else {
        std::string bytes;
        fuzzcheck::ReadFileBytes(path, bytes);
        entries[relative] = bytes;
    }
}

// Names the input picks from: plain, localized, and names the run treats as its own.
const char* const kNames[] = {"a",        "b.txt",    "\xC3\xA9",       "\xC3\xBC.txt",
                              "x y",      "\xD1\x8F", "~~~1",           "~~~2",
                              "~~~3.bak", "d",        "\xE2\x82\xAC d", "~Parking~.txt"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

// Every file the input makes holds bytes of its own, so each can be found wherever it went.
std::string ContentOf(size_t file) { return "file " + std::to_string(file) + "\n"; }

// Lays out the tree: up to twelve entries, each a file or a folder in a folder made before.
void LayOutTree(Input& input, size_t& files) {
    std::vector<std::string> folders = {""};
    const size_t entries = input.Next() % 13;
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t pick = input.Next();
        const std::string& parent = folders[input.Next() % folders.size()];
        const std::string relative = (parent.empty() ? "" : parent + "/") +
                                     kNames[pick % kNameCount];
        const std::string path = Root() + "/" + relative;
        if (pick & 0x80) {
            if (mkdir(path.c_str(), 0755) == 0) folders.push_back(relative);
        } else if (access(path.c_str(), F_OK) != 0) {
            WriteFile(path, ContentOf(files++));
        }
    }
}

// One change of the list's bytes or of the root, as the input says; false when the input
// asks for none. Files it adds are counted in files.
bool Damage(Input& input, size_t& files) {
    const uint8_t kind = input.Next();
    const std::string list = Root() + "/~FileList~.txt";
    std::string bytes;
    const bool hasList = fuzzcheck::ReadFileBytes(list, bytes);
    const size_t at = hasList && !bytes.empty() ? (input.Next() * 7u + input.Next()) % bytes.size()
                                                : 0;
    switch (kind % 9) {
    case 0:
        return false;
    case 1: // cut short, as a power cut or a full disk leaves it
        if (!hasList) return false;
        bytes.resize(at);
        break;
    case 2: // a byte changed
        if (bytes.empty()) return false;
        bytes[at] = static_cast<char>(input.Next());
        break;
    case 3: // bytes lost from the middle
        if (bytes.empty()) return false;
        bytes.erase(at, input.Next() % 16);
        break;
    case 4: // bytes doubled
        if (bytes.empty()) return false;
        bytes.insert(at, bytes.substr(at, input.Next() % 40));
        break;
    case 5: // emptied, or gone
        if (!hasList) return false;
        if (input.Next() & 1) {
            unlink(list.c_str());
            return true;
        }
        bytes.clear();
        break;
    case 6: { // a placeholder renamed to another number
        const std::string from = Root() + "/~~~" + std::to_string(1 + input.Next() % 4);
        const std::string to = Root() + "/~~~" + std::to_string(1 + input.Next() % 6);
        return access(to.c_str(), F_OK) != 0 && rename(from.c_str(), to.c_str()) == 0;
    }
    case 7: { // a file of the user's under a placeholder's name
        const std::string path = Root() + "/~~~" + std::to_string(1 + input.Next() % 6);
        if (access(path.c_str(), F_OK) == 0) return false;
        WriteFile(path, ContentOf(files++));
        return true;
    }
    default: { // a placeholder moved into a folder of the tree
        const std::string from = Root() + "/~~~" + std::to_string(1 + input.Next() % 4);
        const std::string folder = Root() + "/d";
        const std::string to = folder + "/~~~" + std::to_string(1 + input.Next() % 4) + ".old";
        if (access(from.c_str(), F_OK) != 0 || access(to.c_str(), F_OK) == 0) return false;
        const bool made = mkdir(folder.c_str(), 0755) == 0;
        return rename(from.c_str(), to.c_str()) == 0 || made;
    }
    }
    WriteFile(list, bytes);
    return true;
}

class Silence : public fw::OutputTarget {
public:
    void Print(const std::u16string&) override {}
    void Note(const std::u16string&) override {}
};

int RunOnRoot() {
    fw::Run() = fw::RunState();
    // The program's copy would be this fuzzer, written anew for every run: it fails, and the
    // run says so, as it does for a full disk.
    fw::ClearInjectedFaults();
    fw::InjectFault({fw::SysCall::CopyEntry, fw::kErrorAccessDenied, fw::GetProgramFileName()});
    static Silence silence;
    fw::SetOutputTarget(&silence);
    const int status = fw::RunProgram({u"whole_run_fuzz", fw::Utf8ToUtf16(Root())});
    fw::SetOutputTarget(nullptr);
    fw::ClearInjectedFaults();
    return status;
}

// The files the input made: each content exactly once, wherever it is.
void ExpectEveryFileOnce(size_t files) {
    std::map<std::string, std::string> entries;
    ListTree(Root(), "", entries);
    std::map<std::string, int> found;
    for (const auto& [path, bytes] : entries)
        if (path.back() != '/') ++found[bytes];
    for (size_t file = 0; file < files; ++file) {
        const auto at = found.find(ContentOf(file));
        if (at == found.end()) Fail("a file is lost");
        if (at->second != 1) Fail("a file is there twice");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    RemoveTree(Root());
    RemoveTree(Outside());
    if (mkdir(Root().c_str(), 0755) != 0 || mkdir(Outside().c_str(), 0755) != 0)
        Fail("cannot make the scratch folders");
    WriteFile(Outside() + "/kept", "outside\n");
    size_t files = 0;
    LayOutTree(input, files);
    std::map<std::string, std::string> laidOut;
    ListTree(Root(), "", laidOut);

    RunOnRoot();
    ExpectEveryFileOnce(files);
    bool damaged = false;
    for (int i = 0; i < 3 && !input.Done(); ++i) damaged = Damage(input, files) || damaged;
    for (int run = 0; run < 3; ++run) {
        RunOnRoot();
        ExpectEveryFileOnce(files);
        if (access((Root() + "/~FileList~.txt").c_str(), F_OK) != 0) break;
    }
    std::map<std::string, std::string> outside;
    ListTree(Outside(), "", outside);
    if (outside != std::map<std::string, std::string>{{"kept", "outside\n"}})
        Fail("something beside the tree changed");
    // A file the user named as a placeholder keeps the list for as long as it stands.
    const bool strayInRoot = laidOut.count("~~~1") != 0 || laidOut.count("~~~2") != 0;
    if (!damaged && !strayInRoot) {
        std::map<std::string, std::string> after;
        ListTree(Root(), "", after);
        if (after != laidOut) Fail("an undamaged tree did not come back as it was");
    }
    return 0;
}
