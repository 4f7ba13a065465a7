/*
 * Writes, cuts and extends files through the folder above them, stopping with false at the first
 * failing step.
 */
#include "tests/support/file_bytes.h"

#include "fs/file_io.h"
#include "tests/support/entry_calls.h"

namespace fwtest {

bool WriteNewFile(const std::u16string& path, const std::string& bytes) {
    fw::OpenFile file;
    // Without the cut, 3 bytes written over 10 would leave 7 old ones behind.
    if (fwtest::OpenFileAt(path, file))
        return fw::WriteFileAt(file, 0, bytes) && fw::CutFileAt(file, bytes.size());
    return fwtest::CreateFileAt(path, file) && fw::WriteFileAt(file, 0, bytes);
}

bool AppendFileBytes(const std::u16string& path, const std::string& bytes) {
    fw::OpenFile file;
    std::string old;
    return fwtest::OpenFileAt(path, file) && fw::ReadWholeFile(file, old) &&
           fw::AppendFileAt(file, old.size(), bytes);
}

} // namespace fwtest
