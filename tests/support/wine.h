// Whether the Windows build of the tests runs under Wine, which differs from Windows in a few
// ways some tests must allow for (links it reports made but does not make, among others).
#pragma once

namespace fwtest {

// Always false on POSIX.
bool RunningUnderWine();

} // namespace fwtest
