#include "namelist/name_list.h"

#include <vector>

#include "core/decimal_text.h"
#include "core/run_state.h"
#include "core/same_text.h"
#include "fs/attributes.h"
#include "fs/file_ops.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "namelist/folder_section.h"
#include "namelist/held_list.h"
#include "namelist/profile_text.h"

namespace fw {

// The name list held for the run. A run adds, looks up and removes up to
// millions of entries; each costs the same however long the list is, and none
// asks the disk first.
namespace {
// The run's own sections besides the program's: their lines are not foreign.
std::vector<std::u16string>& RunSections() {
    static std::vector<std::u16string> sections{FoldProfileName(FolderSectionName())};
    return sections;
}
} // namespace

ListFile& HeldList() {
    // Told the run's sections once: the list keeps them from one file to the next.
    static ListFile& list = []() -> ListFile& {
        static ListFile held;
        held.SetKnownSections(RunSections());
        return held;
    }();
    return list;
}

namespace {

// A creation that failed, remembered so that NameListExists reports its error.
std::u16string g_failedCreation;
ErrorCode g_creationError = 0;

// The program's name, the list's section; fixed for the life of the process.
const std::u16string& SectionName() {
    static const std::u16string name = GetProgramBaseName();
    return name;
}

// The list's path for the root folder the run has now; formed again only when
// the root changes, not for each of a run's operations.
const std::u16string& CurrentListPath() {
    static std::u16string root;
    static std::u16string path;
    if (path.empty() || !SameText(root, Run().RootFolder)) {
        root = Run().RootFolder;
        path = NameListPath();
    }
    return path;
}

std::u16string SectionHeaderLine() { return u"[" + SectionName() + u"]\r\n"; }

ListFile::State UseList() { return HeldList().Use(CurrentListPath(), SectionName()); }

// Runs the operation on the list as it is now. A missing list needs nothing
// done (true); one that cannot be read is in no known state (false).
template <typename Operation>
bool OnCurrentList(Operation operation) {
    switch (UseList()) {
    case ListFile::State::Missing:
        return true;
    case ListFile::State::Unreadable:
        return false;
    case ListFile::State::Ready:
        break;
    }
    return operation(HeldList());
}

} // namespace

ListFile::State UseHeldList() { return UseList(); }

std::u16string NameListPath() { return Run().RootFolder + kPathSeparator + u"~FileList~.txt"; }

bool CreateNameList() {
    CloseNameList();
    const std::u16string path = NameListPath();
    // Whatever has the name goes first: an old list, read-only or not, or a link,
    // which is removed as itself; the new list is then created where nothing is.
    ForceDelete(path);
    if (HeldList().Create(path, SectionName(), SectionHeaderLine())) return true;
    g_failedCreation = path;
    g_creationError = GetLastErrorCode();
    return false;
}

bool NameListExists() {
    const std::u16string& path = CurrentListPath();
    if (!g_failedCreation.empty() && g_failedCreation == path) {
        SetLastErrorCode(g_creationError);
        return false;
    }
    // The limits depend on the path alone: asked once for the path, not once for
    // every file parked.
    static std::u16string withinLimits;
    if (!SameText(path, withinLimits)) {
        if (!WithinStatusQueryLimits(path)) return false;
        withinLimits = path;
    }
    return UseList() == ListFile::State::Ready;
}

bool AddListEntry(int32_t number, const std::u16string& relativePath) {
    const std::u16string key = DecimalText(number);
    switch (UseList()) {
    case ListFile::State::Unreadable:
        return false;
    case ListFile::State::Ready:
        return HeldList().Add(key, relativePath);
    case ListFile::State::Missing:
        break;
    }
    const std::u16string path = NameListPath();
    if (!HeldList().Create(path, SectionName(), SectionHeaderLine())) return false;
    if (HeldList().Add(key, relativePath)) return true;
    // Not even this entry: no list is left.
    const ErrorCode error = GetLastErrorCode();
    HeldList().Forget();
    ForceDelete(path);
    SetLastErrorCode(error);
    return false;
}

std::u16string GetListEntry(const std::u16string& key) {
    if (UseList() != ListFile::State::Ready) return std::u16string();
    return HeldList().Get(key);
}

void VisitListEntries(
    const std::function<void(const std::u16string& key, const std::u16string& value)>& visit) {
    if (UseList() == ListFile::State::Ready) HeldList().Visit(visit);
}

bool RemoveListEntry(const std::u16string& key) {
    return OnCurrentList([&](ListFile& list) { return list.Remove(key); });
}

size_t CountListEntries() {
    return UseList() == ListFile::State::Ready ? HeldList().EntryCount() : 0;
}

bool ListIsEmpty() {
    // A list that cannot be read is not known to be empty: the tidy-up would
    // delete entries. Folder records keep it too: the folders they name are
    // still to be made; and so does whatever of it the run cannot read as its own.
    return OnCurrentList([](ListFile& list) {
        return !list.HasEntries() && list.CountSectionEntries(FolderSectionName()) == 0 &&
               list.ForeignLines() == 0 && !list.EndsInHalfUnit();
    });
}

ListReading ReadNameList() {
    switch (UseList()) {
    case ListFile::State::Missing:
        return ListReading::Missing;
    case ListFile::State::Unreadable:
        return ListReading::Unreadable;
    case ListFile::State::Ready:
        break;
    }
    return ListReading::Ready;
}

ForeignListContent FindForeignListContent() {
    ForeignListContent found;
    if (UseList() != ListFile::State::Ready) return found;
    const ListFile& list = HeldList();
    found.lines = list.ForeignLines();
    found.otherSection = list.ForeignSection();
    found.sectionFound = list.SectionFound();
    found.undecodableEnd = list.EndsInHalfUnit();
    return found;
}

const std::u16string& ListSectionName() { return SectionName(); }

bool ListKeyRepeated(const std::u16string& key) {
    return UseList() == ListFile::State::Ready && HeldList().KeyRepeated(key);
}

void AddRunSection(const std::u16string& name) {
    RunSections().push_back(FoldProfileName(name));
    HeldList().SetKnownSections(RunSections());
}

bool FlushNameList() {
    return OnCurrentList([](ListFile& list) { return list.Flush(); });
}

bool CompactNameList() {
    return OnCurrentList([](ListFile& list) { return list.Compact(); });
}

void CloseNameList() {
    HeldList().Close();
    g_failedCreation.clear();
}

bool DeleteNameList() {
    CloseNameList();
    const std::u16string path = NameListPath();
    if (ForceDelete(path)) return true;
    const ErrorCode error = GetLastErrorCode();
    return error == kErrorFileNotFound || error == kErrorPathNotFound;
}

void RemoveCompactionLeftover() {
    // Only a regular file can be a compaction's leftover: a folder or a link of
    // that name is somebody else's.
    const std::u16string path = NameListPath() + u".new";
    const uint32_t attributes = GetAttributes(path);
    if (attributes == kInvalidAttributes || (attributes & (kAttrDirectory | kAttrReparsePoint)))
        return;
    ForceDelete(path);
}

} // namespace fw
