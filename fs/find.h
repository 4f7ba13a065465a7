// Folder enumeration, with the results the class library's finder gives on Windows: every
// entry of a folder including "." and "..", each with its full path and attributes.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

struct FindEntry {
    std::u16string name;
    std::u16string path;     // the folder's full form, one separator, the name
    uint32_t attributes = 0; // the reparse-point bit is kept only for links
};

struct FolderFind {
    void* handle = nullptr;
    std::u16string folderFullForm; // with its trailing separator
    FindEntry pending;             // the entry the platform's first call returned
    bool hasPending = false;
    FolderFind() = default;
    FolderFind(const FolderFind&) = delete;
    FolderFind& operator=(const FolderFind&) = delete;
    ~FolderFind();
};

// Starts enumerating folder + separator + "*.*". Fails when that pattern or its full form is
// longer than 259 code units, or when the folder cannot be opened.
bool StartFolderFind(FolderFind& find, const std::u16string& folder);

// Next entry, in the platform's order; false at the end.
bool NextFolderEntry(FolderFind& find, FindEntry& entry);

void CloseFolderFind(FolderFind& find);

inline bool IsDotOrDotDot(const std::u16string& name) { return name == u"." || name == u".."; }

// Raw platform search, used by the functions above; pattern ends in "*.*".
bool FindFirst(const std::u16string& pattern, void*& handle, FindEntry& entry);
bool FindNext(void* handle, FindEntry& entry);
void FindClose(void* handle);

} // namespace fw
