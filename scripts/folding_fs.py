#!/usr/bin/env python3
"""A FUSE file system over a folder that ignores letter case as exFAT and NTFS under Windows do:
a name reaches the entry whose name folds to the same (str.casefold), a new name that folds onto
an existing one is refused, and listings keep every name as it was written. Like most FUSE file
systems it has no RENAME_NOREPLACE, it gives each path its own inode number, and it keeps hard
links. The file-system matrix mounts it where the kernel's own folding file systems are missing.

Usage: scripts/folding_fs.py BACKING_FOLDER MOUNT_POINT   (stays in the foreground)
"""
import errno
import os
import sys

try:
    import fusepy as fuse
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")  # Debian's python3-fusepy
    import fusepy as fuse


class Folding(fuse.Operations):
    def __init__(self, backing):
        self.backing = os.path.realpath(backing)

    def real(self, path):
        """The backing path the name reaches: each part as written, or else the entry of its
        folder whose name folds to the same."""
        real = self.backing
        for part in filter(None, path.split("/")):
            candidate = os.path.join(real, part)
            if not os.path.lexists(candidate) and os.path.isdir(real):
                folded = part.casefold()
                for name in os.listdir(real):
                    if name.casefold() == folded:
                        candidate = os.path.join(real, name)
                        break
            real = candidate
        return real

    def new(self, path):
        """The backing path for a name to be made: refused when the name folds onto one there."""
        real = self.real(path)
        if os.path.lexists(real):
            raise fuse.FuseOSError(errno.EEXIST)
        return real

    def getattr(self, path, fh=None):
        try:
            status = os.lstat(self.real(path))
        except OSError as error:
            raise fuse.FuseOSError(error.errno)
        return {key: getattr(status, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime",
            "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def readlink(self, path):
        return os.readlink(self.real(path))

    def mkdir(self, path, mode):
        os.mkdir(self.new(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def unlink(self, path):
        os.unlink(self.real(path))

    def symlink(self, target, source):
        os.symlink(source, self.new(target))

    def link(self, target, source):
        os.link(self.real(source), self.new(target))

    def rename(self, old, new):
        # As rename(2): what stands at the new name, under any letter case, is replaced.
        real_new = self.real(new)
        if os.path.lexists(real_new) and os.path.basename(real_new) != os.path.basename(new):
            os.unlink(real_new)
            real_new = os.path.join(os.path.dirname(real_new), os.path.basename(new))
        os.rename(self.real(old), real_new)

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self.real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self.real(path), times, follow_symlinks=False)

    def truncate(self, path, length, fh=None):
        os.truncate(self.real(path), length)

    def open(self, path, flags):
        return os.open(self.real(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self.new(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def statfs(self, path):
        status = os.statvfs(self.backing)
        return {key: getattr(status, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}


if __name__ == "__main__":
    # A file unlinked while open stays under a hidden name (.fuse_hidden...) until it is closed.
    fuse.FUSE(Folding(sys.argv[1]), sys.argv[2], foreground=True, nothreads=True)
