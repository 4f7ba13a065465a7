// Windows scratch files: created with FILE_FLAG_DELETE_ON_CLOSE, so the system
// deletes the file when its one handle closes, also when the process is ended.
#include "fs/platform_handles.h"
#include "fs/scratch_file.h"

#include <windows.h>

#include "fs/call_gate.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "fs/win32/wide.h"

namespace fw {

namespace {

bool CreateScratchAt(const std::u16string& path, OpenFile& file) {
    file.Close();
    if (CallRefused(SysCall::OpenFile, path)) return false;
    // No sharing: nothing else opens it while the run writes and reads it.
    HANDLE handle =
        ::CreateFileW(Wide(CallPathOf(path)), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    PlatformHandles::Hold(file, reinterpret_cast<intptr_t>(handle), path);
    return true;
}

} // namespace

bool CreateScratchFileIn(const HeldFolder& folder, const std::u16string& nameHint, OpenFile& file) {
    return CreateScratchAt(folder.PathOf(nameHint), file);
}

} // namespace fw
