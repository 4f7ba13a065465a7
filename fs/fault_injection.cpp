/*
 * Keeps a process-wide table of faults and decides for each call asked about whether one is due.
 * Both entry points go through DueFaultCode, which takes the first due fault, updates its counters
 * and runs its moment. An empty table is answered at once, without a search.
 */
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

// Faults are tried in the order they were added. With skip 2 and times 1, the third matching call
// fails and later ones pass. A call let through by skip may still match a later fault. A negative
// times is not counted down, so that fault stays due.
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

// The matching fault's code once its moment has run (0: the call goes on), or 0 when none is
// due. The fault is read before its moment, which may make calls of its own.
ErrorCode DueFaultCode(SysCall call, const std::u16string& path, uint64_t* storedFirst) {
    const InjectedFault* fault = MatchingFault(call, path);
    if (fault == nullptr) return 0;
    const ErrorCode code = fault->code;
    if (storedFirst != nullptr) *storedFirst = fault->storedFirst;
    if (fault->onDue) {
        // Runs a copy, because the moment may inject or clear faults, which can destroy the
        // table's own function while it runs.
        const std::function<void()> moment = fault->onDue;
        moment();
    }
    return code;
}

} // namespace

bool FaultTriggered(SysCall call, const std::u16string& path) {
    if (g_faults.empty() || call == SysCall::Count) return false;
    const ErrorCode code = DueFaultCode(call, path, nullptr);
    if (code == 0) return false;
    SetLastErrorCode(code);
    return true;
}

uint64_t BytesStoredBeforeFault(const std::u16string& path, uint64_t size, ErrorCode& code) {
    code = 0;
    if (g_faults.empty()) return size;
    uint64_t storedFirst = 0;
    code = DueFaultCode(SysCall::WriteFile, path, &storedFirst);
    if (code == 0) return size;
    // Capped at the write's size: storedFirst 10 for a 4-byte write gives 4. The count then equals
    // a full write, so only code tells the failure.
    return storedFirst < size ? storedFirst : size;
}

} // namespace fw
