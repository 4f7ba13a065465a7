#include "tree/recorded_folders.h"

#include <algorithm>
#include <vector>

#include "core/error_report.h"
#include "core/run_state.h"
#include "fs/attributes.h"
#include "fs/folder_form.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "namelist/folder_section.h"
#include "namelist/name_list.h"
#include "tree/action_report.h"
#include "tree/relative_path.h"
#include "tree/restore_batch.h"
#include "tree/root_names.h"

namespace fw {

namespace {

size_t Depth(const std::u16string& listPath) {
    return static_cast<size_t>(std::count_if(listPath.begin(), listPath.end(), IsPathSeparator));
}

// The records in the order to visit them: by depth, shallow or deep first, and
// in file order within one depth.
std::vector<size_t> ByDepth(const std::vector<ListedFolderRecord>& records, bool deepestFirst) {
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const size_t da = Depth(records[a].record.path), db = Depth(records[b].record.path);
        return deepestFirst ? da > db : da < db;
    });
    return order;
}

// A record names a folder the way a file entry names a file: a plain relative path, never one
// of the run's own places in the root.
bool IsUsable(const ListedFolderRecord& listed) {
    return listed.readable && IsPlainRelativePath(listed.record.path) &&
           !IsRunOwnPlace(FromListForm(listed.record.path));
}

// The recorded folder's path below the root, in the walk's form.
std::u16string RelativeFolderOf(const ListedFolderRecord& listed) {
    return FromListForm(listed.record.path);
}

bool IsMissingError(ErrorCode code) {
    return code == kErrorPathNotFound || code == kErrorFileNotFound;
}

void ReportFolderStep(ErrorCode fallback, const std::u16string& verb,
                      const ListedFolderRecord& listed) {
    ReportLastError(fallback, verb + u" " +
                                  (listed.readable ? QuotedName(FromListForm(listed.record.path))
                                                   : u"folder record '" + listed.text + u"'"));
}

void ReportFolderCode(ErrorCode code, const std::u16string& verb,
                      const ListedFolderRecord& listed) {
    SetLastErrorCode(code);
    ReportFolderStep(code, verb, listed);
}

} // namespace

namespace {

// Makes every recorded folder that is missing, parents first, marking its
// record first, and then binds each record to the folder made. Each is reached
// from the root without passing a link. Failures are reported only when report
// is set.
void MakeMissingFolders(const HeldFolder& root, NameList& list,
                        std::vector<ListedFolderRecord>& records, bool report) {
    std::vector<FolderRecord> made;
    for (size_t i : ByDepth(records, false)) {
        ListedFolderRecord& listed = records[i];
        if (!IsUsable(listed)) continue; // reported with the forms
        const std::u16string relative = RelativeFolderOf(listed);
        HeldFolder folder;
        if (OpenFolderBelow(root, relative, false, folder)) continue; // stands: left as it is
        const ErrorCode code = GetLastErrorCode();
        if (IsThroughLinkError(code)) {
            if (report) ReportFolderCode(kErrorInvalidName, u"making folder", listed);
            continue;
        }
        if (!IsMissingError(code)) continue; // a file in its place: reported with the forms
        if (!MarkFolderRecordCreated(list, listed)) {
            if (report)
                ReportFolderStep(kErrorInvalidName, u"marking the record of folder", listed);
            continue;
        }
        // Made, it stays made before its record can go.
        size_t createdFrom = std::u16string::npos;
        if (!OpenFolderBelow(root, relative, true, folder, &createdFrom) ||
            !FlushFoldersMadeBelow(root, relative, createdFrom)) {
            if (report) ReportFolderStep(kErrorPathNotFound, u"making folder", listed);
            continue;
        }
        // Only a folder this call made is the run's: one that came meanwhile is not.
        FolderRecord record = listed.record;
        if (createdFrom != std::u16string::npos && HeldFolderIdentity(folder, record.made) &&
            record.made.IsKnown()) {
            record.bound = true;
            made.push_back(std::move(record));
        }
    }
    // What fails here leaves the folders made without a form.
    if (!BindFolderRecords(list, made) && report)
        ReportLastError(kErrorInvalidName, u"recording the folders made in the name list");
}

// A created record gives its form only to the folder the run made for it: a folder that
// stood before, or one that took its place, keeps the form it has. True when the form is
// given or none is due.
bool GiveRecordedForm(const HeldFolder& folder, const ListedFolderRecord& listed) {
    const FolderRecord& record = listed.record;
    if (!record.created) return true;
    FileIdentity standing;
    if (!record.bound || !HeldFolderIdentity(folder, standing) || !standing.SameAs(record.made)) {
        SetLastErrorCode(kErrorInvalidData);
        ReportError(kErrorInvalidData, u"restoring folder " + FromListForm(record.path),
                    u"it is no folder this program made; it keeps the form it has");
        return true;
    }
    // The form is on the disk before the record that holds it goes.
    if (ApplyHeldFolderForm(folder, record.form) && FlushFolder(folder)) return true;
    ReportFolderStep(kErrorAccessDenied, u"giving its recorded form to", listed);
    return false;
}

} // namespace

void MakeRecordedFolders(RunContext& run) {
    if (Run().TestMode || PlansOnly(run)) return;
    std::vector<ListedFolderRecord> records;
    // What fails here is tried again, and reported, at the end of the run; a file
    // that needs the folder reports its own failure.
    if (ReadFolderRecords(run.list, records) && !records.empty())
        MakeMissingFolders(run.root.held, run.list, records, false);
}

void FinishRecordedFolders(RunContext& run) {
    if (Run().TestMode || PlansOnly(run) || run.list.Count() != 0) return;
    std::vector<ListedFolderRecord> records;
    if (!ReadFolderRecords(run.list, records) || records.empty()) return;
    // Also what a file took the place of before the walk moved it home.
    MakeMissingFolders(run.root.held, run.list, records, true);
    for (size_t i : ByDepth(records, true)) {
        const ListedFolderRecord& listed = records[i];
        if (!IsUsable(listed)) {
            ReportFolderCode(kErrorInvalidName, u"restoring", listed);
            continue;
        }
        HeldFolder folder;
        if (!OpenFolderBelow(run.root.held, RelativeFolderOf(listed), false, folder)) {
            const ErrorCode code = GetLastErrorCode();
            if (IsMissingError(code)) continue; // reported as it was not made
            ReportFolderCode(IsThroughLinkError(code) ? kErrorInvalidName : kErrorAlreadyExists,
                             u"restoring folder", listed);
            continue;
        }
        if (!GiveRecordedForm(folder, listed)) continue;
        if (!RemoveFolderRecord(run.list, listed))
            ReportFolderStep(kErrorInvalidName, u"removing the record of folder", listed);
    }
}

} // namespace fw
