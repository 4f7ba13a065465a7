#include "namelist/list_replace.h"

#include "fs/file_ops.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

bool ReplaceListWith(OpenFile& list, const std::string& bytes) {
    const std::u16string path = list.Path();
    const std::u16string temporary = path + u".new";
    OpenFile temp;
    if (!CreateFileExclusive(temporary, temp)) {
        // Left by a run that was cut short, or planted: removed as itself, never
        // written through.
        ForceDelete(temporary);
        if (!CreateFileExclusive(temporary, temp)) return false;
    }
    bool ok = WriteFileAt(temp, 0, bytes) && FlushFile(temp);
    temp.Close();
    if (ok) {
        list.Close(); // Windows replaces no file that is open
        ok = ReplaceFileWith(temporary, path);
    }
    if (!ok) {
        const ErrorCode error = GetLastErrorCode();
        DeleteEntry(temporary);
        if (!list.IsOpen()) OpenFileNoFollow(path, list);
        SetLastErrorCode(error);
        return false;
    }
    OpenFileNoFollow(path, list);
    return true;
}

} // namespace fw
