// Win32 implementation of held folders: only code that needs <windows.h> lives here. A held
// folder is a handle on the folder itself (never on where a reparse point leads), open for
// listing and traversal, which take part in sharing, and shared for reading and writing but
// not for deletion: nobody can rename, remove or replace it by a link while it is held. Every
// entry of the folder is opened relative to that handle, one name at a time, and moved,
// replaced or deleted through the entry's own handle (relative_win32.h); probes and copies go
// through path texts, which reach the held folder while every folder above it is held too.
#include "fs/held_folder.h"

#include <windows.h>

#include <vector>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/platform_handles.h"
#include "fs/reparse_tags.h"
#include "fs/sys.h"
#include "fs/win32/handle_identity.h"
#include "fs/win32/held_ways_win32.h"
#include "fs/win32/relative_win32.h"
#include "fs/win32/retry_win32.h"
#include "fs/win32/wide.h"
#include "fs/win32/path_calls_win32.h"

namespace fw {

namespace {

// The error left when a link stands where a folder is to be held.
constexpr DWORD kThroughLinkError = ERROR_CANT_RESOLVE_FILENAME;

HANDLE HandleOf(const HeldFolder& folder) {
    return reinterpret_cast<HANDLE>(PlatformHandles::Of(folder));
}

// The error of a handle that is no real folder: a link, or anything that is not a folder; 0
// for a real folder.
DWORD WhyNoRealFolder(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO information;
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &information,
                                        sizeof information))
        return ::GetLastError();
    if ((information.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        IsLinkReparseTag(information.ReparseTag))
        return kThroughLinkError;
    if ((information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
    return 0;
}

// True where the platform opened a link at the path as what it leads to (Wine); held now,
// the entry cannot change under the check by path.
bool OpenedThroughLink(const std::u16string& path) {
    if (!RelativeOpensFollowLinks()) return false;
    const uint32_t byPath = GetAttributes(path);
    return byPath != kInvalidAttributes && (byPath & kAttrReparsePoint) != 0;
}

// Holds the subfolder name of the folder held by parent, refusing a link or anything else
// that is not a real folder. With create a missing one is made first.
HANDLE HoldSubfolder(HANDLE parent, const std::u16string& name, const std::u16string& path,
                     bool create) {
    RelativeOpen open{kHeldFolderAccess, kHeldFolderSharing,
                      static_cast<DWORD>(create ? FILE_CREATE : FILE_OPEN), RelativeOpen::kFolder};
    HANDLE handle = OpenRelative(parent, name, open);
    if (handle == INVALID_HANDLE_VALUE && create && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        open.disposition = FILE_OPEN; // made meanwhile by another program, or a file
        handle = OpenRelative(parent, name, open);
    }
    if (handle == INVALID_HANDLE_VALUE) return handle;
    DWORD error = WhyNoRealFolder(handle);
    if (error == 0 && OpenedThroughLink(path)) error = kThroughLinkError;
    if (error == 0) return handle;
    ::CloseHandle(handle);
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Makes the missing subfolder part of the folder held by parent (relativeFolder below base up
// to it, for the call gate) and holds it, trying again while a moment of sharing or of the
// network is in the way.
HANDLE MakeAndHoldSubfolder(const HeldFolder& base, const std::u16string& relativeFolder,
                            HANDLE parent, const std::u16string& part, const std::u16string& path) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    RetryingTransientFailures(path, [&] {
        if (CallRefusedIn(SysCall::MakeFolder, base, relativeFolder)) return false;
        handle = HoldSubfolder(parent, part, path, true);
        return handle != INVALID_HANDLE_VALUE;
    });
    return handle;
}

std::u16string FinalFormOf(HANDLE folder);

std::u16string WithoutTrailingDotsAndSpaces(std::u16string name) {
    while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
    return name;
}

// Wine's final form drops the trailing dots and spaces of each part of a path, and a part of
// dots alone with them.
bool HasPartEndingInDotOrSpace(const std::u16string& path) {
    for (size_t i = 0; i < path.size(); ++i)
        if ((path[i] == u'.' || path[i] == u' ') && (i + 1 == path.size() || path[i + 1] == u'\\'))
            return true;
    return false;
}

// Under Wine a Unix link to a file shows as a plain file, and its handle, and an act by its
// path too, reach the file it leads to, which may lie outside the tree; only the final form of
// the handle, which names that file, tells. True on Windows, and where the final forms cannot
// say (none given, or a folder on the way whose name ends in a dot or a space).
bool ReachedAsNamed(HANDLE entry, const HeldFolder& folder, const std::u16string& name) {
    if (!RelativeOpensFollowLinks() || HasPartEndingInDotOrSpace(folder.Path())) return true;
    std::u16string expected = FinalFormOf(HandleOf(folder));
    const std::u16string reached = FinalFormOf(entry);
    if (expected.empty() || reached.empty()) return true;
    if (expected.back() != u'\\') expected += u'\\';
    return WithoutTrailingDotsAndSpaces(reached) ==
           WithoutTrailingDotsAndSpaces(expected + name);
}

// Opens the entry name of the folder as itself, for an act. Under Wine a link at the name
// would be opened as what it leads to: then nothing is opened, and viaPath tells the caller to
// act by the entry's path, which reaches the link itself there.
HANDLE OpenEntryIn(const HeldFolder& folder, const std::u16string& name, const RelativeOpen& open,
                   bool& viaPath) {
    viaPath = OpenedThroughLink(folder.PathOf(name));
    if (viaPath) return INVALID_HANDLE_VALUE;
    return OpenRelative(HandleOf(folder), name, open);
}

} // namespace

void HeldFolder::Close() {
    if (handle_ == kClosed) return;
    ForgetHeldFolder(handle_);
    CloseKeepingError(reinterpret_cast<HANDLE>(handle_));
    handle_ = kClosed;
}

namespace {

// The full path of the file or folder the handle holds, every link, junction and mapped drive on its
// way resolved, in the form the run's paths take ("X:\..." or "\\server\share\..."); empty
// where the file system cannot say (some network and virtual drives).
std::u16string FinalFormOf(HANDLE folder) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(folder, &buffer[0],
                                                         static_cast<DWORD>(buffer.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::u16string();
        // A buffer too small gets the needed size, terminator included.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.assign(length, L'\0');
    }
    const std::u16string text = FromWide(buffer.data(), buffer.size());
    if (text.compare(0, 8, u"\\\\?\\UNC\\") == 0) return u"\\\\" + text.substr(8);
    if (text.compare(0, 4, u"\\\\?\\") == 0) return text.substr(4);
    return text;
}

// True when the path reaches the folder the handle holds. Wine gives a final form without the
// trailing dots of a name, which names another entry or none.
bool ReachesHeldFolder(const std::u16string& path, HANDLE folder) {
    HANDLE reached = ::CreateFileW(Wide(CallPathOf(path)), 0, kShareAllAccess, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (reached == INVALID_HANDLE_VALUE) return false;
    FileIdentity held, found;
    const bool same = IdentityOfHandle(folder, held) && IdentityOfHandle(reached, found) &&
                      held.SameAs(found);
    ::CloseHandle(reached);
    return same;
}

} // namespace

bool OpenRootFolder(const std::u16string& fullPath, HeldFolder& folder) {
    folder.Close();
    if (CallRefused(SysCall::OpenFolder, fullPath)) return false;
    // The root is the folder the user named, also when that name is a link.
    HANDLE handle = ::CreateFileW(Wide(CallPathOf(fullPath)), kHeldFolderAccess, kHeldFolderSharing,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // Settled once to the folder it reached: a link on the way that is pointed elsewhere later
    // leads none of the path calls below it away.
    std::u16string finalForm = FinalFormOf(handle);
    const bool settled = !finalForm.empty() && ReachesHeldFolder(finalForm, handle);
    PlatformHandles::Hold(folder, reinterpret_cast<intptr_t>(handle),
                          settled ? std::move(finalForm) : fullPath);
    return true;
}

namespace {

HANDLE Duplicate(HANDLE handle) {
    HANDLE duplicate = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &duplicate, 0,
                           FALSE, DUPLICATE_SAME_ACCESS))
        return INVALID_HANDLE_VALUE;
    return duplicate;
}

} // namespace

// The copy holds the folders above the folder too, so that it keeps the folder in its place
// after the walk has let them go.
bool DuplicateHeldFolder(const HeldFolder& folder, HeldFolder& copy) {
    copy.Close();
    std::vector<HANDLE> way;
    for (HANDLE above : HeldAbove(PlatformHandles::Of(folder))) {
        const HANDLE duplicate = Duplicate(above);
        if (duplicate == INVALID_HANDLE_VALUE) {
            CloseAll(way);
            return false;
        }
        way.push_back(duplicate);
    }
    const HANDLE duplicate = Duplicate(HandleOf(folder));
    if (duplicate == INVALID_HANDLE_VALUE) {
        CloseAll(way);
        return false;
    }
    HoldWayWith(reinterpret_cast<intptr_t>(duplicate), std::move(way));
    PlatformHandles::Hold(copy, reinterpret_cast<intptr_t>(duplicate), folder.Path());
    return true;
}

bool ReopenHeldFolder(const HeldFolder& folder, HeldFolder& copy) {
    // A listing goes through the folder's path, never through the handle's place.
    return DuplicateHeldFolder(folder, copy);
}

// A process's handles are limited only by memory.
size_t SpareFolderHandles(size_t wanted) { return wanted; }

bool OpenSubfolder(const HeldFolder& parent, const std::u16string& name, HeldFolder& folder) {
    folder.Close();
    if (CallRefusedIn(SysCall::OpenFolder, parent, name)) return false;
    std::u16string path = parent.PathOf(name);
    HANDLE handle = HoldSubfolder(HandleOf(parent), name, path, false);
    if (handle == INVALID_HANDLE_VALUE) return false;
    NoteOpenedFrom(reinterpret_cast<intptr_t>(handle), PlatformHandles::Of(parent));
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
        const std::u16string part = relativeFolder.substr(start, end - start);
        path += part;
        const HANDLE parent = last != INVALID_HANDLE_VALUE ? last : HandleOf(base);
        HANDLE handle = HoldSubfolder(parent, part, path, false);
        if (handle == INVALID_HANDLE_VALUE && create && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
            handle = MakeAndHoldSubfolder(base, relativeFolder.substr(0, end), parent, part, path);
            if (handle != INVALID_HANDLE_VALUE && createdFrom != nullptr &&
                *createdFrom == std::u16string::npos)
                *createdFrom = start;
        }
        if (handle == INVALID_HANDLE_VALUE) {
            if (last != INVALID_HANDLE_VALUE) way.push_back(last);
            CloseAll(way);
            return false;
        }
        // Every folder on the way stays held with the last one, so that none of them can be
        // moved out of the tree with it.
        if (last != INVALID_HANDLE_VALUE) way.push_back(last);
        last = handle;
        if (end == relativeFolder.size()) break;
        start = end + 1;
    }
    HoldWayWith(reinterpret_cast<intptr_t>(last), std::move(way));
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

namespace {

// Opens the entry name of the folder as itself, for an act that reaches what the handle holds
// (a rename, a deletion): a link the platform opened as the file it leads to is refused.
HANDLE OpenEntryToActOn(const HeldFolder& folder, const std::u16string& name,
                        const RelativeOpen& open, bool& viaPath) {
    HANDLE entry = OpenEntryIn(folder, name, open, viaPath);
    if (entry == INVALID_HANDLE_VALUE || ReachedAsNamed(entry, folder, name))
        return entry;
    ::CloseHandle(entry);
    ::SetLastError(kThroughLinkError);
    return INVALID_HANDLE_VALUE;
}

// Renames the entry fromName of one held folder to toName of another, through the entry's
// own handle.
bool RenameEntry(const HeldFolder& fromFolder, const std::u16string& fromName,
                 const HeldFolder& toFolder, const std::u16string& toName, bool replace) {
    bool viaPath = false;
    HANDLE entry =
        OpenEntryToActOn(fromFolder, fromName, {DELETE | FILE_READ_ATTRIBUTES}, viaPath);
    if (viaPath)
        return ::MoveFileExW(Wide(CallPathOf(fromFolder.PathOf(fromName))),
                             Wide(CallPathOf(toFolder.PathOf(toName))),
                             replace ? MOVEFILE_REPLACE_EXISTING : 0) != FALSE;
    if (entry == INVALID_HANDLE_VALUE) return false;
    // A rename never copies: across volumes (a mount inside the tree) it fails.
    const bool renamed = RenameByHandle(entry, HandleOf(toFolder), toName, replace);
    CloseKeepingError(entry);
    return renamed;
}

// The attributes of the entry itself, read and written through a handle of its own that is
// closed again before the caller acts (a replacement fails while the target is open).
// Under Wine a link is read and written by path.
bool ReadAttributesIn(const HeldFolder& folder, const std::u16string& name, DWORD& attributes) {
    bool viaPath = false;
    HANDLE entry = OpenEntryIn(folder, name, {FILE_READ_ATTRIBUTES}, viaPath);
    if (viaPath) {
        attributes = ::GetFileAttributesW(Wide(CallPathOf(folder.PathOf(name))));
        return attributes != INVALID_FILE_ATTRIBUTES;
    }
    if (entry == INVALID_HANDLE_VALUE) return false;
    FILE_BASIC_INFO information;
    const bool read = ::GetFileInformationByHandleEx(entry, FileBasicInfo, &information,
                                                     sizeof information);
    CloseKeepingError(entry);
    if (read) attributes = information.FileAttributes;
    return read;
}

bool WriteAttributesIn(const HeldFolder& folder, const std::u16string& name, DWORD attributes) {
    bool viaPath = false;
    HANDLE entry = OpenEntryIn(folder, name, {FILE_WRITE_ATTRIBUTES}, viaPath);
    if (viaPath)
        return ::SetFileAttributesW(Wide(CallPathOf(folder.PathOf(name))), attributes) != FALSE;
    if (entry == INVALID_HANDLE_VALUE) return false;
    FILE_BASIC_INFO information = {}; // times of 0 stay as they are
    information.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    const bool written = ::SetFileInformationByHandle(entry, FileBasicInfo, &information,
                                                      sizeof information);
    CloseKeepingError(entry);
    return written;
}

} // namespace

bool MoveEntryBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                      const HeldFolder& toFolder, const std::u16string& toName) {
    return RetryingTransientFailures(fromFolder.PathOf(fromName), [&] {
        if (CallRefusedIn(SysCall::MoveEntry, fromFolder, fromName, toFolder, toName)) return false;
        return RenameEntry(fromFolder, fromName, toFolder, toName, false);
    });
}

bool ReplaceEntryBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                         const HeldFolder& toFolder, const std::u16string& toName) {
    return RetryingTransientFailures(fromFolder.PathOf(fromName), [&] {
        if (CallRefusedIn(SysCall::MoveEntry, fromFolder, fromName, toFolder, toName)) return false;
        DWORD attributes = 0;
        const bool standing = ReadAttributesIn(toFolder, toName, attributes);
        if (standing && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            ::SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        // A read-only file is not replaced: its attribute is cleared first, and put back
        // when the replacement fails.
        const bool cleared = standing && (attributes & FILE_ATTRIBUTE_READONLY) &&
                             WriteAttributesIn(toFolder, toName,
                                               attributes & ~FILE_ATTRIBUTE_READONLY);
        if (RenameEntry(fromFolder, fromName, toFolder, toName, true)) return true;
        const DWORD error = ::GetLastError();
        if (cleared) WriteAttributesIn(toFolder, toName, attributes);
        ::SetLastError(error);
        return false;
    });
}

bool DeleteEntryIn(const HeldFolder& folder, const std::u16string& name) {
    return RetryingTransientFailures(folder.PathOf(name), [&] {
        if (CallRefusedIn(SysCall::DeleteEntry, folder, name)) return false;
        bool viaPath = false;
        HANDLE entry = OpenEntryToActOn(folder, name,
                                        {DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                         kShareAllAccess, FILE_OPEN, RelativeOpen::kNonFolder},
                                        viaPath);
        if (viaPath) return ::DeleteFileW(Wide(CallPathOf(folder.PathOf(name)))) != FALSE;
        if (entry == INVALID_HANDLE_VALUE) return false;
        // A read-only file cannot be deleted: the attribute is cleared first, and stays
        // cleared when the deletion then fails.
        FILE_BASIC_INFO information;
        if (::GetFileInformationByHandleEx(entry, FileBasicInfo, &information,
                                           sizeof information) &&
            (information.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
            !CallRefusedIn(SysCall::SetAttributes, folder, name)) {
            information.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
            if (information.FileAttributes == 0) information.FileAttributes = FILE_ATTRIBUTE_NORMAL;
            ::SetFileInformationByHandle(entry, FileBasicInfo, &information, sizeof information);
        }
        const bool deleted = DeleteByHandle(entry);
        CloseKeepingError(entry);
        return deleted;
    });
}

bool RemoveSubfolderIn(const HeldFolder& folder, const std::u16string& name) {
    return RetryingTransientFailures(folder.PathOf(name), [&] {
        if (CallRefusedIn(SysCall::RemoveFolder, folder, name)) return false;
        bool viaPath = false;
        // A link or junction to a folder opens as the link and is removed as it.
        HANDLE entry = OpenEntryIn(folder, name,
                                   {DELETE, kShareAllAccess, FILE_OPEN, RelativeOpen::kFolder},
                                   viaPath);
        if (viaPath) return ::RemoveDirectoryW(Wide(CallPathOf(folder.PathOf(name)))) != FALSE;
        if (entry == INVALID_HANDLE_VALUE) return false;
        const bool removed = DeleteByHandle(entry);
        CloseKeepingError(entry);
        return removed;
    });
}

bool FlushFolder(const HeldFolder& folder) {
    // Only the gate: NTFS keeps its own order of name changes (fs/held_folder.h).
    return !CallRefused(SysCall::FlushFile, folder.Path());
}

bool EntryIdentityIn(const HeldFolder& folder, const std::u16string& name, FileIdentity& identity) {
    if (CallRefusedIn(SysCall::GetIdentity, folder, name)) return false;
    // No access rights: nothing is locked, and a folder opens too.
    HANDLE entry = OpenRelative(HandleOf(folder), name, {0});
    if (entry == INVALID_HANDLE_VALUE) return false;
    const bool known = IdentityOfHandle(entry, identity);
    CloseKeepingError(entry);
    return known;
}

bool HeldFolderIdentity(const HeldFolder& folder, FileIdentity& identity) {
    if (CallRefused(SysCall::GetIdentity, folder.Path())) return false;
    return IdentityOfHandle(HandleOf(folder), identity);
}

namespace {

// The entry's identity and how many names the file has.
bool IdentityAndLinksIn(const HeldFolder& folder, const std::u16string& name,
                        FileIdentity& identity, DWORD& links) {
    if (CallRefusedIn(SysCall::GetIdentity, folder, name)) return false;
    HANDLE entry = OpenRelative(HandleOf(folder), name, {0});
    if (entry == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = IdentityOfHandle(entry, identity) &&
                       ::GetFileInformationByHandle(entry, &information) != FALSE;
    links = known ? information.nNumberOfLinks : 0;
    CloseKeepingError(entry);
    return known;
}

} // namespace

bool OneFileUnderTwoNames(const HeldFolder& first, const std::u16string& firstName,
                          const HeldFolder& second, const std::u16string& secondName) {
    FileIdentity one, other;
    DWORD oneLinks = 0, otherLinks = 0;
    return IdentityAndLinksIn(first, firstName, one, oneLinks) &&
           IdentityAndLinksIn(second, secondName, other, otherLinks) && oneLinks == 2 &&
           otherLinks == 2 && one.SameAs(other);
}

} // namespace fw
