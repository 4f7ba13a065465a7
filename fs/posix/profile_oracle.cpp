// POSIX has no private-profile functions: only the "not available" answers live here.
#include "fs/profile_oracle.h"

namespace fw {

bool PlatformProfileAvailable() { return false; }

bool PlatformGetProfileString(const std::u16string&, const std::u16string&,
                              const std::u16string&, std::u16string&, size_t) {
    return false;
}

bool PlatformGetProfileSection(const std::u16string&, const std::u16string&, std::u16string&,
                               size_t) {
    return false;
}

bool PlatformWriteProfileString(const std::u16string&, const std::u16string&,
                                const std::u16string*, const std::u16string&) {
    return false;
}

} // namespace fw
