#include "fs/file_io.h"
#include "fs/platform.h"
#include "namelist/name_list.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"

namespace fw {

const char16_t kUpdateSettingsName[] = u"~SP-Update~.txt";

std::u16string UpdateSettingsPath(const std::u16string& rootFolder) {
    return rootFolder + kPathSeparator + kUpdateSettingsName;
}

// Read once per run, so it is parsed afresh each time and never cached.
std::u16string ReadBackupSuffix(const std::u16string& rootFolder) {
    std::string bytes;
    if (!ReadFileBytes(UpdateSettingsPath(rootFolder), bytes, nullptr)) return std::u16string();
    ProfileDocument document = ParseProfileText(DecodeProfileBytes(bytes).text);
    return GetProfileString(document, u"update", u"backup");
}

} // namespace fw
