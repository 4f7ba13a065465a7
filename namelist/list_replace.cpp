#include "namelist/list_replace.h"

#include "fs/platform.h"

namespace fw {

bool ReplaceListWith(const HeldFolder& folder, const std::u16string& name, OpenFile& list,
                     const std::string& bytes) {
    const std::u16string temporary = name + u".new";
    OpenFile temp;
    if (!CreateFileIn(folder, temporary, temp)) {
        // A regular file is what a run cut short leaves: it goes. Anything else of the
        // name (a link, a folder, a pipe) is somebody else's and stays, never written
        // through; the list is then not rewritten.
        const ErrorCode error = GetLastErrorCode();
        if (!IsRegularFileIn(folder, temporary)) {
            SetLastErrorCode(error);
            return false;
        }
        DeleteEntryIn(folder, temporary);
        if (!CreateFileIn(folder, temporary, temp)) return false;
    }
    bool ok = WriteFileAt(temp, 0, bytes) && FlushFile(temp);
    temp.Close();
    if (ok) {
        list.Close(); // Windows replaces no file that is open
        ok = ReplaceFileIn(folder, temporary, name);
    }
    if (!ok) {
        const ErrorCode error = GetLastErrorCode();
        DeleteEntryIn(folder, temporary);
        if (!list.IsOpen()) OpenFileIn(folder, name, list);
        SetLastErrorCode(error);
        return false;
    }
    // The new list's name reaches the disk before anything relies on what it holds.
    if (!FlushFolder(folder)) return false;
    OpenFileIn(folder, name, list);
    return true;
}

} // namespace fw
