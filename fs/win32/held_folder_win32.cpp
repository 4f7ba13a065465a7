// Win32 implementation of held folders: only code that needs <windows.h> lives here. A held
// folder is a handle on the folder itself (never on where a reparse point leads), shared for
// reading and writing but not for deletion, so the folder cannot be renamed, removed or
// replaced by a link while it is held; the calls then go through path texts that can only
// reach it.
#include "fs/held_folder.h"

#include <windows.h>

#include <unordered_map>
#include <vector>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/platform_handles.h"
#include "fs/reparse_tags.h"
#include "fs/sys.h"
#include "fs/win32/handle_identity.h"
#include "fs/win32/retry_win32.h"
#include "fs/win32/wide.h"

namespace fw {

namespace {

// The error left when a link stands where a folder is to be held.
constexpr DWORD kThroughLinkError = ERROR_CANT_RESOLVE_FILENAME;

HANDLE OpenHandle(const std::u16string& path, bool followLink) {
    return ::CreateFileW(Wide(CallPathOf(path)), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS |
                             (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                         nullptr);
}

// Opens the path as a real folder: a link, or anything that is not a folder, fails.
HANDLE OpenRealFolder(const std::u16string& path) {
    HANDLE handle = OpenHandle(path, false);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    FILE_ATTRIBUTE_TAG_INFO information;
    DWORD error = 0;
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &information,
                                        sizeof information))
        error = ::GetLastError();
    else if ((information.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
             IsLinkReparseTag(information.ReparseTag))
        error = kThroughLinkError;
    else if ((information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        error = ERROR_DIRECTORY;
    // Wine opens a Unix link to a folder as the folder it leads to, handle and all; its
    // attributes by path still show the link. Held now, the entry cannot change under them.
    else if (const uint32_t byPath = GetAttributes(path);
             byPath != kInvalidAttributes && (byPath & kAttrReparsePoint) != 0)
        error = kThroughLinkError;
    if (error == 0) return handle;
    ::CloseHandle(handle);
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The folders between the base and a folder that OpenFolderBelow held, by the held folder's
// handle: held as long as it is, and closed with it. Most folders have no entry here, and
// the table stays out of the neutral HeldFolder, which every folder of the walk is.
std::unordered_map<intptr_t, std::vector<HANDLE>>& WaysBelow() {
    static std::unordered_map<intptr_t, std::vector<HANDLE>> ways;
    return ways;
}

void CloseAll(const std::vector<HANDLE>& handles) {
    for (HANDLE handle : handles) CloseKeepingError(handle);
}

} // namespace

void HeldFolder::Close() {
    if (handle_ == kClosed) return;
    std::unordered_map<intptr_t, std::vector<HANDLE>>& ways = WaysBelow();
    if (!ways.empty()) {
        const auto way = ways.find(handle_);
        if (way != ways.end()) {
            CloseAll(way->second);
            ways.erase(way);
        }
    }
    CloseKeepingError(reinterpret_cast<HANDLE>(handle_));
    handle_ = kClosed;
}

bool OpenRootFolder(const std::u16string& fullPath, HeldFolder& folder) {
    folder.Close();
    if (CallRefused(SysCall::OpenFolder, fullPath)) return false;
    // The root is the folder the user named, also when that name is a link.
    HANDLE handle = OpenHandle(fullPath, true);
    if (handle == INVALID_HANDLE_VALUE) return false;
    PlatformHandles::Hold(folder, reinterpret_cast<intptr_t>(handle), fullPath);
    return true;
}

bool DuplicateHeldFolder(const HeldFolder& folder, HeldFolder& copy) {
    copy.Close();
    HANDLE duplicate = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(),
                           reinterpret_cast<HANDLE>(PlatformHandles::Of(folder)),
                           ::GetCurrentProcess(), &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    PlatformHandles::Hold(copy, reinterpret_cast<intptr_t>(duplicate), folder.Path());
    return true;
}

// A process's handles are limited only by memory.
size_t SpareFolderHandles(size_t wanted) { return wanted; }

bool OpenSubfolder(const HeldFolder& parent, const std::u16string& name, HeldFolder& folder) {
    folder.Close();
    if (CallRefusedIn(SysCall::OpenFolder, parent, name)) return false;
    std::u16string path = parent.PathOf(name);
    HANDLE handle = OpenRealFolder(path);
    if (handle == INVALID_HANDLE_VALUE) return false;
    PlatformHandles::Hold(folder, reinterpret_cast<intptr_t>(handle), std::move(path));
    return true;
}

bool OpenFolderBelow(const HeldFolder& base, const std::u16string& relativeFolder, bool create,
                     HeldFolder& folder, size_t* createdFrom) {
    folder.Close();
    if (createdFrom != nullptr) *createdFrom = std::u16string::npos;
    if (CallRefusedIn(SysCall::OpenFolder, base, relativeFolder)) return false;
    std::vector<HANDLE> way;
    HANDLE last = INVALID_HANDLE_VALUE;
    std::u16string path = base.Path();
    size_t start = 0;
    for (;;) {
        size_t end = relativeFolder.find(kPathSeparator, start);
        if (end == std::u16string::npos) end = relativeFolder.size();
        if (path.empty() || !IsPathSeparator(path.back())) path += kPathSeparator;
        path.append(relativeFolder, start, end - start);
        HANDLE handle = OpenRealFolder(path);
        if (handle == INVALID_HANDLE_VALUE && create && ::GetLastError() == ERROR_FILE_NOT_FOUND &&
            !CallRefusedIn(SysCall::MakeFolder, base, relativeFolder.substr(0, end)) &&
            (::CreateDirectoryW(Wide(CallPathOf(path)), nullptr) ||
             ::GetLastError() == ERROR_ALREADY_EXISTS)) {
            if (createdFrom != nullptr && *createdFrom == std::u16string::npos)
                *createdFrom = start;
            handle = OpenRealFolder(path);
        }
        if (handle == INVALID_HANDLE_VALUE) {
            if (last != INVALID_HANDLE_VALUE) way.push_back(last);
            CloseAll(way);
            return false;
        }
        // Every folder on the way stays held with the last one.
        if (last != INVALID_HANDLE_VALUE) way.push_back(last);
        last = handle;
        if (end == relativeFolder.size()) break;
        start = end + 1;
    }
    if (!way.empty()) WaysBelow()[reinterpret_cast<intptr_t>(last)] = std::move(way);
    PlatformHandles::Hold(folder, reinterpret_cast<intptr_t>(last), std::move(path));
    return true;
}

bool IsThroughLinkError(ErrorCode code) {
    return code == static_cast<ErrorCode>(kThroughLinkError);
}

uint32_t EntryAttributesIn(const HeldFolder& folder, const std::u16string& name) {
    return GetAttributes(folder.PathOf(name));
}

bool IsRegularFileIn(const HeldFolder& folder, const std::u16string& name) {
    uint32_t attributes = GetAttributes(folder.PathOf(name));
    return attributes != kInvalidAttributes &&
           (attributes & (kAttrDirectory | kAttrReparsePoint)) == 0;
}

bool MoveEntryBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                      const HeldFolder& toFolder, const std::u16string& toName) {
    const std::u16string from = fromFolder.PathOf(fromName);
    return RetryingSharingFailures(from, [&] {
        if (CallRefusedIn(SysCall::MoveEntry, fromFolder, fromName, toFolder, toName)) return false;
        // No MOVEFILE_COPY_ALLOWED: a move that would copy (onto a device name, or across
        // volumes) fails instead.
        return ::MoveFileExW(Wide(CallPathOf(from)), Wide(CallPathOf(toFolder.PathOf(toName))),
                             0) != FALSE;
    });
}

bool ReplaceEntryBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                         const HeldFolder& toFolder, const std::u16string& toName) {
    const std::u16string from = fromFolder.PathOf(fromName), to = toFolder.PathOf(toName);
    return RetryingSharingFailures(from, [&] {
        if (CallRefused(SysCall::MoveEntry, from, to)) return false;
        DWORD attributes = ::GetFileAttributesW(Wide(CallPathOf(to)));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            ::SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        // MoveFileExW refuses to replace a read-only file.
        bool cleared = attributes != INVALID_FILE_ATTRIBUTES &&
                       (attributes & FILE_ATTRIBUTE_READONLY) &&
                       ::SetFileAttributesW(Wide(CallPathOf(to)),
                                            attributes & ~FILE_ATTRIBUTE_READONLY);
        if (::MoveFileExW(Wide(CallPathOf(from)), Wide(CallPathOf(to)), MOVEFILE_REPLACE_EXISTING))
            return true;
        DWORD error = ::GetLastError();
        if (cleared) ::SetFileAttributesW(Wide(CallPathOf(to)), attributes);
        ::SetLastError(error);
        return false;
    });
}

bool DeleteEntryIn(const HeldFolder& folder, const std::u16string& name) {
    const std::u16string path = folder.PathOf(name);
    DWORD attributes = ::GetFileAttributesW(Wide(CallPathOf(path)));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteEntry(path);
}

bool RemoveSubfolderIn(const HeldFolder& folder, const std::u16string& name) {
    const std::u16string path = folder.PathOf(name);
    if (CallRefused(SysCall::RemoveFolder, path)) return false;
    return ::RemoveDirectoryW(Wide(CallPathOf(path))) != FALSE;
}

bool ListedNameOf(const HeldFolder& folder, const std::u16string& name, std::u16string& listed) {
    if (CallRefusedIn(SysCall::FindFirst, folder, name)) return false;
    WIN32_FIND_DATAW data;
    HANDLE search = ::FindFirstFileW(Wide(CallPathOf(folder.PathOf(name))), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    listed = FromWide(data.cFileName);
    return true;
}

bool EntryIdentityIn(const HeldFolder& folder, const std::u16string& name, FileIdentity& identity) {
    return GetEntryIdentity(folder.PathOf(name), identity);
}

} // namespace fw
