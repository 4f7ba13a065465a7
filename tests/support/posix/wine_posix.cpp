// POSIX half of the Wine check: a native build never runs under Wine.
#include "tests/support/wine.h"

namespace fwtest {

bool RunningUnderWine() { return false; }

} // namespace fwtest
