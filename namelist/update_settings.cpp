#include "fs/file_io.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "namelist/name_list.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"

namespace fw {

const char16_t kUpdateSettingsName[] = u"~SP-Update~.txt";

bool UpdateSettingsFound(const HeldFolder& root) { return FileExistsIn(root, kUpdateSettingsName); }

namespace {

// The settings are a few lines: a larger file is no settings file of this program.
constexpr uint64_t kMaxUpdateSettingsBytes = 64 * 1024;

} // namespace

// Read once per run, so it is parsed afresh each time and never cached.
bool ReadBackupSuffix(const HeldFolder& root, std::u16string& suffix) {
    suffix.clear();
    std::string bytes;
    if (!ReadFileBytesIn(root, kUpdateSettingsName, bytes, nullptr, kMaxUpdateSettingsBytes))
        return GetLastErrorCode() == kErrorFileNotFound;
    ProfileDocument document = ParseProfileText(DecodeProfileBytes(bytes).text);
    suffix = GetProfileString(document, u"update", u"backup");
    return true;
}

} // namespace fw
