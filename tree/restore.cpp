#include "tree/restore.h"

#include "app/decimal_text.h"
#include "app/error_report.h"
#include "app/output.h"
#include "app/run_state.h"
#include "fs/attributes.h"
#include "fs/file_ops.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tree/relative_path.h"

namespace fw {

namespace {

bool IsFormattedInputSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

void ReportInvalidName() {
    SetLastErrorCode(kErrorInvalidName);
    ReportError(kErrorInvalidName);
}

// True when an existing folder on the way from base down to the relative path's last part is
// a link or junction: writing through it could land outside the tree.
bool PassesThroughLink(const std::u16string& base, const std::u16string& relativePath) {
    std::u16string path = base;
    size_t start = 0;
    for (;;) {
        size_t end = relativePath.find(kPathSeparator, start);
        if (end == std::u16string::npos) return false; // the last part is the file itself
        path += kPathSeparator;
        path.append(relativePath, start, end - start);
        uint32_t attributes = GetAttributes(path);
        if (attributes == kInvalidAttributes) return false; // created fresh below here
        if (attributes & kAttrReparsePoint) return true;
        start = end + 1;
    }
}

// Keeps a copy of the file about to be replaced in the backup tree, never overwriting an
// older backup. False when no backup exists afterwards.
bool BackUpReplacedFile(const std::u16string& target, const std::u16string& relativePath) {
    const RunState& run = Run();
    std::u16string backupRoot = run.RootFolderFullForm + u"_" + run.BackupSuffix;
    if (PassesThroughLink(backupRoot, relativePath)) {
        SetLastErrorCode(kErrorInvalidName);
        return false;
    }
    CreateFolderTree(backupRoot);
    std::u16string backupFile = backupRoot + kPathSeparator + relativePath;
    CreateFolderTree(FolderOfPath(backupFile));
    if (CopyEntry(target, backupFile, true)) return true;
    ErrorCode code = GetLastErrorCode();
    if (FileExists(backupFile)) return true;
    SetLastErrorCode(code);
    return false;
}

} // namespace

bool ReadPlaceholderNumber(const std::u16string& fileName, int32_t& number) {
    if (fileName.compare(0, 3, u"~~~") != 0) return false;
    size_t i = 3;
    while (i < fileName.size() && IsFormattedInputSpace(fileName[i])) ++i;
    bool negative = false;
    if (i < fileName.size() && (fileName[i] == u'+' || fileName[i] == u'-')) {
        negative = fileName[i] == u'-';
        ++i;
    }
    size_t firstDigit = i;
    int64_t magnitude = 0;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    while (i < fileName.size() && fileName[i] >= u'0' && fileName[i] <= u'9') {
        magnitude = magnitude * 10 + (fileName[i] - u'0');
        if (magnitude > limit) return false; // no placeholder; never another entry's number
        ++i;
    }
    if (i == firstDigit) return false;
    number = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool BackupSuffixIsUsable() {
    const RunState& run = Run();
    if (run.BackupSuffix.empty() || IsPlainFolderName(run.BackupSuffix)) return true;
    PrintOutput(u"Fernwick: Backup suffix '" + run.BackupSuffix +
                u"' is not a plain folder name.\n");
    Run().ExitStatus = kErrorInvalidName;
    return false;
}

void RestoreFile(const std::u16string& path) {
    const RunState& run = Run();
    if (run.TestMode) return;
    int32_t number;
    if (!ReadPlaceholderNumber(path.substr(path.find_last_of(kPathSeparator) + 1), number)) return;
    std::u16string key = DecimalText(number);
    std::u16string entry = GetListEntry(key);
    if (entry.empty()) return;

    // The list is outside input: an entry may only name a place inside the root folder.
    if (!IsPlainRelativePath(entry)) {
        ReportInvalidName();
        return;
    }
    std::u16string relativePath = FromListForm(entry);
    if (PassesThroughLink(run.RootFolder, relativePath)) {
        ReportInvalidName();
        return;
    }
    std::u16string target = run.RootFolder + kPathSeparator + relativePath;
    if (run.BackupEnabled && FileExists(target) && !BackUpReplacedFile(target, relativePath)) {
        // The target stays: without its backup it would be lost.
        ReportLastError(kErrorInvalidName);
        return;
    }
    if (!CreateFolderTree(FolderOfPath(target))) {
        ReportLastError(kErrorInvalidName);
        return;
    }
    ForceDelete(target);
    if (!MoveEntry(path, target)) {
        ReportLastError(kErrorInvalidName);
        return;
    }
    // A stale entry would keep the list from ever emptying; say so.
    if (!RemoveListEntry(key)) ReportLastError(kErrorInvalidName);
}

} // namespace fw
