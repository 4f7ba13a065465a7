#include "fs/fault_injection.h"

#include <vector>

namespace fw {

namespace {
std::vector<InjectedFault> g_faults;
}

void InjectFault(const InjectedFault& fault) { g_faults.push_back(fault); }

void ClearInjectedFaults() { g_faults.clear(); }

bool AnyFaultInjected() { return !g_faults.empty(); }

namespace {

InjectedFault* MatchingFault(SysCall call, const std::u16string& path) {
    for (InjectedFault& fault : g_faults) {
        if (fault.call != call || fault.times == 0) continue;
        if (!fault.pathContains.empty() && path.find(fault.pathContains) == std::u16string::npos)
            continue;
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        if (fault.times > 0) --fault.times;
        return &fault;
    }
    return nullptr;
}

} // namespace

bool FaultTriggered(SysCall call, const std::u16string& path) {
    if (g_faults.empty() || call == SysCall::Count) return false;
    const InjectedFault* fault = MatchingFault(call, path);
    if (fault == nullptr) return false;
    SetLastErrorCode(fault->code);
    return true;
}

uint64_t BytesStoredBeforeFault(const std::u16string& path, uint64_t size, ErrorCode& code) {
    code = 0;
    if (g_faults.empty()) return size;
    const InjectedFault* fault = MatchingFault(SysCall::WriteFile, path);
    if (fault == nullptr) return size;
    code = fault->code;
    return fault->storedFirst < size ? fault->storedFirst : size;
}

} // namespace fw
