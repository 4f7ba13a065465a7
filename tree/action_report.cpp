/*
 * Says a run's actions as lines of text and lets a dry run reach the real run's decisions without
 * changing the tree. The Tell functions pass both verb forms to ActionReport::Tell, which picks
 * one. The functions that branch on PlansOnly act on the disk in a real run; in a dry run they
 * look at it and note the outcome in the report, and EntriesLeft and ListWouldStay later work from
 * those notes.
 */
#include "tree/action_report.h"

#include "core/decimal_text.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/run_state.h"
#include "core/visible_text.h"
#include "fs/attributes.h"
#include "fs/sys.h"
#include "namelist/name_list.h"

namespace fw {

void ActionReport::Tell(const char16_t* planned, const char16_t* done, const std::u16string& what) {
    if (!Lists()) return;
    // Asked for by its own switch, the listing is printed with -q too.
    PrintNote(std::u16string(PlansOnly() ? planned : done) + u" " + VisibleText(what) + u"\n");
}

void ActionReport::NoteReplaced(const std::u16string& shownPath) {
    if (namedReplaced_.size() < kMaxNamedReplaced) namedReplaced_.push_back(shownPath);
}

bool PlansOnly(const RunContext& run) { return run.report != nullptr && run.report->PlansOnly(); }

namespace {

// Whether the run says its actions: most runs do not, and compose no line.
bool Lists(const RunContext& run) { return run.report != nullptr && run.report->Lists(); }

} // namespace

void TellParked(const RunContext& run, const std::u16string& path,
                const std::u16string& placeholderName) {
    if (Lists(run))
        run.report->Tell(u"park", u"parked", PathForReport(path) + u" as " + placeholderName);
}

void TellFolderRemoved(const RunContext& run, const std::u16string& path) {
    if (Lists(run)) run.report->Tell(u"remove folder", u"removed folder", PathForReport(path));
}

void TellRestored(const RunContext& run, const std::u16string& placeholderPath,
                  const std::u16string& targetPath) {
    if (Lists(run))
        run.report->Tell(u"restore", u"restored",
                         PathForReport(placeholderPath) + u" to " + PathForReport(targetPath));
}

void TellReplaced(const RunContext& run, const std::u16string& relativePath) {
    // Asks only for a report, not for a listing: the summary needs the name even with
    // Listing::None, and Tell then drops the line itself.
    if (run.report == nullptr) return;
    const RunState& state = Run();
    std::u16string what = PathForReport(run.root.fullForm + kPathSeparator + relativePath);
    // Noted before the backup text is appended, so the summary gets the path alone.
    run.report->NoteReplaced(what);
    // The backup tree stands beside the root: root /w/docs, suffix old and a/b.txt give
    // /w/docs_old/a/b.txt.
    if (state.BackupEnabled)
        what += (run.report->PlansOnly() ? u" (backup to " : u" (backed up to ") +
                run.root.fullForm + u"_" + state.BackupSuffix + kPathSeparator + relativePath +
                u")";
    run.report->Tell(u"replace", u"replaced", what);
}

void TellKept(const RunContext& run, const std::u16string& placeholderPath, ErrorCode code,
              const std::u16string& why) {
    if (Lists(run))
        run.report->Tell(u"keep", u"kept",
                         PathForReport(placeholderPath) + u": " + why + u" (code " +
                             DecimalText(code) + u")");
}

void TellProgramCopied(const RunContext& run, const std::u16string& path) {
    if (Lists(run))
        run.report->Tell(u"copy the program to", u"copied the program to", PathForReport(path));
}

void TellRunFileDeleted(const RunContext& run, const std::u16string& name) {
    if (Lists(run)) run.report->Tell(u"delete", u"deleted", name);
}

bool PlanParking(const RunContext& run, const std::u16string& path, int32_t number) {
    ++Run().FilesParked;
    TellParked(run, path, u"~~~" + DecimalText(number));
    return true;
}

bool PlanFolderRemoval(const RunContext& run, const std::u16string& path) {
    // Needs a report: NoteFolderForRemoval comes here only once PlansOnly has held, which implies
    // one.
    run.report->plannedFolderRemovals.push_back(path);
    return true;
}

void TellPlannedFolderRemovals(const RunContext& run) {
    std::vector<std::u16string> noted;
    // Taking the notes out first empties the record on every way out, so an interrupted walk drops
    // them and a second call says nothing.
    noted.swap(run.report->plannedFolderRemovals);
    // The real run removes no folder after an interrupt.
    if (Run().Interrupted) return;
    for (const std::u16string& path : noted) {
        ++Run().FoldersRemoved;
        TellFolderRemoved(run, path);
    }
}

bool MoveHomeOrPlan(const RunContext& run, const HeldFolder& from, const std::u16string& name,
                    const HeldFolder* into, const std::u16string& leaf) {
    // A real run must pass a folder, since into is dereferenced here; null is allowed only in a
    // dry run.
    if (!PlansOnly(run)) return MoveEntryBetween(from, name, *into, leaf);
    if (into == nullptr) return true;
    // A move between two file systems fails before it meets what stands at the target.
    FileIdentity fromVolume, intoVolume;
    // When either identity cannot be read, the volumes are not compared and the check of the
    // target name decides.
    if (HeldFolderIdentity(from, fromVolume) && HeldFolderIdentity(*into, intoVolume) &&
        fromVolume.volume != intoVolume.volume) {
        SetLastErrorCode(kErrorNotSameDevice);
        return false;
    }
    if (EntryAttributesIn(*into, leaf) == kInvalidAttributes) return true;
    SetLastErrorCode(kErrorAlreadyExists);
    return false;
}

bool TargetFolderWouldBeMade(const RunContext& run) {
    // Call this straight after the failed open: another platform call in between could replace the
    // code it reads.
    const ErrorCode code = GetLastErrorCode();
    return PlansOnly(run) && (code == kErrorPathNotFound || code == kErrorFileNotFound);
}

bool RemoveSettledEntry(RunContext& run, const std::u16string& key) {
    if (!PlansOnly(run)) return run.list.Remove(key);
    // The list itself stays as it is, so EntriesLeft has to subtract this count.
    ++run.report->entriesSettled;
    return true;
}

size_t EntriesLeft(RunContext& run) {
    const size_t count = run.list.Count();
    if (!PlansOnly(run)) return count;
    const uint64_t settled = run.report->entriesSettled;
    // With 5 entries and 2 settled, 3 are left; the comparison keeps the unsigned subtraction from
    // wrapping below zero.
    return settled >= count ? 0 : count - static_cast<size_t>(settled);
}

bool ListWouldStay(RunContext& run) {
    if (!PlansOnly(run)) return run.list.Exists();
    if (run.listKeptByRoot) return true;
    if (!run.list.Exists()) return false;
    // Recorded folders are taken to come back as the real run would make them.
    const ForeignListContent foreign = run.list.FindForeignContent();
    // Any one of these keeps the list: an entry left, a foreign line or an undecodable end.
    return EntriesLeft(run) > 0 || foreign.lines > 0 || foreign.undecodableEnd;
}

} // namespace fw
