// Win32 half of the test-support profile oracle: the platform's private-profile functions as a
// reference; only <windows.h> calls live here.
#include "tests/support/profile_oracle.h"

#include <windows.h>

#include <vector>

#include "fs/win32/wide.h"

namespace fw {

// Reads and writes profile files through Windows itself. Both reads return true even when nothing
// was found, so a missing key and an empty value look alike; only the write reports failure.
bool PlatformProfileAvailable() { return true; }

bool PlatformGetProfileString(const std::u16string& section, const std::u16string& key,
                              const std::u16string& path, std::u16string& value,
                              size_t bufferSize) {
    // The spare element keeps the buffer non-empty for a bufferSize of 0. A value that does not
    // fit is cut: size 4 turns "abcdef" into "abc".
    std::vector<wchar_t> buffer(bufferSize + 1, L'\0');
    DWORD copied = ::GetPrivateProfileStringW(Wide(section), Wide(key), L"", buffer.data(),
                                              static_cast<DWORD>(bufferSize), Wide(path));
    value = FromWide(buffer.data(), copied);
    return true;
}

bool PlatformGetProfileSection(const std::u16string& section, const std::u16string& path,
                               std::u16string& lines, size_t bufferSize) {
    std::vector<wchar_t> buffer(bufferSize + 2, L'\0');
    DWORD copied = ::GetPrivateProfileSectionW(Wide(section), buffer.data(),
                                               static_cast<DWORD>(bufferSize), Wide(path));
    // Each line ends in a null that copied counts, without the final extra one: "a=1" and "b=2"
    // give 8.
    lines = FromWide(buffer.data(), copied);
    return true;
}

bool PlatformWriteProfileString(const std::u16string& section, const std::u16string& key,
                                const std::u16string* value, const std::u16string& path) {
    // A null value deletes the key, whereas an empty string keeps it with nothing after the equals
    // sign.
    return ::WritePrivateProfileStringW(Wide(section), Wide(key),
                                        value != nullptr ? Wide(*value) : nullptr,
                                        Wide(path)) != FALSE;
}

} // namespace fw
