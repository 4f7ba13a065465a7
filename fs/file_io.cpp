// The parts of profile-file I/O that are the same on every platform: undoing a
// write that failed part-way.
#include "fs/file_io.h"

namespace fw {

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this == &other) return *this;
    Close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    writeRefusal_ = other.writeRefusal_;
    other.handle_ = kClosed;
    other.path_.clear();
    other.writeRefusal_ = 0;
    return *this;
}

bool AppendFileAt(OpenFile& file, uint64_t end, const std::string& bytes) {
    if (WriteFileAt(file, end, bytes)) return true;
    const ErrorCode error = GetLastErrorCode();
    CutFileAt(file, end);
    SetLastErrorCode(error);
    return false;
}

bool OverwriteFileAt(OpenFile& file, uint64_t offset, const std::string& bytes,
                     const std::string& previous) {
    if (WriteFileAt(file, offset, bytes)) return true;
    const ErrorCode error = GetLastErrorCode();
    WriteFileAt(file, offset, previous.substr(0, bytes.size()));
    SetLastErrorCode(error);
    return false;
}

} // namespace fw
