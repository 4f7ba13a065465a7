#include "namelist/name_list.h"

#include "app/decimal_text.h"
#include "app/run_state.h"
#include "fs/file_ops.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "fs/program_location.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_file.h"

namespace fw {

namespace {

// The name list as last read or written. A run adds, looks up and removes thousands of
// entries; keeping the parsed list makes each of them cost the same however long it is.
ProfileFile& CachedNameList() {
    static ProfileFile list;
    return list;
}

// Set by NameListExists when it found the list current; the next operation then skips its
// own query. Any operation clears it.
bool g_checkedJustNow = false;

ProfileFileState RefreshUnlessJustChecked(ProfileFile& list, const std::u16string& path) {
    if (g_checkedJustNow && list.path == path) {
        g_checkedJustNow = false;
        return ProfileFileState::Ready;
    }
    g_checkedJustNow = false;
    return RefreshProfileFile(list, path);
}

// Runs the operation on the list as it is now. A missing list needs nothing done (true); one
// that cannot be read is in no known state (false).
template <typename Operation>
bool OnCurrentList(Operation operation) {
    ProfileFile& list = CachedNameList();
    switch (RefreshUnlessJustChecked(list, NameListPath())) {
    case ProfileFileState::Missing:
        return true;
    case ProfileFileState::Unreadable:
        return false;
    case ProfileFileState::Ready:
        break;
    }
    return operation(list);
}

std::u16string SectionHeaderLine() { return u"[" + GetProgramBaseName() + u"]\r\n"; }

} // namespace

std::u16string NameListPath() { return Run().RootFolder + kPathSeparator + u"~FileList~.txt"; }

void CreateNameList() {
    g_checkedJustNow = false;
    const std::u16string path = NameListPath();
    ProfileFile& list = CachedNameList();
    ForgetProfileFile(list);
    ForceDelete(path);
    CreateProfileFile(list, path, Utf16LeFileBytes(SectionHeaderLine()));
}

bool NameListExists() {
    const std::u16string path = NameListPath();
    g_checkedJustNow = false;
    if (!WithinStatusQueryLimits(path)) return false;
    g_checkedJustNow = RefreshProfileFile(CachedNameList(), path) == ProfileFileState::Ready;
    return g_checkedJustNow;
}

bool AddListEntry(int32_t number, const std::u16string& relativePath) {
    const std::u16string path = NameListPath();
    const std::u16string key = DecimalText(number);
    ProfileFile& list = CachedNameList();
    switch (RefreshUnlessJustChecked(list, path)) {
    case ProfileFileState::Unreadable:
        return false;
    case ProfileFileState::Missing: {
        std::u16string entry;
        if (!FormatProfileEntry(key, relativePath, entry)) return false;
        const std::u16string text = SectionHeaderLine() + entry + u"\r\n";
        return CreateProfileFile(list, path, Utf16LeFileBytes(text));
    }
    case ProfileFileState::Ready:
        break;
    }
    return WriteProfileString(list, GetProgramBaseName(), key, relativePath);
}

std::u16string GetListEntry(const std::u16string& key) {
    ProfileFile& list = CachedNameList();
    if (RefreshUnlessJustChecked(list, NameListPath()) != ProfileFileState::Ready)
        return std::u16string();
    return GetProfileString(list.document, GetProgramBaseName(), key);
}

void VisitListEntries(
    const std::function<void(const std::u16string& key, const std::u16string& value)>& visit) {
    ProfileFile& list = CachedNameList();
    if (RefreshUnlessJustChecked(list, NameListPath()) != ProfileFileState::Ready) return;
    VisitProfileEntries(list.document, GetProgramBaseName(), visit);
}

bool RemoveListEntry(const std::u16string& key) {
    return OnCurrentList(
        [&](ProfileFile& list) { return RemoveProfileKey(list, GetProgramBaseName(), key); });
}

bool ListIsEmpty() {
    // A list that cannot be read is not known to be empty: the tidy-up would delete entries.
    return OnCurrentList([](ProfileFile& list) {
        const ProfileSection* section = FindProfileSection(list.document, GetProgramBaseName());
        return section == nullptr || section->entryCount == 0;
    });
}

bool CompactNameList() {
    return OnCurrentList([](ProfileFile& list) { return CompactProfileFile(list); });
}

} // namespace fw
