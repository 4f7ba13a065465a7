// POSIX half of the test support for reparse points, which POSIX does not have.
#include "tests/support/reparse_point.h"

#include <cerrno>

namespace fw {

bool SetReparsePoint(const std::u16string&, uint32_t) {
    errno = ENOTSUP;
    return false;
}

} // namespace fw
