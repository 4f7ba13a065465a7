// Windows half of the Wine check: Wine's ntdll exports wine_get_version, Windows' never does.
#include <windows.h>

#include "tests/support/wine.h"

namespace fwtest {

// The last error is kept, since a failed GetProcAddress on Windows would overwrite it with 127.
bool RunningUnderWine() {
    static const bool underWine = [] {
        DWORD saved = ::GetLastError();
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        bool found = ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
        ::SetLastError(saved);
        return found;
    }();
    return underWine;
}

} // namespace fwtest
