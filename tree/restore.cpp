#include "tree/restore.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/decimal_text.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/progress.h"
#include "core/run_state.h"
#include "core/visible_text.h"
#include "fs/attributes.h"
#include "fs/find.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tree/action_report.h"
#include "tree/backup_copy.h"
#include "tree/folder_flush.h"
#include "tree/program_copy.h"
#include "tree/recorded_folders.h"
#include "tree/relative_path.h"
#include "tree/restore_batch.h"
#include "tree/restore_memory.h"
#include "tree/root_names.h"

namespace fw {

namespace {

bool IsFormattedInputSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Why an entry is stuck and how to let it go, after the step that looked for it; the entry's
// number follows.
const char16_t kStuckEntryReason[] =
    u": its placeholder is nowhere in the tree and no file stands at its place; if the file "
    u"is lost, let the entry go with --forget ";

void ReportCode(ErrorCode code, const std::u16string& step) {
    SetLastErrorCode(code);
    ReportError(code, step);
}

// The key's number when it is written as parking writes numbers; false
// otherwise.
bool ReadKeyNumber(const std::u16string& key, int32_t& number) {
    return ReadPlaceholderNumber(u"~~~" + key, number) && DecimalText(number) == key;
}

// The placeholder replaces the file or link standing at the target in one step,
// after its backup when backups are on. Only what the target folder's own listing
// holds under exactly the recorded name is replaced: a name the file system folds
// onto it (letter case, a short name, a trailing dot) is another file's, in this
// run and every later one. False, with the code to report and what to add to the
// step, when the target must stay.
bool ReplaceTarget(const RunContext& run, const HeldFolder& folder, const std::u16string& name,
                   const HeldFolder& into, const std::u16string& leaf,
                   const std::u16string& relativePath, std::u16string& why) {
    const uint32_t attributes = EntryAttributesIn(into, leaf);
    // A folder is never replaced, nor a target the status query cannot see.
    if (attributes == kInvalidAttributes || (attributes & kAttrDirectory) != 0) {
        SetLastErrorCode(kErrorAlreadyExists);
        return false;
    }
    if (!FolderListsExactly(into, leaf)) {
        if (GetLastErrorCode() == kErrorFileNotFound) {
            why =
                u": the folder lists no file of exactly this name; the file standing there "
                u"under a name the file system takes for the same is another file";
            SetLastErrorCode(kErrorAlreadyExists);
        }
        return false;
    }
    FileIdentity placeholder, target;
    if (EntryIdentityIn(folder, name, placeholder) && EntryIdentityIn(into, leaf, target) &&
        placeholder.SameAs(target)) {
        SetLastErrorCode(kErrorInvalidName);
        return false;
    }
    if (!PlansOnly(run)) {
        if (Run().BackupEnabled && !BackUpReplacedFile(run.root, into, leaf, relativePath))
            return false;
        if (!ReplaceEntryBetween(folder, name, into, leaf)) return false;
    }
    ++Run().FilesReplaced; // and, with backups on, backed up
    TellReplaced(run, relativePath);
    return true;
}

// Finds the targets that more than one entry names. A hash of each entry's path
// first; only entries whose hash repeats are compared by their text.
void FindRepeatedTargets(NameList& list, RestoreMemory& memory) {
    // About a byte and a half an entry, however many the list holds: a bit map of eight bits
    // an entry finds the hashes met again, the high halves of those are counted, and only
    // the texts whose hashes repeat are compared.
    const auto visitHashes = [&](const std::function<void(uint64_t)>& visit) {
        std::u16string path;
        list.Visit([&](const std::u16string&, const std::u16string& value) {
            FromListForm(value, path);
            visit(TargetTextHash(path));
        });
    };
    const auto high = [](uint64_t hash) { return static_cast<uint32_t>(hash >> 32); };
    size_t bits = 1024;
    while (bits < list.Count() * 8) bits *= 2;
    std::vector<bool> met(bits, false);
    std::vector<uint32_t> again;
    // Each hash once: a list that names one place a million times holds it once.
    const auto keepEachOnce = [&again] {
        std::sort(again.begin(), again.end());
        again.erase(std::unique(again.begin(), again.end()), again.end());
    };
    size_t keptOnceUpTo = size_t{1} << 16;
    visitHashes([&](uint64_t hash) {
        const size_t bit = static_cast<size_t>(hash) & (bits - 1);
        if (met[bit]) again.push_back(high(hash));
        met[bit] = true;
        if (again.size() < keptOnceUpTo) return;
        keepEachOnce();
        keptOnceUpTo = std::max(keptOnceUpTo, again.size() * 2);
    });
    std::vector<bool>().swap(met);
    if (again.empty()) return;
    keepEachOnce();
    std::vector<uint8_t> counts(again.size(), 0);
    visitHashes([&](uint64_t hash) {
        const auto at = std::lower_bound(again.begin(), again.end(), high(hash));
        if (at != again.end() && *at == high(hash) && counts[at - again.begin()] < 2)
            ++counts[at - again.begin()];
    });
    std::vector<uint32_t> repeated;
    for (size_t i = 0; i < again.size(); ++i)
        if (counts[i] > 1) repeated.push_back(again[i]);
    std::vector<uint32_t>().swap(again);
    if (repeated.empty()) return;
    // Each text once, however often the list names it.
    std::unordered_set<std::u16string> seen;
    std::u16string path;
    list.Visit([&](const std::u16string&, const std::u16string& value) {
        FromListForm(value, path);
        if (std::binary_search(repeated.begin(), repeated.end(), high(TargetTextHash(path))) &&
            !seen.insert(path).second)
            memory.NoteRepeatedTarget(path);
    });
}

// What the list holds that this run cannot take as its own is kept, and said.
void ReportForeignListContent(NameList& list) {
    const ForeignListContent foreign = list.FindForeignContent();
    RunState& run = Run();
    if (foreign.cutLastLine) {
        PrintOutput(u"Fernwick: The name list's last line '" + VisibleText(foreign.cutLine) +
                    u"' has no line end: it was cut short and is no entry; its file stays "
                    u"parked, and the list is kept.\n");
        run.ExitStatus = kErrorInvalidData;
    }
    if (foreign.lines == 0 && !foreign.undecodableEnd) return;
    if (!foreign.sectionFound && !foreign.otherSection.empty()) {
        PrintOutput(u"Fernwick: The name list was written by a program named '" +
                    VisibleText(foreign.otherSection) + u"', not '" + ListSectionName() +
                    u"'; its files stay parked. Run the program under the name '" +
                    VisibleText(foreign.otherSection) + u"' to restore them.\n");
    } else {
        PrintOutput(u"Fernwick: The name list holds " + DecimalText(foreign.lines) +
                    (foreign.lines == 1 ? u" line" : u" lines") +
                    u" this program cannot read as its own entries" +
                    (foreign.otherSection.empty()
                         ? std::u16string()
                         : u" (section [" + VisibleText(foreign.otherSection) + u"])") +
                    (foreign.undecodableEnd ? u" and bytes it cannot decode" : u"") +
                    u"; the list is kept.\n");
    }
    run.ExitStatus = kErrorInvalidData;
}

// A placeholder the walk met: an entry of a held folder, its full path, and the
// number its name reads as.
struct MetPlaceholder {
    const HeldFolder& folder;
    const std::u16string& name;
    const std::u16string& path;
    bool rootPlaceholder; // the root's own "~~~N", not a name that reads as N elsewhere
    int32_t number;
    std::u16string key; // the number in decimal: the entry's key
};

// Where an entry sends its placeholder: below the root, and in full.
struct Target {
    std::u16string relativePath;
    std::u16string path;
};

ErrorCode LastErrorOr(ErrorCode fallback) {
    const ErrorCode code = GetLastErrorCode();
    return code != 0 ? code : fallback;
}

// The placeholder stays where it is, and the run says why. It counts as met, so
// the end of the run does not look for it again, unless the list holds no entry
// of its number that the run could read.
void KeepPlaceholder(RestoringRun& restoring, const MetPlaceholder& placeholder, ErrorCode code,
                     const std::u16string& why, bool met = true) {
    if (met) restoring.memory.NotePlaceholderMet(placeholder.number);
    ReportCode(code, why);
    TellKept(restoring.run, placeholder.path, code, why);
}

// The batch is written with the target folder held for the next file, which it flushes
// when a file moved into it.
void WriteBatch(RestoringRun& restoring) {
    restoring.targets.ShareWith(restoring.batch);
    restoring.batch.Write(restoring.run);
}

// The entry of a file that is home goes once the move is on the disk, with the batch
// (path names the file in a message); a dry run counts it.
void SettleEntry(RestoringRun& restoring, const std::u16string& key, const std::u16string& path) {
    if (PlansOnly(restoring.run)) {
        RemoveSettledEntry(restoring.run, key);
        return;
    }
    restoring.batch.NoteEntry(key, path);
    if (restoring.batch.Full(restoring.targets.HoldsMovedInto() ? 1 : 0)) WriteBatch(restoring);
}

// A move by link and unlink cut short between its calls, by this run's parking or
// restoring or an earlier one, left the file under its placeholder and its recorded
// name: the placeholder's name goes, and the file is home.
bool FinishMoveCutShort(const RunContext& run, const MetPlaceholder& placeholder,
                        const HeldFolder& into, const std::u16string& leaf) {
    return OneFileUnderTwoNames(placeholder.folder, placeholder.name, into, leaf) &&
           (PlansOnly(run) || DeleteEntryIn(placeholder.folder, placeholder.name));
}

// Moves the placeholder to the target, or keeps it and says why.
void RestoreToTarget(RestoringRun& restoring, const MetPlaceholder& placeholder,
                     const Target& target) {
    const RunRoot& root = restoring.run.root;
    std::u16string relativeFolder, leaf;
    SplitRelativePath(target.relativePath, relativeFolder, leaf);
    const auto step = [&] { return DescribeStep(u"restoring", placeholder.path, target.path); };
    const HeldFolder* into = restoring.targets.Open(root.held, relativeFolder,
                                                    !PlansOnly(restoring.run), restoring.batch);
    if (into == nullptr && !TargetFolderWouldBeMade(restoring.run)) {
        const ErrorCode code = GetLastErrorCode();
        // A link on the way could lead out of the tree: the name is refused.
        KeepPlaceholder(restoring, placeholder, IsThroughLinkError(code) ? kErrorInvalidName : code,
                        step());
        return;
    }
    if (!MoveHomeOrPlan(restoring.run, placeholder.folder, placeholder.name, into, leaf)) {
        const ErrorCode code = GetLastErrorCode();
        // Another file whose name reads as the number never replaces anything: it
        // is left alone, and not met.
        if (code == kErrorAlreadyExists && !placeholder.rootPlaceholder) return;
        std::u16string why;
        if (code != kErrorAlreadyExists ||
            (!FinishMoveCutShort(restoring.run, placeholder, *into, leaf) &&
             !ReplaceTarget(restoring.run, placeholder.folder, placeholder.name, *into, leaf,
                            target.relativePath, why))) {
            KeepPlaceholder(restoring, placeholder, LastErrorOr(kErrorInvalidName), step() + why);
            return;
        }
    }
    // The entry is let go only once its placeholder's name is gone: a move the file
    // system reports done without doing it keeps both. A rename onto another name of the
    // same file is such a move where renames follow POSIX (Wine's): the move cut short is
    // finished by taking the placeholder's name away.
    if (!PlansOnly(restoring.run) &&
        EntryAttributesIn(placeholder.folder, placeholder.name) != kInvalidAttributes &&
        !FinishMoveCutShort(restoring.run, placeholder, *into, leaf)) {
        KeepPlaceholder(restoring, placeholder, kErrorAlreadyExists,
                        step() +
                            u": the move was reported done, but the placeholder still "
                            u"stands; its entry is kept");
        return;
    }
    restoring.memory.NotePlaceholderMet(placeholder.number);
    ++Run().FilesRestored;
    TellRestored(restoring.run, placeholder.path, target.path);
    if (!PlansOnly(restoring.run)) {
        restoring.batch.NoteFolder(placeholder.folder);
        if (into != &root.held) restoring.targets.NoteMovedInto();
    }
    SettleEntry(restoring, placeholder.key, target.path);
}

// The target's file is home: a regular file or a link stands there (links are
// parked as links), never a folder, reached from the root without passing a
// link. Its folder is flushed with the batch: the move that brought it home may
// not be on the disk yet.
bool TargetIsHome(const HeldFolder& root, const std::u16string& relativePath, RestoreBatch& batch) {
    std::u16string relativeFolder, leaf;
    SplitRelativePath(relativePath, relativeFolder, leaf);
    HeldFolder held;
    const HeldFolder* folder = &root;
    if (!relativeFolder.empty()) {
        if (!OpenFolderBelow(root, relativeFolder, false, held)) return false;
        folder = &held;
    }
    const uint32_t attributes = EntryAttributesIn(*folder, leaf);
    const bool home = IsRegularFileIn(*folder, leaf) ||
                      (attributes != kInvalidAttributes && (attributes & kAttrReparsePoint) != 0 &&
                       (attributes & kAttrDirectory) == 0);
    if (home) batch.NoteFolder(*folder);
    return home;
}

// Where the entry sends the placeholder, or false when the list may not send it
// there: the list is outside input, so an entry may only name a place inside the
// root folder, never a place the run itself uses, and never one another entry
// names too. A refused placeholder is kept, and the run says why.
bool TargetOfEntry(RestoringRun& restoring, const MetPlaceholder& placeholder,
                   const std::u16string& entry, Target& target) {
    const auto step = [&] { return DescribeStep(u"restoring", placeholder.path); };
    if (restoring.run.list.KeyRepeated(placeholder.key)) {
        KeepPlaceholder(restoring, placeholder, kErrorInvalidData,
                        step() + u": entry " + placeholder.key +
                            u" appears more than once in the name list");
        return false;
    }
    if (!IsPlainRelativePath(entry)) {
        KeepPlaceholder(restoring, placeholder, kErrorInvalidName,
                        step() + u" to " + QuotedName(FromListForm(entry)));
        return false;
    }
    FromListForm(entry, target.relativePath);
    target.path = restoring.run.root.fullForm + kPathSeparator + target.relativePath;
    if (IsRunOwnPlace(target.relativePath) || target.path == placeholder.path) {
        KeepPlaceholder(restoring, placeholder, kErrorInvalidName,
                        DescribeStep(u"restoring", placeholder.path, target.path));
        return false;
    }
    // Refused before any folder on its way is made: none is left behind.
    if (!PathHasExactNativeForm(target.relativePath)) {
        KeepPlaceholder(restoring, placeholder, kErrorInvalidName,
                        DescribeStep(u"restoring", placeholder.path, target.path) +
                            u": this system cannot write the name exactly");
        return false;
    }
    if (restoring.memory.TargetRepeated(target.relativePath)) {
        KeepPlaceholder(restoring, placeholder, kErrorAlreadyExists,
                        DescribeStep(u"restoring", placeholder.path, target.path) +
                            u": another entry names the same place");
        return false;
    }
    return true;
}

void RestorePlaceholder(RestoringRun& restoring, const MetPlaceholder& placeholder) {
    const std::u16string entry = restoring.run.list.Get(placeholder.key);
    if (entry.empty()) {
        // A parked file whose name the list does not give: it stays, and is named.
        if (placeholder.rootPlaceholder)
            KeepPlaceholder(restoring, placeholder, kErrorInvalidData,
                            u"keeping " + QuotedPath(placeholder.path) +
                                u": the name list holds no entry " + placeholder.key +
                                u" this program can read",
                            false);
        return;
    }
    // Another file whose name reads as the number (docs/~~~1.bak, ~~~001) is only
    // taken when the root holds no placeholder of that number, and never replaces
    // anything.
    if (!placeholder.rootPlaceholder &&
        EntryAttributesIn(restoring.run.root.held, u"~~~" + placeholder.key) != kInvalidAttributes)
        return;
    Target target;
    if (TargetOfEntry(restoring, placeholder, entry, target))
        RestoreToTarget(restoring, placeholder, target);
}

// Settles an entry whose placeholder the walk did not meet: one whose file is home
// already is noted by its number in home, one the run must keep is reported at once, so
// that what the run holds does not grow with the entries a damaged list keeps.
void SettleEntryNotMet(RestoringRun& restoring, const std::u16string& key,
                       const std::u16string& value, std::vector<int32_t>& home) {
    int32_t number;
    const bool numbered = ReadKeyNumber(key, number);
    if (numbered && restoring.memory.PlaceholderMet(number)) return;
    // A line that names no placeholder or no file is not the run's to drop.
    if (!numbered || value.empty() || !IsPlainRelativePath(value)) {
        ReportCode(kErrorInvalidData, u"keeping entry " + key + u" of the name list: " +
                                          (numbered ? u"its path is not a plain relative path"
                                                    : u"its key is no placeholder number"));
        return;
    }
    const HeldFolder& root = restoring.run.root.held;
    const std::u16string relativePath = FromListForm(value);
    if (EntryAttributesIn(root, u"~~~" + key) != kInvalidAttributes) {
        ReportCode(kErrorAlreadyExists, u"keeping entry " + key + u": ~~~" + key +
                                            u" stands in the root but is no file to restore");
        return;
    }
    // Its placeholder is gone: the file is home when a regular file stands at its
    // place (a run cut short after moving it), else lost.
    if (!restoring.run.list.KeyRepeated(key) && TargetIsHome(root, relativePath, restoring.batch))
        home.push_back(number);
    else
        ReportCode(kErrorFileNotFound, u"looking for ~~~" + key + u" to restore " +
                                           QuotedName(relativePath) + kStuckEntryReason + key);
}

} // namespace

const HeldFolder* TargetFolders::Open(const HeldFolder& root, const std::u16string& relativeFolder,
                                      bool makeMissing, RestoreBatch& batch) {
    if (relativeFolder.empty()) return &root;
    if (held_.IsOpen() && relativeFolder == heldPath_) return &held_;
    Forget(batch);
    // A folder made here stays made before a file moves into it.
    size_t createdFrom = std::u16string::npos;
    if (!OpenFolderBelow(root, relativeFolder, makeMissing, held_, &createdFrom) ||
        !FlushFoldersMadeBelow(root, relativeFolder, createdFrom)) {
        held_.Close();
        return nullptr;
    }
    heldPath_ = relativeFolder;
    return &held_;
}

void TargetFolders::ShareWith(RestoreBatch& batch) {
    if (movedInto_) batch.NoteFolder(held_);
    movedInto_ = false;
}

void TargetFolders::Forget(RestoreBatch& batch) {
    if (movedInto_) batch.KeepFolder(std::move(held_));
    movedInto_ = false;
    held_.Close();
}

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

bool StartRestoringRun(RestoringRun& restoring) {
    restoring.targets.Forget(restoring.batch);
    NameList& list = restoring.run.list;
    if (list.Read() == ListReading::Unreadable) {
        // Nothing is changed on a belief about a list that could not be read.
        ReportLastError(kErrorAccessDenied, u"reading the name list " + QuotedPath(list.Path()));
        return false;
    }
    ReportForeignListContent(list);
    if (!PlansOnly(restoring.run)) {
        list.RemoveCompactionLeftover();
        RemovePartialBackup(restoring.run.root);
    }
    FindRepeatedTargets(list, restoring.memory);
    return true;
}

void RestoreFile(RestoringRun& restoring, const HeldFolder& folder, const std::u16string& name,
                 const std::u16string& path, bool inRoot) {
    if (Run().TestMode) return;
    // Most files are no placeholder: told by their first three code units, in
    // place.
    if (name.compare(0, 3, u"~~~") != 0) return;
    int32_t number;
    if (!ReadPlaceholderNumber(name, number)) return;
    MetPlaceholder placeholder{folder, name, path, false, number, DecimalText(number)};
    const std::u16string& key = placeholder.key;
    placeholder.rootPlaceholder = inRoot && name.size() == 3 + key.size() &&
                                  name.compare(3, key.size(), key) == 0;
    // The root's placeholders go home in the order of their numbers, after the
    // listing: that is the order parking met them in, folder by folder, so one
    // target folder serves many files in a row.
    if (placeholder.rootPlaceholder && restoring.memory.NoteRootPlaceholder(number)) return;
    RestorePlaceholder(restoring, placeholder);
}

void RestoreRootPlaceholders(RestoringRun& restoring) {
    if (Run().TestMode) return;
    const RunRoot& root = restoring.run.root;
    std::u16string name, path;
    restoring.memory.VisitRootPlaceholders([&](int32_t number) {
        if (WalkInterrupted()) return false;
        const std::u16string key = DecimalText(number);
        name.assign(u"~~~").append(key);
        path = root.held.PathOf(name);
        RestorePlaceholder(restoring, MetPlaceholder{root.held, name, path, true, number, key});
        NoteProgress();
        return true;
    });
    WriteBatch(restoring);
}

void FinishRestoringRun(RestoringRun& restoring) {
    if (Run().TestMode) return;
    restoring.targets.Forget(restoring.batch);
    restoring.batch.Write(restoring.run);
    // Only a walk that saw every folder knows that a placeholder it did not meet
    // is gone, and even then the root is asked once more.
    if (restoring.memory.EveryFolderEnumerated()) {
        std::vector<int32_t> home;
        restoring.run.list.Visit([&](const std::u16string& key, const std::u16string& value) {
            SettleEntryNotMet(restoring, key, value, home);
        });
        for (const int32_t number : home) {
            const std::u16string key = DecimalText(number);
            SettleEntry(restoring, key,
                        restoring.run.root.held.PathOf(FromListForm(restoring.run.list.Get(key))));
        }
        restoring.batch.Write(restoring.run);
    }
    FinishRecordedFolders(restoring.run);
    DeleteRunFilesWhenListIsEmpty(restoring.run);
}

} // namespace fw
