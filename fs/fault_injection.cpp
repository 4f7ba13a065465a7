#include "fs/fault_injection.h"

#include <vector>

namespace fw {

namespace {
std::vector<InjectedFault> g_faults;
}

void InjectFault(const InjectedFault& fault) { g_faults.push_back(fault); }

void ClearInjectedFaults() { g_faults.clear(); }

bool FaultTriggered(SysCall call, const std::u16string& path) {
    if (g_faults.empty()) return false;
    for (InjectedFault& fault : g_faults) {
        if (fault.call != call || fault.times == 0) continue;
        if (!fault.pathContains.empty() && path.find(fault.pathContains) == std::u16string::npos)
            continue;
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        if (fault.times > 0) --fault.times;
        SetLastErrorCode(fault.code);
        return true;
    }
    return false;
}

} // namespace fw
