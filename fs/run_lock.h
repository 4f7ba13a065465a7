// One run at a time per root folder, through a lock that the system drops when the process
// ends, however it ends: a crashed run never blocks the next one.
#pragma once

#include <string>

namespace fw {

class HeldFolder;

// Takes the run lock of a held folder without waiting. False when another process holds it
// (kErrorSharingViolation) or when it cannot be taken (the platform's error). On POSIX the
// lock is on the held folder itself and nothing is created; on Windows it is the open,
// unshared file ~FileList~.lock in the folder, deleted when its handle closes.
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
