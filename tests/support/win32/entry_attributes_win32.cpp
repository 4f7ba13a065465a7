// Win32 half of the tests' attribute setter: only code that needs the Windows layer lives here.
#include "fs/win32/path_calls_win32.h"
#include "tests/support/entry_calls.h"

namespace fwtest {

bool SetAttributesAt(const std::u16string& path, uint32_t attributes) {
    return fw::SetAttributes(path, attributes);
}

} // namespace fwtest
