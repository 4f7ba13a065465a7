#include "fs/call_gate.h"

#include "fs/platform.h"

namespace fw {

namespace {

// One pass over the path: only a path holding a byte escape (U+DC80..U+DCFF)
// can lack an exact native form, so only such a path is handed to that check.
bool RefuseIfNotExact(const std::u16string& path) {
    bool holdsNul = false;
    bool holdsEscape = false;
    for (char16_t unit : path) {
        holdsNul |= unit == 0;
        holdsEscape |= static_cast<char16_t>(unit - 0xDC80) < 0x80;
    }
    if (!holdsNul && (!holdsEscape || PathHasExactNativeForm(path))) return false;
    SetLastErrorCode(kErrorInvalidName);
    return true;
}

} // namespace

bool CallRefused(SysCall call, const std::u16string& path) {
    return FaultTriggered(call, path) || RefuseIfNotExact(path);
}

bool CallRefused(SysCall call, const std::u16string& path, const std::u16string& otherPath) {
    return FaultTriggered(call, path) || RefuseIfNotExact(path) || RefuseIfNotExact(otherPath);
}

} // namespace fw
