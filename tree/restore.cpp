#include "tree/restore.h"

#include <vector>

#include "core/decimal_text.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/run_state.h"
#include "core/visible_text.h"
#include "fs/attributes.h"
#include "fs/file_ops.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tree/folder_records.h"
#include "tree/program_copy.h"
#include "tree/relative_path.h"
#include "tree/restore_memory.h"

namespace fw {

namespace {

bool IsFormattedInputSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

void ReportCode(ErrorCode code, const std::u16string& step) {
    SetLastErrorCode(code);
    ReportError(code, step);
}

bool IsRealFolder(uint32_t attributes) {
    return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0 &&
           (attributes & kAttrReparsePoint) == 0;
}

// True when an existing folder on the way from base down to the relative path's
// last part is a link or junction: writing through it could land outside the
// tree.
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

// The hash a folder below the root is remembered by: that of its path behind
// the root, from the separator that follows the root on. The walk's full paths
// and the targets formed from the root as given hash alike.
uint64_t PathHashBelowRoot(const std::u16string& path, size_t rootLength, size_t end) {
    uint64_t hash = kPathHashStart;
    for (size_t i = rootLength; i < end; ++i) hash = ExtendPathHash(hash, path[i]);
    return hash;
}

// Calls visit(end, hash) for every folder of the target below the root, top
// down, where end is the length of the folder's path and hash its path hash;
// stops early when visit returns false.
template <typename Visit>
void ForEachTargetFolder(const std::u16string& target, Visit visit) {
    size_t rootLength = Run().RootFolder.size();
    size_t lastSeparator = target.find_last_of(kPathSeparator);
    if (lastSeparator == std::u16string::npos || lastSeparator <= rootLength) return;
    uint64_t hash = kPathHashStart;
    for (size_t i = rootLength; i < lastSeparator; ++i) {
        if (target[i] == kPathSeparator && i > rootLength && !visit(i, hash)) return;
        hash = ExtendPathHash(hash, target[i]);
    }
    visit(lastSeparator, hash);
}

// PassesThroughLink for a target below the root, remembering the folders found
// plain, so that the many files of one folder cost one lookup instead of a
// status query per level. Folders the walk went into are known already.
bool TargetPassesThroughLink(const std::u16string& target) {
    size_t rootLength = Run().RootFolder.size();
    size_t lastSeparator = target.find_last_of(kPathSeparator);
    if (lastSeparator == std::u16string::npos || lastSeparator <= rootLength) return false;
    if (FolderKnownFreeOfLinks(PathHashBelowRoot(target, rootLength, lastSeparator)))
        return false; // the usual case: one lookup
    bool throughLink = false;
    ForEachTargetFolder(target, [&](size_t end, uint64_t levelHash) {
        if (FolderKnownFreeOfLinks(levelHash)) return true;
        uint32_t attributes = GetAttributes(target.substr(0, end));
        if (attributes == kInvalidAttributes) return false; // created fresh below here
        throughLink = (attributes & kAttrReparsePoint) != 0;
        // A file in the way makes the move fail; only real folders are remembered.
        if (!IsRealFolder(attributes)) return false;
        NoteFolderFreeOfLinks(levelHash);
        return true;
    });
    return throughLink;
}

// Keeps a copy of the file about to be replaced in the backup tree, never
// overwriting an older backup; a link is kept as the link. False when no backup
// exists afterwards.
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
    if (CopyEntryAsIs(target, backupFile)) return true;
    ErrorCode code = GetLastErrorCode();
    if (GetAttributes(backupFile) != kInvalidAttributes) return true; // the oldest one stays
    SetLastErrorCode(code);
    return false;
}

// Remembers every folder of the target below the root as free of links: each one
// was just found or made a real folder.
void NoteTargetFoldersFreeOfLinks(const std::u16string& target) {
    ForEachTargetFolder(target, [](size_t, uint64_t hash) {
        NoteFolderFreeOfLinks(hash);
        return true;
    });
}

// The move that restores a file where nothing stands: folders are created only
// when the move reports one missing. Never replaces anything.
bool MoveIntoFreePlace(const std::u16string& placeholder, const std::u16string& target) {
    if (MoveEntry(placeholder, target)) return true;
    if (GetLastErrorCode() != kErrorPathNotFound) return false;
    if (!CreateFolderTree(FolderOfPath(target))) return false;
    NoteTargetFoldersFreeOfLinks(target);
    return MoveEntry(placeholder, target);
}

bool SameEntry(const std::u16string& a, const std::u16string& b) {
    FileIdentity first, second;
    return GetEntryIdentity(a, first) && GetEntryIdentity(b, second) && first == second;
}

// The placeholder replaces the file or link standing at the target in one step,
// after its backup when backups are on. False, with the code to report, when
// the target must stay.
bool ReplaceTarget(const std::u16string& placeholder, const std::u16string& target,
                   const std::u16string& relativePath) {
    uint32_t attributes = GetAttributes(target);
    // A folder is never replaced, nor a target the status query cannot see.
    if (attributes == kInvalidAttributes || IsRealFolder(attributes)) {
        SetLastErrorCode(kErrorAlreadyExists);
        return false;
    }
    if (SameEntry(placeholder, target)) {
        SetLastErrorCode(kErrorInvalidName);
        return false;
    }
    // A file this run put there (a letter-case twin, a second entry for one path)
    // stays.
    if (TargetRestoredThisRun(target)) {
        SetLastErrorCode(kErrorAlreadyExists);
        return false;
    }
    if (Run().BackupEnabled && !BackUpReplacedFile(target, relativePath)) return false;
    if (!ReplaceEntry(placeholder, target)) return false;
    ++Run().FilesReplaced; // and, with backups on, backed up
    return true;
}

// True for the placeholder the root folder holds under the name parking gave
// it.
bool IsRootPlaceholder(const std::u16string& path, const std::u16string& key) {
    const std::u16string& root = Run().RootFolderFullForm;
    return path.size() == root.size() + 4 + key.size() && path.compare(0, root.size(), root) == 0 &&
           IsPathSeparator(path[root.size()]) && path.compare(root.size() + 1, 3, u"~~~") == 0 &&
           path.compare(root.size() + 4, key.size(), key) == 0;
}

std::u16string RootPlaceholderPath(const std::u16string& key) {
    return Run().RootFolderFullForm + kPathSeparator + u"~~~" + key;
}

// True when the path is the root's full form, a separator and the relative
// path: the file would be moved onto itself.
bool IsSamePlace(const std::u16string& path, const std::u16string& rootFullForm,
                 const std::u16string& relativePath) {
    const size_t root = rootFullForm.size();
    return path.size() == root + 1 + relativePath.size() && path[root] == kPathSeparator &&
           path.compare(0, root, rootFullForm) == 0 &&
           path.compare(root + 1, relativePath.size(), relativePath) == 0;
}

// The key's number when it is written as parking writes numbers; false
// otherwise.
bool ReadKeyNumber(const std::u16string& key, int32_t& number) {
    return ReadPlaceholderNumber(u"~~~" + key, number) && DecimalText(number) == key;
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
    PrintOutput(u"Fernwick: Backup suffix '" + VisibleText(run.BackupSuffix) +
                u"' is not a plain folder name.\n");
    Run().ExitStatus = kErrorInvalidName;
    return false;
}

void NoteFolderWalked(const std::u16string& folder) {
    size_t rootLength = Run().RootFolderFullForm.size();
    if (folder.size() > rootLength)
        NoteFolderFreeOfLinks(PathHashBelowRoot(folder, rootLength, folder.size()));
}

void RestoreFile(const std::u16string& path) {
    const RunState& run = Run();
    if (run.TestMode) return;
    // Most files are no placeholder: told by their first three code units, in
    // place.
    const size_t nameStart = path.find_last_of(kPathSeparator) + 1;
    if (path.compare(nameStart, 3, u"~~~") != 0) return;
    // Kept from file to file, as are the paths formed below for each file
    // restored.
    static std::u16string fileName, relativePath, target;
    fileName.assign(path, nameStart, std::u16string::npos);
    int32_t number;
    if (!ReadPlaceholderNumber(fileName, number)) return;
    std::u16string key = DecimalText(number);
    std::u16string entry = GetListEntry(key);
    if (entry.empty()) return;

    // Another file whose name reads as the number (docs/~~~1.bak, ~~~001) is only
    // taken when the root holds no placeholder of that number, and never replaces
    // anything.
    bool rootPlaceholder = IsRootPlaceholder(path, key);
    if (!rootPlaceholder && GetAttributes(RootPlaceholderPath(key)) != kInvalidAttributes) return;

    // The list is outside input: an entry may only name a place inside the root
    // folder.
    if (!IsPlainRelativePath(entry)) {
        NotePlaceholderMet(number);
        ReportCode(kErrorInvalidName,
                   DescribeStep(u"restoring", path) + u" to " + FromListForm(entry));
        return;
    }
    FromListForm(entry, relativePath);
    target.assign(run.RootFolder).append(1, kPathSeparator).append(relativePath);
    if (TargetPassesThroughLink(target) ||
        IsSamePlace(path, run.RootFolderFullForm, relativePath)) {
        NotePlaceholderMet(number);
        ReportCode(kErrorInvalidName, DescribeStep(u"restoring", path, target));
        return;
    }
    if (!MoveIntoFreePlace(path, target)) {
        ErrorCode code = GetLastErrorCode();
        if (code == kErrorAlreadyExists && !rootPlaceholder) return; // left alone, not met
        NotePlaceholderMet(number);
        if (code != kErrorAlreadyExists || !ReplaceTarget(path, target, relativePath)) {
            ReportLastError(kErrorInvalidName, DescribeStep(u"restoring", path, target));
            return;
        }
    }
    NotePlaceholderMet(number);
    ++Run().FilesRestored;
    if (!TargetsExpected()) ExpectTargetsRestored(CountListEntries());
    NoteTargetRestored(target);
    // A stale entry would keep the list from ever emptying; say so.
    if (!RemoveListEntry(key))
        ReportLastError(kErrorInvalidName, u"removing entry " + key + u" of " +
                                               PathForReport(target) + u" from the name list");
}

void FinishRestoringRun() {
    const RunState& run = Run();
    if (run.TestMode) return;
    // Only a walk that saw every folder knows that a placeholder it did not meet
    // is gone.
    if (EveryFolderEnumerated()) {
        std::vector<std::u16string> stale;
        std::vector<std::u16string> missing;
        VisitListEntries([&](const std::u16string& key, const std::u16string& value) {
            int32_t number;
            if (ReadKeyNumber(key, number) && PlaceholderMet(number)) return;
            // A line with no path names no file: nothing can come home for it.
            if (value.empty()) {
                stale.push_back(key);
                return;
            }
            // Its placeholder is gone: the file is home when its target exists,
            // else lost.
            if (IsPlainRelativePath(value) &&
                GetAttributes(run.RootFolder + kPathSeparator + FromListForm(value)) !=
                    kInvalidAttributes)
                stale.push_back(key);
            else
                missing.push_back(u"looking for ~~~" + key + u" to restore " + FromListForm(value));
        });
        for (const std::u16string& key : stale)
            if (!RemoveListEntry(key))
                ReportLastError(kErrorInvalidName,
                                u"removing entry " + key + u" from the name list");
        for (const std::u16string& step : missing) ReportCode(kErrorFileNotFound, step);
    }
    FinishRecordedFolders();
    DeleteRunFilesWhenListIsEmpty();
}

} // namespace fw
