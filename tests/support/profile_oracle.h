// The platform's own private-profile functions, as a reference that tests compare the
// program's profile code against. Only Windows has them; elsewhere every call fails.
#pragma once

#include <string>

namespace fw {

// False where the platform has no profile functions.
bool PlatformProfileAvailable();

// GetPrivateProfileStringW (section, key, default "", buffer of bufferSize code units, path).
bool PlatformGetProfileString(const std::u16string& section, const std::u16string& key,
                              const std::u16string& path, std::u16string& value,
                              size_t bufferSize = 260);

// GetPrivateProfileSectionW: the section's lines, each followed by a NUL, as copied into a
// buffer of bufferSize code units.
bool PlatformGetProfileSection(const std::u16string& section, const std::u16string& path,
                               std::u16string& lines, size_t bufferSize);

// WritePrivateProfileStringW; a null value removes the key's line.
bool PlatformWriteProfileString(const std::u16string& section, const std::u16string& key,
                                const std::u16string* value, const std::u16string& path);

} // namespace fw
