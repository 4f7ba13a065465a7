/*
 * Hands a held folder's handle from one object to another, joins entry paths, and puts calls on
 * entries to the fault table and the call gate.
 */
#include "fs/held_folder.h"

#include "fs/call_gate.h"

namespace fw {

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        // Leaves one owner, so the handle is not closed twice.
        other.handle_ = kClosed;
    }
    return *this;
}

std::u16string HeldFolder::PathOf(const std::u16string& name) const {
    std::u16string path;
    path.reserve(path_.size() + 1 + name.size());
    path.assign(path_);
    if (path.empty() || !IsPathSeparator(path.back())) path += kPathSeparator;
    path += name;
    return path;
}

bool CallRefusedIn(SysCall call, const HeldFolder& folder, const std::u16string& name) {
    // The entry's full path is formed only for the fault table; the name alone is what
    // reaches the platform.
    if (AnyFaultInjected() && FaultTriggered(call, folder.PathOf(name))) return true;
    return CallRefused(SysCall::Count, name);
}

bool CallRefusedIn(SysCall call, const HeldFolder& from, const std::u16string& fromName,
                   const HeldFolder& /*to*/, const std::u16string& toName) {
    // Only the source's full path is matched against the fault table; the gate below still gets
    // both names.
    if (AnyFaultInjected() && FaultTriggered(call, from.PathOf(fromName))) return true;
    return CallRefused(SysCall::Count, fromName, toName);
}

} // namespace fw
