// Test support: what a folder looks like beyond its name, read and set with the
// platform's own calls, apart from the program's code, so that a test of the
// program's folder forms does not check that code against itself.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace fwtest {

struct FolderLook {
    uint32_t mode = 0;       // POSIX: permission bits 07777; 0 on Windows
    uint32_t owner = 0;      // POSIX user id
    uint32_t group = 0;      // POSIX group id
    uint32_t attributes = 0; // Windows: read-only, hidden, system, not content indexed
    bool operator==(const FolderLook& o) const {
        return mode == o.mode && owner == o.owner && group == o.group && attributes == o.attributes;
    }
};

// True on the platform whose folders have permission bits (POSIX).
bool FoldersHaveModes();

// True when the tests may give folders another owner and group (POSIX, as root).
bool MayChangeOwners();

bool ReadFolderLook(const std::u16string& path, FolderLook& look);

// POSIX: chmod; false on Windows.
bool SetFolderMode(const std::u16string& path, uint32_t mode);

// POSIX: chown; false on Windows.
bool SetFolderOwner(const std::u16string& path, uint32_t owner, uint32_t group);

// Windows: SetFileAttributesW with these of the four kept bits; false on POSIX.
bool SetFolderAttributes(const std::u16string& path, uint32_t attributes);

// For failure messages.
std::string Describe(const FolderLook& look);

inline void PrintTo(const FolderLook& look, std::ostream* out) { *out << Describe(look); }

} // namespace fwtest
