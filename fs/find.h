// Folder enumeration, with the results the class library's finder gives on Windows: every
// entry of a folder including "." and "..", each with its full path and attributes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fs/held_folder.h"
#include "fs/platform.h"

namespace fw {

struct FindEntry {
    std::u16string name;
    std::u16string path;     // the folder's full form, one separator, the name
    uint32_t attributes = 0; // the reparse-point bit is kept only for links
};

struct FolderFind {
    void* handle = nullptr;
    HeldFolder folder;             // held while it is enumerated (StartFolderFindIn)
    std::u16string folderFullForm; // with its trailing separator
    FindEntry pending;             // the entry the platform's first call returned
    bool hasPending = false;
    // Why the last NextFolderEntry gave no entry: 0 at the folder's normal end, else the
    // platform's error of a listing cut short.
    ErrorCode error = 0;
    FolderFind() = default;
    FolderFind(const FolderFind&) = delete;
    FolderFind& operator=(const FolderFind&) = delete;
    ~FolderFind();
};

// Starts enumerating a held folder, which the enumeration keeps (find.folder) until it is
// closed: entries are acted on relative to it. No length limit applies.
bool StartFolderFindIn(FolderFind& find, HeldFolder&& folder);

// Next entry, in the platform's order; false at the end (find.error 0) or when the listing
// fails part-way (find.error and the platform's last error say why).
bool NextFolderEntry(FolderFind& find, FindEntry& entry);

void CloseFolderFind(FolderFind& find);

// Lists the held folder through a handle of its own (ReopenHeldFolder), handing each entry
// but "." and ".." to visit until it returns false. False, with the platform's error, when
// the listing could not be read whole.
bool ListHeldFolder(const HeldFolder& folder, const std::function<bool(const FindEntry&)>& visit);

// True when the folder's own listing holds an entry named exactly name, code unit for code
// unit. A name that merely reaches an entry (another letter case on a folding file system, a
// short 8.3 name, a name the system cuts a trailing dot or space from) does not count: false,
// with kErrorFileNotFound, or with the listing's error when it could not be read whole.
bool FolderListsExactly(const HeldFolder& folder, const std::u16string& name);

inline bool IsDotOrDotDot(const std::u16string& name) { return name == u"." || name == u".."; }

// The error a search leaves at its normal end (ERROR_NO_MORE_FILES; ENODATA on POSIX).
extern const ErrorCode kErrorNoMoreFiles;

// Raw platform search, used by the functions above; pattern ends in "*.*" or "*". At the end of the
// folder FindNext fails with kErrorNoMoreFiles; any other error cut the listing short.
bool FindFirst(const std::u16string& pattern, void*& handle, FindEntry& entry);
bool FindFirstIn(const HeldFolder& folder, void*& handle, FindEntry& entry);
bool FindNext(void* handle, FindEntry& entry, const std::u16string& folder = std::u16string());
void FindClose(void* handle);

} // namespace fw
