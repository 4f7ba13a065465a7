// One run at a time per root folder, through a lock that the system drops when the process
// ends, however it ends: a crashed run never blocks the next one.
#pragma once

#include <string>

namespace fw {

class HeldFolder;

// The lock file's name in the folder: on Windows the lock itself, on POSIX where the folder
// cannot be locked.
extern const char16_t kRunLockName[];

// Takes the run lock of a held folder without waiting. False when another process holds it
// (kErrorSharingViolation) or when it cannot be taken (the platform's error): a run that
// cannot lock does not run. On POSIX the lock is flock on the held folder itself, and nothing
// is created; where the file system cannot lock a folder that way (NFS emulates flock by
// byte-range locks, which need a file open for writing), it is a lock on the file
// ~FileList~.lock of the folder, opened for writing as a regular file only (never through a
// link, never a pipe or device) and deleted when the lock is dropped. On Windows it is the
// open, unshared file ~FileList~.lock in the folder, deleted when its handle closes; a link
// or folder standing at that name is refused, not opened.
bool TakeRunLockOn(const HeldFolder& folder);

// Drops the lock taken last, if any, leaving the last error as it was.
void ReleaseRunLock();

// Where the run works whose lock stopped the last TakeRunLockOn: on the folder itself, on a
// folder above it (folder: that folder's path), or (POSIX) on a folder inside it, which the
// lock does not name.
struct RunLockHolder {
    enum class Place { Folder, Above, Inside };
    Place place = Place::Folder;
    std::u16string folder;
};
RunLockHolder LastRunLockHolder();

} // namespace fw
