#include "namelist/name_list.h"

#include <vector>

#include "core/decimal_text.h"
#include "fs/attributes.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "namelist/folder_section.h"
#include "namelist/profile_text.h"

namespace fw {

namespace {

// The program's name, the list's section; fixed for the life of the process.
const std::u16string& SectionName() {
    static const std::u16string name = GetProgramBaseName();
    return name;
}

std::u16string SectionHeaderLine() { return u"[" + SectionName() + u"]\r\n"; }

} // namespace

const std::u16string& ListSectionName() { return SectionName(); }

const char16_t kNameListName[] = u"~FileList~.txt";

// A run adds, looks up and removes up to millions of entries; each costs the same
// however long the list is, and none asks the disk first.
NameList::NameList(const HeldFolder& root) : root_(root) {
    // The run's own sections besides the program's: their lines are not foreign.
    file_.SetKnownSections({FoldProfileName(FolderSectionName())});
}

ListFile::State NameList::Use() { return file_.Use(root_, kNameListName, SectionName()); }

bool NameList::NameTaken() { return FileExistsIn(root_, kNameListName); }

bool NameList::Create() {
    Close();
    // Whatever has the name goes first: an old list, read-only or not, or a link,
    // which is removed as itself; the new list is then created where nothing is.
    DeleteEntryIn(root_, kNameListName);
    if (file_.Create(root_, kNameListName, SectionName(), SectionHeaderLine())) return true;
    creationFailed_ = true;
    creationError_ = GetLastErrorCode();
    return false;
}

bool NameList::Exists() {
    if (creationFailed_) {
        SetLastErrorCode(creationError_);
        return false;
    }
    // The limits depend on the path alone: asked once, not once for every file
    // parked.
    if (!withinLimits_) {
        if (!WithinStatusQueryLimits(Path())) return false;
        withinLimits_ = true;
    }
    return Use() == ListFile::State::Ready;
}

bool NameList::Add(int32_t number, const std::u16string& relativePath) {
    const std::u16string key = DecimalText(number);
    switch (Use()) {
    case ListFile::State::Unreadable:
        return false;
    case ListFile::State::Ready:
        return file_.Add(key, relativePath);
    case ListFile::State::Missing:
        break;
    }
    if (!file_.Create(root_, kNameListName, SectionName(), SectionHeaderLine())) return false;
    if (file_.Add(key, relativePath)) return true;
    // Not even this entry: no list is left.
    const ErrorCode error = GetLastErrorCode();
    file_.Forget();
    DeleteEntryIn(root_, kNameListName);
    SetLastErrorCode(error);
    return false;
}

std::u16string NameList::Get(const std::u16string& key) {
    if (Use() != ListFile::State::Ready) return std::u16string();
    return file_.Get(key);
}

void NameList::Visit(
    const std::function<void(const std::u16string& key, const std::u16string& value)>& visit) {
    if (Use() == ListFile::State::Ready) file_.Visit(visit);
}

bool NameList::Remove(const std::u16string& key) {
    return OnCurrentList([&](ListFile& list) { return list.Remove(key); });
}

size_t NameList::Count() { return Use() == ListFile::State::Ready ? file_.EntryCount() : 0; }

bool NameList::IsEmpty() {
    // A list that cannot be read is not known to be empty: the tidy-up would
    // delete entries. Folder records keep it too: the folders they name are
    // still to be made; and so does whatever of it the run cannot read as its own.
    return OnCurrentList([](ListFile& list) {
        return !list.HasEntries() && list.CountSectionEntries(FolderSectionName()) == 0 &&
               list.ForeignLines() == 0 && !list.EndsInHalfUnit() && !list.EndsInCutLine();
    });
}

ListReading NameList::Read() {
    switch (Use()) {
    case ListFile::State::Missing:
        return ListReading::Missing;
    case ListFile::State::Unreadable:
        return ListReading::Unreadable;
    case ListFile::State::Ready:
        break;
    }
    return ListReading::Ready;
}

ForeignListContent NameList::FindForeignContent() {
    ForeignListContent found;
    if (Use() != ListFile::State::Ready) return found;
    found.lines = file_.ForeignLines();
    found.otherSection = file_.ForeignSection();
    found.sectionFound = file_.SectionFound();
    found.undecodableEnd = file_.EndsInHalfUnit();
    found.cutLastLine = file_.EndsInCutLine();
    found.cutLine = file_.CutLineText();
    return found;
}

bool NameList::KeyRepeated(const std::u16string& key) {
    return Use() == ListFile::State::Ready && file_.KeyRepeated(key);
}

bool NameList::RemoveTogether(const std::vector<std::u16string>& keys) {
    return OnCurrentList(
        [&](ListFile& list) { return list.RemoveTogether(keys) && list.Flush(); });
}

bool NameList::Flush() {
    return OnCurrentList([](ListFile& list) { return list.Flush(); });
}

bool NameList::Compact() {
    return OnCurrentList([](ListFile& list) { return list.Compact(); });
}

void NameList::Close() {
    file_.Close();
    creationFailed_ = false;
}

bool NameList::Delete() {
    Close();
    if (DeleteEntryIn(root_, kNameListName)) return true;
    const ErrorCode error = GetLastErrorCode();
    return error == kErrorFileNotFound || error == kErrorPathNotFound;
}

void NameList::RemoveCompactionLeftover() {
    // Only a regular file can be a compaction's leftover: a folder or a link of
    // that name is somebody else's.
    const std::u16string name = std::u16string(kNameListName) + u".new";
    const uint32_t attributes = EntryAttributesIn(root_, name);
    if (attributes == kInvalidAttributes || (attributes & (kAttrDirectory | kAttrReparsePoint)))
        return;
    DeleteEntryIn(root_, name);
}

} // namespace fw
