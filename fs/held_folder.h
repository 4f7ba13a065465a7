// Folders the run holds open, and the calls that act on entries relative to them.
//
// Everything below the root is reached from the root's handle, one part at a time, never
// through a symbolic link, junction or other name-surrogate reparse point: a link met on the
// way fails the open, so a folder swapped for a link between a check and the act is refused,
// not followed. A link that is itself the entry acted on is acted on as the link.
//
// On POSIX a held folder is a descriptor and every call is relative to it (openat with
// O_NOFOLLOW, renameat, mkdirat, unlinkat, fstatat without following): a folder renamed or
// replaced after it was opened is still the one the calls reach.
//
// On Windows a held folder is a handle opened on the folder itself (never on where a reparse
// point leads), checked by handle to be a real folder, and open for listing and traversal
// without delete sharing: as long as it is held, no program can rename, remove or replace it.
// Folders below are opened relative to it, one name at a time; moves, replacements and
// deletions open the entry relative to its held folder and act through that handle, a move
// naming the held target folder by its handle. Probes (attributes), listings
// and copies go through the folder's path text, which reaches the held folder only
// while every folder above it is held too: OpenFolderBelow holds the folders on its way with
// the folder it opens, the walk holds every folder down to the one it lists, and a
// DuplicateHeldFolder copy holds, with the folder, the folders the original was reached
// through (OpenFolderBelow's way, and each folder OpenSubfolder opened it from, up to the root)
// for as long as the copy lives. The root, held for the whole run, has the final path its
// handle reached as its text; the folders above it are not held: Windows refuses to rename a
// folder while a handle below it is open, Wine does not. Wine opens a Unix symbolic link as
// what it leads to even when asked for the link itself, so there a link is acted on by its path.
//
// Each call passes the call gate with the entry's full path text, so the fault table can make
// it fail, and reports success as a boolean with the platform's last error on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/fault_injection.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

class HeldFolder {
public:
    HeldFolder() = default;
    ~HeldFolder() { Close(); }
    HeldFolder(HeldFolder&& other) noexcept { *this = static_cast<HeldFolder&&>(other); }
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool IsOpen() const { return handle_ != kClosed; }
    // The folder's full path text: for messages, and on Windows for the calls themselves.
    const std::u16string& Path() const { return path_; }
    // The path of an entry of the folder.
    std::u16string PathOf(const std::u16string& name) const;
    void Close();

private:
    friend struct PlatformHandles; // fs/platform_handles.h
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed; // the folder's descriptor (POSIX) or handle (Windows)
    std::u16string path_;
};

// Opens the root folder by its full path text, following links in it (the root is the
// folder the user named, also through a link). On Windows its Path() is then the final form of
// the folder held (every link, junction and mapped drive on the way resolved), or fullPath where
// the file system cannot give one; on POSIX it is fullPath, which the caller settled.
bool OpenRootFolder(const std::u16string& fullPath, HeldFolder& folder);

// A second handle of the same folder, held on its own (for work that outlasts the first).
bool DuplicateHeldFolder(const HeldFolder& folder, HeldFolder& copy);

// Another handle of the same folder with a listing place of its own: listing through it
// never moves a listing under way through the folder's handle or a duplicate of it.
bool ReopenHeldFolder(const HeldFolder& folder, HeldFolder& copy);

// How many such second handles a run may hold at once besides the walk's own and its files:
// up to `wanted`, fewer where the process may open few files (a quarter of the POSIX limit on
// open descriptors), and at least a handful.
size_t SpareFolderHandles(size_t wanted);

// Opens the subfolder name of parent. A link or anything else that is not a real folder
// fails: ELOOP or ENOTDIR on POSIX, ERROR_DIRECTORY (or ERROR_CANT_RESOLVE_FILENAME for a link)
// on Windows; IsThroughLinkError tells the link case.
bool OpenSubfolder(const HeldFolder& parent, const std::u16string& name, HeldFolder& folder);

// Opens the folder at relativeFolder ('/' or '\' between parts, per kPathSeparator) below
// base, part by part as OpenSubfolder does, refusing a link anywhere on the way (on Linux in
// one openat2 call where the kernel has it). With create, a missing folder on the way is made
// (default permissions) and then opened as any other; createdFrom is then the length of the
// relative text up to the first part made (npos when none was). A failure leaves the folders
// made before it.
bool OpenFolderBelow(const HeldFolder& base, const std::u16string& relativeFolder, bool create,
                     HeldFolder& folder, size_t* createdFrom = nullptr);

// True for the error an open that met a link on its way leaves.
bool IsThroughLinkError(ErrorCode code);

// The attributes of the entry itself (a final link is not followed), as GetAttributes gives
// them; kInvalidAttributes when it cannot be read (the last error says why).
uint32_t EntryAttributesIn(const HeldFolder& folder, const std::u16string& name);

// True when the entry is a regular file (not a folder, link, device or pipe).
bool IsRegularFileIn(const HeldFolder& folder, const std::u16string& name);

// Moves an entry (a link as the link) between held folders without ever replacing what
// stands at toName (kErrorAlreadyExists). Where the system has no rename that refuses to
// replace (Linux's renameat2; FUSE, NFS and older file systems lack it), a file or link is
// moved by a hard link, which fails on any existing target, and an unlink of its old name; a
// move cut short between the two leaves one file under both names (OneFileUnderTwoNames). A
// folder is not moved there (EOPNOTSUPP), and on a file system without hard links nothing is
// (the link's error, EPERM). A move never copies: between file systems (a mount inside the
// tree) it fails (EXDEV; ERROR_NOT_SAME_DEVICE) and the entry stays where it was.
bool MoveEntryBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                      const HeldFolder& toFolder, const std::u16string& toName);

// Moves fromName to toName, replacing the file or link (the link itself) standing there in
// one step, so a failed replacement leaves it untouched. A folder at toName is refused (on
// POSIX unless fromName is a folder too and the one at toName is empty). On Windows a
// read-only attribute of the target is cleared first and put back on failure.
bool ReplaceEntryBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                         const HeldFolder& toFolder, const std::u16string& toName);

// Copies an entry as it is (a link as the link, a file with its permissions and times) to a
// name that nothing has yet: anything at toName, a link included, is an error and is never
// written through. A copy cut short is removed. A folder is not copied. A file's copy is on the
// disk when the call returns (fsync; an unbuffered copy on Windows); its name is not until its
// folder is flushed. On Windows a link is copied as the link only by a user who may make links
// (the create-symbolic-link privilege); for anyone else the copy fails with
// ERROR_PRIVILEGE_NOT_HELD and leaves nothing, so the entry is refused, never copied as what it
// leads to. Wine shows no Unix link to a file as a link, and copies what it leads to.
bool CopyEntryAsIsBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                          const HeldFolder& toFolder, const std::u16string& toName);

// Copies the file at sourcePath, a path outside the held tree such as the program itself (a
// link there is followed), to name in the folder with its permissions and modification
// time. A file or link standing at name is replaced, never written through; a folder there,
// or the source itself reached by name, is refused. A copy that fails part-way leaves no file
// at name.
bool CopyFileInto(const std::u16string& sourcePath, const HeldFolder& folder,
                  const std::u16string& name);

// Deletes a file or link (the link itself) of the folder, a read-only one too, never a
// folder. On Windows a read-only attribute is cleared first and stays cleared when the
// deletion then fails.
bool DeleteEntryIn(const HeldFolder& folder, const std::u16string& name);

// Removes an empty subfolder. On POSIX a link at the name is refused (ENOTDIR); on Windows a
// link or junction to a folder is removed as the link, and what it leads to is untouched.
bool RemoveSubfolderIn(const HeldFolder& folder, const std::u16string& name);

// Waits until what was done to the folder's entries (names made, moved in or out, removed)
// is on the disk, so that a power cut cannot undo it: fsync of the folder's descriptor on
// POSIX. Windows offers no flush of a folder to a handle that may only list it (FlushFileBuffers
// needs write access, which a folder opened for listing does not have); NTFS journals its
// changes to names and writes them in the order they were made, so there the call does nothing
// and succeeds.
bool FlushFolder(const HeldFolder& folder);

// True when the two entries are one file under two names and nothing else holds it: exactly
// two links, and the same identity (device and inode; volume and file id). A move by link and
// unlink cut short between its two calls leaves this. Where a FUSE file system makes up an
// inode number per name, POSIX takes two entries of two links each with the same kind, size,
// modification time and bytes (a link's target) for the one file: dropping either name loses
// nothing.
bool OneFileUnderTwoNames(const HeldFolder& first, const std::u16string& firstName,
                          const HeldFolder& second, const std::u16string& secondName);

// The identity of the entry itself (a final link is not followed).
bool EntryIdentityIn(const HeldFolder& folder, const std::u16string& name, FileIdentity& identity);

// The identity of the held folder itself, read through its handle: its volume tells which
// file system the folder is on (a folder with another file system mounted on it reads as that
// file system's top folder).
bool HeldFolderIdentity(const HeldFolder& folder, FileIdentity& identity);

} // namespace fw
