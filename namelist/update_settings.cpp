#include "fs/file_io.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "namelist/name_list.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"

namespace fw {

const char16_t kUpdateSettingsName[] = u"~SP-Update~.txt";

bool UpdateSettingsFound(const HeldFolder& root) { return FileExistsIn(root, kUpdateSettingsName); }

// Read once per run, so it is parsed afresh each time and never cached.
std::u16string ReadBackupSuffix(const HeldFolder& root) {
    std::string bytes;
    if (!ReadFileBytesIn(root, kUpdateSettingsName, bytes, nullptr)) return std::u16string();
    ProfileDocument document = ParseProfileText(DecodeProfileBytes(bytes).text);
    return GetProfileString(document, u"update", u"backup");
}

} // namespace fw
