// POSIX folder forms: permission bits, owner and group, read and set through the held
// folder's descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fs/call_gate.h"
#include "fs/folder_form.h"
#include "fs/platform_handles.h"
#include "fs/posix/posix_path.h"

namespace fw {

const FolderForm::Kind kNativeFolderFormKind = FolderForm::Kind::Posix;

namespace {

bool ReadFormOfFd(int fd, FolderForm& form) {
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    form = FolderForm();
    form.kind = FolderForm::Kind::Posix;
    form.mode = static_cast<uint32_t>(status.st_mode & 07777);
    form.owner = static_cast<uint32_t>(status.st_uid);
    form.group = static_cast<uint32_t>(status.st_gid);
    return true;
}

bool ApplyFormToFd(int fd, const FolderForm& form) {
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    // Each half on its own, so that a group the user belongs to is still set when the owner
    // may not be; a change the run may not make (EPERM) is left out.
    bool ownerApplied = status.st_uid == form.owner;
    if (!ownerApplied) {
        ownerApplied = fchown(fd, form.owner, static_cast<gid_t>(-1)) == 0;
        if (!ownerApplied && errno != EPERM) return false;
    }
    bool groupApplied = status.st_gid == form.group;
    if (!groupApplied) {
        groupApplied = fchown(fd, static_cast<uid_t>(-1), form.group) == 0;
        if (!groupApplied && errno != EPERM) return false;
    }
    // After the owner: a change of owner may clear the set-id bits. They are only given with
    // the owner and group they were recorded with, never to a folder of someone else.
    mode_t mode = static_cast<mode_t>(form.mode & 07777);
    if (!ownerApplied || !groupApplied) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    return fchmod(fd, mode) == 0;
}

} // namespace

bool ReadHeldFolderForm(const HeldFolder& folder, FolderForm& form) {
    if (CallRefused(SysCall::GetAttributes, folder.Path())) return false;
    return ReadFormOfFd(static_cast<int>(PlatformHandles::Of(folder)), form);
}

bool ApplyHeldFolderForm(const HeldFolder& folder, const FolderForm& form) {
    if (form.kind != FolderForm::Kind::Posix) return true;
    if (CallRefused(SysCall::SetAttributes, folder.Path())) return false;
    return ApplyFormToFd(static_cast<int>(PlatformHandles::Of(folder)), form);
}

} // namespace fw
