// Entries reached relative to a held folder's handle, one name at a time, and the acts made on
// them by handle: the name is resolved once, inside the folder the handle holds, at the moment
// of acting, never through path text that another program could redirect. Only code that needs
// <windows.h> includes this.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

constexpr DWORD kShareAllAccess = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The access a held folder is opened with: listing and traversal take part in sharing, so
// with no delete sharing nobody can rename, remove or replace the folder while it is held (an
// open for attributes only would not stop them).
constexpr DWORD kHeldFolderAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES |
                                    SYNCHRONIZE;
constexpr DWORD kHeldFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// What an open relative to a folder asks for. The entry itself is opened, never where a
// reparse point leads.
struct RelativeOpen {
    DWORD access;
    DWORD sharing = kShareAllAccess;
    DWORD disposition = FILE_OPEN; // or FILE_CREATE, which also creates a folder with kFolder
    enum Kind { kAny, kFolder, kNonFolder } kind = kAny;
};

// Opens name in the folder held by folder. A name that is not one plain part (empty, ".",
// "..", or holding a backslash) is refused with ERROR_INVALID_NAME. INVALID_HANDLE_VALUE with
// the Win32 error as the last error on failure: ERROR_FILE_NOT_FOUND, ERROR_DIRECTORY for a
// file where a folder is wanted, ERROR_ACCESS_DENIED for a folder where a file is wanted,
// ERROR_ALREADY_EXISTS when FILE_CREATE meets an entry, ERROR_SHARING_VIOLATION.
HANDLE OpenRelative(HANDLE folder, const std::u16string& name, const RelativeOpen& open);

// Renames the entry open (with DELETE access) to toName in the folder held by toFolder. Without
// replace an entry at toName is ERROR_ALREADY_EXISTS; with it a file there is replaced in one
// step, and a folder there is refused.
bool RenameByHandle(HANDLE entry, HANDLE toFolder, const std::u16string& toName, bool replace);

// Deletes the entry open with DELETE access (a folder only when empty: ERROR_DIR_NOT_EMPTY).
bool DeleteByHandle(HANDLE entry);

// Wine opens a Unix symbolic link as the entry it leads to, also when asked for the reparse
// point itself, and an act through that handle reaches the link's target; its attributes by
// path still show the link. Windows opens the link itself. True under Wine.
bool RelativeOpensFollowLinks();

} // namespace fw
