// Each exit status means one thing: a failure whose code is a status the program gives a
// meaning of its own ends with the colliding-code status instead, and any other code is the
// status itself.
#include <gtest/gtest.h>

#include "core/exit_status.h"
#include "fs/console.h"
#include "fs/platform.h"

namespace fw {
namespace {

TEST(ExitStatus, ACodeThatIsAStatusOfItsOwnEndsWithTheCollidingCodeStatus) {
    const int32_t ownStatuses[] = {kStatusNoFolder,        kStatusWrongSwitch,
                                   kStatusTooManyFolders,  kStateRefusesStatus,
                                   kErrorSharingViolation, InterruptExitStatus()};
    for (int32_t status : ownStatuses)
        EXPECT_EQ(ExitStatusOfCode(status), kCollidingCodeStatus) << status;
    // The not-found code is 2 on both platforms: a parked file that is nowhere does not end
    // as a folder argument that names no folder does.
    EXPECT_EQ(ExitStatusOfCode(kErrorFileNotFound), kCollidingCodeStatus);
    // The colliding-code status is none of those statuses, nor a code of its own.
    for (int32_t status : ownStatuses) EXPECT_NE(kCollidingCodeStatus, status);
    EXPECT_EQ(ExitStatusOfCode(kCollidingCodeStatus), kCollidingCodeStatus);
    EXPECT_FALSE(IsInterruptExitStatus(kCollidingCodeStatus));
}

TEST(ExitStatus, AnyOtherCodeIsTheStatusItself) {
    for (int32_t code : {kErrorAccessDenied, kErrorAlreadyExists, kErrorInvalidName,
                         kErrorNotSameDevice, kErrorFolderNotEmpty, kErrorInvalidData})
        EXPECT_EQ(ExitStatusOfCode(code), code) << code;
}

} // namespace
} // namespace fw
