#include "tree/backup_copy.h"

#include "core/run_state.h"
#include "fs/attributes.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tree/folder_flush.h"
#include "tree/relative_path.h"

namespace fw {

const char16_t kPartialBackupName[] = u"~~~0.backup-in-progress";

namespace {

// Holds the backup tree's top folder, made when create is set (and then flushed into the
// folder above it).
bool OpenBackupRoot(const RunRoot& runRoot, bool create, HeldFolder& backupRoot) {
    const std::u16string& root = runRoot.fullForm;
    const size_t separator = root.find_last_of(kPathSeparator);
    if (separator == std::u16string::npos) return false;
    // The folder above the root is reached as the root was, by its path; the top of a drive
    // or of the POSIX tree keeps its separator ("X:" alone names the drive's current folder).
    std::u16string aboveRoot = root.substr(0, separator);
    if (aboveRoot.empty() || aboveRoot.back() == u':') aboveRoot += kPathSeparator;
    HeldFolder above;
    if (!OpenRootFolder(aboveRoot, above)) return false;
    const std::u16string backupName = root.substr(separator + 1) + u"_" + Run().BackupSuffix;
    size_t createdFrom = std::u16string::npos;
    return OpenFolderBelow(above, backupName, create, backupRoot, &createdFrom) &&
           FlushFoldersMadeBelow(above, backupName, createdFrom);
}

// Moves the whole partial backup to its place; true when a backup stands there afterwards.
bool PlacePartialBackup(const HeldFolder& backupRoot, const HeldFolder& into,
                        const std::u16string& leaf) {
    if (MoveEntryBetween(backupRoot, kPartialBackupName, into, leaf)) return FlushFolder(into);
    const ErrorCode code = GetLastErrorCode();
    DeleteEntryIn(backupRoot, kPartialBackupName);
    SetLastErrorCode(code);
    // Another backup took the place meanwhile: made whole the same way, it is the oldest.
    return code == kErrorAlreadyExists && EntryAttributesIn(into, leaf) != kInvalidAttributes;
}

} // namespace

bool BackUpReplacedFile(const RunRoot& root, const HeldFolder& folder, const std::u16string& name,
                        const std::u16string& relativePath) {
    std::u16string relativeFolder, leaf;
    SplitRelativePath(relativePath, relativeFolder, leaf);
    HeldFolder backupRoot, backupFolder;
    if (!OpenBackupRoot(root, true, backupRoot)) return false;
    const HeldFolder* into = &backupRoot;
    if (!relativeFolder.empty()) {
        size_t createdFrom = std::u16string::npos;
        if (!OpenFolderBelow(backupRoot, relativeFolder, true, backupFolder, &createdFrom) ||
            !FlushFoldersMadeBelow(backupRoot, relativeFolder, createdFrom))
            return false;
        into = &backupFolder;
    }
    if (EntryAttributesIn(*into, leaf) != kInvalidAttributes) return true; // the oldest stays
    // Left by a run cut short, or planted: removed as itself, never written through.
    if (EntryAttributesIn(backupRoot, kPartialBackupName) != kInvalidAttributes)
        DeleteEntryIn(backupRoot, kPartialBackupName);
    // The copy's name is on the disk before the move that takes it away relies on it.
    if (!CopyEntryAsIsBetween(folder, name, backupRoot, kPartialBackupName) ||
        !FlushFolder(backupRoot))
        return false;
    return PlacePartialBackup(backupRoot, *into, leaf);
}

void RemovePartialBackup(const RunRoot& root) {
    HeldFolder backupRoot;
    if (!Run().BackupEnabled || !OpenBackupRoot(root, false, backupRoot)) return;
    const uint32_t attributes = EntryAttributesIn(backupRoot, kPartialBackupName);
    if (attributes != kInvalidAttributes && (attributes & kAttrDirectory) == 0)
        DeleteEntryIn(backupRoot, kPartialBackupName);
}

} // namespace fw
