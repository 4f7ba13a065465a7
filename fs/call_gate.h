// The gate every platform call passes first, with every path it hands to the platform.
#pragma once

#include <string>

#include "fs/fault_injection.h"

namespace fw {

// True when the call must not reach the platform; its reason is then the platform's last
// error. A fault of the table that is due for the call wins (it is matched against the first
// path); otherwise a path the platform would take for another is refused with
// kErrorInvalidName: one holding U+0000, which ends the platform's text, or one without an
// exact native form (PathHasExactNativeForm).
bool CallRefused(SysCall call, const std::u16string& path);
bool CallRefused(SysCall call, const std::u16string& path, const std::u16string& otherPath);

// The gate for a call on an entry of a held folder: the fault table is matched against the
// entry's full path, and the name itself must reach the platform exactly.
class HeldFolder;
bool CallRefusedIn(SysCall call, const HeldFolder& folder, const std::u16string& name);
bool CallRefusedIn(SysCall call, const HeldFolder& from, const std::u16string& fromName,
                   const HeldFolder& to, const std::u16string& toName);

} // namespace fw
