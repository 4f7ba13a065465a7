#include "fs/call_gate.h"

#include "fs/platform.h"

namespace fw {

namespace {

bool RefuseIfNotExact(const std::u16string& path) {
    if (path.find(u'\0') == std::u16string::npos && PathHasExactNativeForm(path)) return false;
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
