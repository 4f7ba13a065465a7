// Inside the platform layer only: the handle a held folder or an open file keeps. Outside fs/
// a HeldFolder and an OpenFile are values with a path and nothing else to reach.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "fs/file_io.h"
#include "fs/held_folder.h"
#include "fs/platform.h"

namespace fw {

struct PlatformHandles {
    // The descriptor (POSIX) or handle (Windows); -1 when closed.
    static intptr_t Of(const HeldFolder& folder) { return folder.handle_; }
    static intptr_t Of(const OpenFile& file) { return file.handle_; }

    // Gives a closed object the handle, which it closes in its turn.
    static void Hold(HeldFolder& folder, intptr_t handle, std::u16string path) {
        folder.handle_ = handle;
        folder.path_ = std::move(path);
    }
    static void Hold(OpenFile& file, intptr_t handle, std::u16string path,
                     ErrorCode writeRefusal = 0) {
        file.handle_ = handle;
        file.path_ = std::move(path);
        file.writeRefusal_ = writeRefusal;
    }

    // The error every write fails with while the file is open for reading only; 0 otherwise.
    static ErrorCode WriteRefusal(const OpenFile& file) { return file.writeRefusal_; }

    // Puts a handle of the same file, open for writing, in place of the one the file has; the
    // old handle is the caller's to close.
    static void MakeWritable(OpenFile& file, intptr_t handle) {
        file.handle_ = handle;
        file.writeRefusal_ = 0;
    }
};

} // namespace fw
