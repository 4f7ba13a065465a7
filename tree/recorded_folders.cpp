#include "tree/recorded_folders.h"

#include <algorithm>
#include <vector>

#include "core/decimal_text.h"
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
#include "tree/folder_flush.h"
#include "tree/relative_path.h"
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

// A recorded folder is made under a name of the run's own in its parent ("~FileList~.made."
// and the record's number), its record is bound to the new folder's identity and on the disk,
// and only then does the folder take its name: a folder that has the name and the identity is
// one the run made, wherever a run was cut short. A folder a cut run left under the run's
// name is empty, or is the bound one.
std::u16string NameWhileMade(const FolderRecord& record) {
    return u"~FileList~.made." + DecimalText(record.number);
}

// The recorded folder's parent, held; missing folders above without a record of their own
// are made plainly, and stay made.
bool OpenParentOf(const HeldFolder& root, const std::u16string& parentPath, bool create,
                  HeldFolder& parent) {
    if (parentPath.empty()) return DuplicateHeldFolder(root, parent);
    size_t createdFrom = std::u16string::npos;
    return OpenFolderBelow(root, parentPath, create, parent, &createdFrom) &&
           FlushFoldersMadeBelow(root, parentPath, createdFrom);
}

// Makes the folder name in parent, where nothing had the name, and gives its identity.
bool MakeFreshFolder(const HeldFolder& parent, const std::u16string& name, FileIdentity& made) {
    HeldFolder folder;
    size_t createdFrom = std::u16string::npos;
    return OpenFolderBelow(parent, name, true, folder, &createdFrom) &&
           createdFrom != std::u16string::npos && HeldFolderIdentity(folder, made) &&
           made.IsKnown();
}

// Readies the folder under its name while made: one a cut run left bound to the record stays
// as it is (bound false); anything else the run left is taken away and a new folder made
// (bound true, with its identity). False, with the platform's error, when none is ready.
bool ReadyFolderWhileMade(const HeldFolder& parent, const FolderRecord& record, bool& fresh,
                          FileIdentity& made) {
    const std::u16string name = NameWhileMade(record);
    HeldFolder folder;
    FileIdentity standing;
    if (OpenSubfolder(parent, name, folder) && HeldFolderIdentity(folder, standing)) {
        fresh = false;
        if (record.bound && standing.SameAs(record.made)) return true;
        folder.Close();
        if (!RemoveSubfolderIn(parent, name)) return false; // not empty: not the run's
    }
    fresh = true;
    return MakeFreshFolder(parent, name, made);
}

// The missing recorded folders of one depth, on their way (MakeFoldersOfOneDepth).
struct FoldersBeingMade {
    const HeldFolder& root;
    NameList& list;
    const std::vector<ListedFolderRecord>& records;
    bool report;
};

// A recorded folder on its way: its index in the records, and whether it was made afresh
// under its name while made (and so still has to be bound).
struct FolderBeingMade {
    size_t index;
    bool fresh;
};

void ReportMaking(const FoldersBeingMade& work, size_t index) {
    if (work.report) ReportFolderStep(kErrorPathNotFound, u"making folder", work.records[index]);
}

void ReportBinding(const FoldersBeingMade& work) {
    if (work.report)
        ReportLastError(kErrorInvalidName, u"recording the folders made in the name list");
}

// The parent of the folders being made, held from one to the next: the records of one depth
// come sibling after sibling. With flushing on, a parent that folders were moved into is
// flushed once for all of them as the next folder's parent differs, and at the end.
class ParentsOfRecords {
public:
    ParentsOfRecords(const FoldersBeingMade& work, bool flushing)
        : work_(work), flushing_(flushing) {}
    ~ParentsOfRecords() { Leave(); }
    ParentsOfRecords(const ParentsOfRecords&) = delete;
    ParentsOfRecords& operator=(const ParentsOfRecords&) = delete;

    // The parent of the recorded folder at index, and the folder's name in it; null, with the
    // platform's error, when it cannot be held.
    const HeldFolder* Open(size_t index, bool create, std::u16string& name) {
        std::u16string parentPath;
        SplitRelativePath(RelativeFolderOf(work_.records[index]), parentPath, name);
        if (held_.IsOpen() && path_ == parentPath) return &held_;
        Leave();
        if (!OpenParentOf(work_.root, parentPath, create, held_)) return nullptr;
        path_ = std::move(parentPath);
        return &held_;
    }
    // The folder at index was moved into the parent last opened.
    void NoteMovedInto(size_t index) { moved_.push_back(index); }

private:
    void Leave() {
        if (flushing_ && held_.IsOpen() && !moved_.empty() && !FlushFolder(held_))
            for (size_t i : moved_) ReportMaking(work_, i);
        moved_.clear();
        held_.Close();
    }

    const FoldersBeingMade& work_;
    const bool flushing_;
    HeldFolder held_;
    std::u16string path_;
    std::vector<size_t> moved_;
};

// The record at index as a folder made for it binds it.
FolderRecord BoundRecord(const FoldersBeingMade& work, size_t index) {
    FolderRecord record = work.records[index].record;
    record.created = record.bound = true;
    return record;
}

// Readies each folder under its name while made and binds the fresh ones in one write of the
// list; a fresh one whose binding failed goes again. The folders ready to take their names.
std::vector<FolderBeingMade> ReadyAndBind(const FoldersBeingMade& work,
                                          const std::vector<size_t>& missing) {
    std::vector<FolderBeingMade> ready;
    std::vector<FolderRecord> toBind;
    std::u16string name;
    ParentsOfRecords parents(work, false);
    for (size_t i : missing) {
        FolderRecord record = BoundRecord(work, i);
        bool fresh = false;
        const HeldFolder* parent = parents.Open(i, true, name);
        if (parent == nullptr ||
            !ReadyFolderWhileMade(*parent, work.records[i].record, fresh, record.made)) {
            ReportMaking(work, i);
            continue;
        }
        ready.push_back({i, fresh});
        if (fresh) toBind.push_back(std::move(record));
    }
    if (BindFolderRecords(work.list, toBind)) return ready;
    ReportBinding(work);
    for (const FolderBeingMade& made : ready) {
        const HeldFolder* parent = made.fresh ? parents.Open(made.index, false, name) : nullptr;
        if (parent != nullptr)
            RemoveSubfolderIn(*parent, NameWhileMade(work.records[made.index].record));
    }
    return {};
}

// Moves each ready folder to its name, without replacing anything, and flushes the parents.
// Where no folder can be moved so (a file system without a rename that refuses to replace),
// the folders from the first that cannot be moved on: to be made in place.
std::vector<size_t> MoveToNames(const FoldersBeingMade& work,
                                const std::vector<FolderBeingMade>& ready) {
    std::vector<size_t> inPlace;
    std::u16string name;
    ParentsOfRecords parents(work, true);
    for (const FolderBeingMade& made : ready) {
        const std::u16string whileMade = NameWhileMade(work.records[made.index].record);
        const HeldFolder* parent = parents.Open(made.index, false, name);
        if (parent == nullptr) {
            ReportMaking(work, made.index);
        } else if (inPlace.empty() && MoveEntryBetween(*parent, whileMade, *parent, name)) {
            parents.NoteMovedInto(made.index);
        } else if (inPlace.empty() && GetLastErrorCode() == kErrorAlreadyExists) {
            RemoveSubfolderIn(*parent, whileMade); // something took the name meanwhile
            ReportMaking(work, made.index);
        } else {
            inPlace.push_back(made.index);
        }
    }
    return inPlace;
}

// Makes the folders at their names, which never replaces anything, and binds them once made:
// their names while made go first, so a run cut short before the binding leaves at most
// folders made in place that get no form.
void MakeInPlace(const FoldersBeingMade& work, const std::vector<size_t>& inPlace) {
    std::u16string name;
    ParentsOfRecords parents(work, false);
    for (size_t i : inPlace) {
        if (const HeldFolder* parent = parents.Open(i, false, name))
            RemoveSubfolderIn(*parent, NameWhileMade(work.records[i].record));
    }
    std::vector<FolderRecord> made;
    for (size_t i : inPlace) {
        FolderRecord record = BoundRecord(work, i);
        const HeldFolder* parent = parents.Open(i, false, name);
        if (parent != nullptr && MakeFreshFolder(*parent, name, record.made) &&
            FlushFolder(*parent))
            made.push_back(std::move(record));
        else
            ReportMaking(work, i);
    }
    if (!BindFolderRecords(work.list, made)) ReportBinding(work);
}

// Makes the missing recorded folders of one depth: each readied under its name while made,
// bound, and moved to its name (or made in place where folders cannot be moved safely).
void MakeFoldersOfOneDepth(const FoldersBeingMade& work, const std::vector<size_t>& missing) {
    const std::vector<size_t> inPlace = MoveToNames(work, ReadyAndBind(work, missing));
    if (!inPlace.empty()) MakeInPlace(work, inPlace);
}

// Makes every recorded folder that is missing, parents first, each bound to its record
// before it has its name. Each is reached from the root without passing a link. Failures are
// reported only when report is set.
void MakeMissingFolders(const HeldFolder& root, NameList& list,
                        const std::vector<ListedFolderRecord>& records, bool report) {
    const FoldersBeingMade work{root, list, records, report};
    std::vector<size_t> missing;
    size_t depth = 0;
    for (size_t i : ByDepth(records, false)) {
        const ListedFolderRecord& listed = records[i];
        if (!IsUsable(listed)) continue; // reported with the forms
        if (Depth(listed.record.path) != depth) {
            MakeFoldersOfOneDepth(work, missing);
            missing.clear();
            depth = Depth(listed.record.path);
        }
        HeldFolder folder;
        if (OpenFolderBelow(root, RelativeFolderOf(listed), false, folder)) continue; // stands
        const ErrorCode code = GetLastErrorCode();
        if (IsThroughLinkError(code)) {
            if (report) ReportFolderCode(kErrorInvalidName, u"making folder", listed);
            continue;
        }
        if (IsMissingError(code)) missing.push_back(i); // else a file in its place: reported with the forms
    }
    MakeFoldersOfOneDepth(work, missing);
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
    // Also what a file took the place of before the walk moved it home; the records are
    // read again, as making folders binds records anew.
    MakeMissingFolders(run.root.held, run.list, records, true);
    records.clear();
    if (!ReadFolderRecords(run.list, records)) return;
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
