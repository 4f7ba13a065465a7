#include "fs/call_gate.h"

#include "fs/platform.h"

namespace fw {

namespace {

bool RefuseIfTruncated(const std::u16string& path) {
    if (path.find(u'\0') == std::u16string::npos) return false;
    SetLastErrorCode(kErrorInvalidName);
    return true;
}

} // namespace

bool CallRefused(SysCall call, const std::u16string& path) {
    return FaultTriggered(call, path) || RefuseIfTruncated(path);
}

bool CallRefused(SysCall call, const std::u16string& path, const std::u16string& otherPath) {
    return FaultTriggered(call, path) || RefuseIfTruncated(path) || RefuseIfTruncated(otherPath);
}

} // namespace fw
