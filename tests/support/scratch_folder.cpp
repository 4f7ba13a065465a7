/*
 * Builds, lists and removes real folder trees for tests. The ScratchFolder constructor claims a
 * new folder under the temporary folder, and the other methods turn a relative path into a native
 * one before they call the file system. RemoveTree and ListFolder both walk depth first over
 * ReadFolderNames and ask IsRealFolder where to descend, so neither enters a link. An empty path_
 * means that no folder was created, and the destructor then has nothing to remove.
 */
#include "tests/support/scratch_folder.h"

#include <cstdio>
#include <vector>

#include "core/decimal_text.h"
#include "fs/attributes.h"
#include "fs/fault_injection.h"
#include "fs/file_io.h"
#include "fs/find.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "fs/utf8.h"
#include "tests/support/file_bytes.h"
#include "tests/support/process.h"
#include "tests/support/entry_calls.h"

namespace fwtest {

namespace {

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
    return folder + fw::kPathSeparator + name;
}

// A link to a folder can carry both bits, so the directory bit alone would send the tree walks
// through the link and out of the scratch folder.
bool IsRealFolder(uint32_t attributes) {
    return (attributes & fw::kAttrDirectory) != 0 && (attributes & fw::kAttrReparsePoint) == 0;
}

// The names in a folder other than "." and "..", read completely before anything changes.
bool ReadFolderNames(const std::u16string& folder, std::vector<fw::FindEntry>& entries) {
    void* handle = nullptr;
    fw::FindEntry entry;
    if (!fw::FindFirst(Join(folder, u"*.*"), handle, entry)) return false;
    // FindFirst has already filled entry, so the body runs once before FindNext is asked.
    do {
        if (!fw::IsDotOrDotDot(entry.name)) entries.push_back(entry);
    } while (fw::FindNext(handle, entry));
    fw::FindClose(handle);
    return true;
}

// The path with "\\?\" before it, which lifts Windows' length limits; only a full path with
// a drive or a server may take it, and only with '\' between its parts.
std::u16string WithoutLengthLimits(const std::u16string& path) {
    // This test comes first because a path that already has the prefix also starts with two
    // backslashes and would get the UNC form on top.
    if (!fw::kPathsHaveDrives || path.compare(0, 4, u"\\\\?\\") == 0) return path;
    if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') return u"\\\\?\\" + path;
    // substr(1) keeps one of the two leading backslashes: \\server\share becomes
    // \\?\UNC\server\share.
    if (path.compare(0, 2, u"\\\\") == 0) return u"\\\\?\\UNC" + path.substr(1);
    return path;
}

} // namespace

std::string Printable(const std::u16string& text) { return fw::Utf16ToUtf8(text); }

CurrentFolderGuard::CurrentFolderGuard() : saved_(fw::GetCurrentFolder()) {}

CurrentFolderGuard::~CurrentFolderGuard() { fw::SetCurrentFolder(saved_); }

bool RemoveTree(const std::u16string& path) {
    uint32_t attributes = fw::GetAttributes(path);
    if (attributes == fw::kInvalidAttributes) return false;
    // Windows refuses to delete a read-only file, so the bit has to go before the removal calls
    // below.
    if ((attributes & fw::kAttrReadOnly) != 0)
        fwtest::SetAttributesAt(path, attributes & ~fw::kAttrReadOnly);
    if (!IsRealFolder(attributes)) {
        // A link to a folder is removed as a folder on Windows and as a file on POSIX.
        return (attributes & fw::kAttrDirectory) != 0 ? fw::RemoveEmptyTestFolder(path)
                                                      : fwtest::DeleteEntryAt(path);
    }
    std::vector<fw::FindEntry> entries;
    ReadFolderNames(path, entries);
    bool removed = true;
    // The recursive call stands left of &&, so one entry that cannot be removed does not stop the
    // attempts on its siblings.
    for (const fw::FindEntry& entry : entries)
        removed = RemoveTree(Join(path, entry.name)) && removed;
    return fw::RemoveEmptyTestFolder(path) && removed;
}

ScratchFolder::ScratchFolder() {
    static unsigned long counter = 0;
    std::u16string temp = fw::GetTempFolder();
    std::u16string prefix = Join(temp, u"fw-" + fw::DecimalText(fw::GetProcessNumber()) + u"-");
    // A name already taken, such as by a folder kept from an earlier process with the same number,
    // leads to the next number; any other error ends the loop with path_ still empty.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::u16string candidate = prefix + fw::DecimalText(++counter);
        if (fw::MakeTestFolder(candidate)) {
            path_ = candidate;
            return;
        }
        if (fw::GetLastErrorCode() != fw::kErrorAlreadyExists) break;
    }
    ADD_FAILURE() << "cannot create a scratch folder in " << Printable(temp) << " (error "
                  << fw::GetLastErrorCode() << ")";
}

ScratchFolder::~ScratchFolder() {
    // Faults that a test left injected could otherwise make the removal below fail.
    fw::ClearInjectedFaults();
    if (path_.empty()) return;
    if (::testing::Test::HasFailure()) {
        std::printf("Scratch folder kept: %s\n", Printable(path_).c_str());
        std::fflush(stdout);
        return;
    }
    EXPECT_TRUE(RemoveTree(WithoutLengthLimits(path_)))
        << "cannot remove the scratch folder " << Printable(path_)
        << ": something in it is still open or protected";
}

std::u16string ScratchFolder::PathOf(const std::u16string& relative) const {
    if (relative.empty()) return path_;
    std::u16string native = relative;
    for (char16_t& c : native)
        if (c == u'/') c = fw::kPathSeparator;
    return Join(path_, native);
}

std::u16string ScratchFolder::LongPathOf(const std::u16string& relative) const {
    return WithoutLengthLimits(PathOf(relative));
}

bool ScratchFolder::AddFolder(const std::u16string& relative) {
    size_t end = 0;
    // Each round takes a longer prefix: "a/b" gives "a", then "a/b" once find returns npos, which
    // also ends the loop. Prefixes ending in '/', as from "a//b" or "a/", are skipped, and so are
    // folders that already exist, so repeated calls succeed.
    while (end != std::u16string::npos) {
        end = relative.find(u'/', end + 1);
        std::u16string part = relative.substr(0, end);
        if (part.empty() || part.back() == u'/' || IsFolder(part)) continue;
        if (!fw::MakeTestFolder(LongPathOf(part))) {
            ADD_FAILURE() << "cannot create folder " << Printable(PathOf(part)) << " (error "
                          << fw::GetLastErrorCode() << ")";
            return false;
        }
    }
    return true;
}

bool ScratchFolder::AddFile(const std::u16string& relative, const std::string& bytes) {
    size_t slash = relative.rfind(u'/');
    if (slash != std::u16string::npos && !AddFolder(relative.substr(0, slash))) return false;
    if (!fwtest::WriteNewFile(LongPathOf(relative), bytes)) {
        ADD_FAILURE() << "cannot create file " << Printable(PathOf(relative)) << " (error "
                      << fw::GetLastErrorCode() << ")";
        return false;
    }
    return true;
}

std::string ScratchFolder::ReadBytes(const std::u16string& relative) const {
    std::string bytes;
    if (!fwtest::ReadFileAt(LongPathOf(relative), bytes, nullptr)) {
        ADD_FAILURE() << "cannot read file " << Printable(PathOf(relative)) << " (error "
                      << fw::GetLastErrorCode() << ")";
        return std::string();
    }
    return bytes;
}

bool ScratchFolder::Exists(const std::u16string& relative) const {
    return fw::GetAttributes(LongPathOf(relative)) != fw::kInvalidAttributes;
}

bool ScratchFolder::IsFolder(const std::u16string& relative) const {
    uint32_t attributes = fw::GetAttributes(LongPathOf(relative));
    return attributes != fw::kInvalidAttributes && IsRealFolder(attributes);
}

std::set<std::u16string> ScratchFolder::ListTree() const {
    std::set<std::u16string> entries;
    // The empty relative path stands for the scratch folder itself, which gets no entry of its
    // own.
    ListFolder(std::u16string(), entries);
    return entries;
}

void ScratchFolder::ListFolder(const std::u16string& relative,
                               std::set<std::u16string>& entries) const {
    std::vector<fw::FindEntry> found;
    if (!ReadFolderNames(LongPathOf(relative), found)) return;
    for (const fw::FindEntry& entry : found) {
        std::u16string path = relative.empty() ? entry.name : relative + u'/' + entry.name;
        // A folder is listed with '/' but passed on without it, as the next level adds its own:
        // "a" gives the entry "a/", and a file in it "a/b.txt".
        if (IsRealFolder(entry.attributes)) {
            entries.insert(path + u'/');
            ListFolder(path, entries);
        } else {
            entries.insert(path);
        }
    }
}

} // namespace fwtest
