// POSIX half of the test-support profile oracle: POSIX has no private-profile functions, so only
// the "not available" answers live here.
#include "tests/support/profile_oracle.h"

namespace fw {

bool PlatformProfileAvailable() { return false; }

bool PlatformGetProfileString(const std::u16string&, const std::u16string&, const std::u16string&,
                              std::u16string&, size_t) {
    return false;
}

bool PlatformGetProfileSection(const std::u16string&, const std::u16string&, std::u16string&,
                               size_t) {
    return false;
}

bool PlatformWriteProfileString(const std::u16string&, const std::u16string&, const std::u16string*,
                                const std::u16string&) {
    return false;
}

} // namespace fw
