/*
 * Keeps a failure from posing as another outcome: platform code 2 would read as kStatusNoFolder,
 * so it leaves as kCollidingCodeStatus.
 */
#include "core/exit_status.h"

#include "fs/console.h"
#include "fs/platform.h"

namespace fw {

int32_t ExitStatusOfCode(int32_t code) {
    const bool ownStatus = code == kStatusNoFolder || code == kStatusWrongSwitch ||
                           code == kStatusTooManyFolders || code == kStateRefusesStatus ||
                           code == kErrorSharingViolation || IsInterruptExitStatus(code);
    return ownStatus ? kCollidingCodeStatus : code;
}

} // namespace fw
