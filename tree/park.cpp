#include "tree/park.h"

#include "core/decimal_text.h"
#include "core/error_report.h"
#include "core/parking_mark.h"
#include "core/run_state.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tree/held_root.h"
#include "tree/relative_path.h"

namespace fw {

namespace {

// Why the name list cannot give the path back, for the user who must rename the file.
std::u16string WhyListCannotHold(const std::u16string& relativePath) {
    if (relativePath.size() > kMaxListValueLength)
        return u"the path is longer than the name list can hold (" +
               DecimalText(static_cast<int64_t>(kMaxListValueLength)) +
               u" characters); the file stays in place";
    if (relativePath.find_first_of(u"\r\n") != std::u16string::npos)
        return u"the name list cannot hold a name with a line end; the file stays in place";
    return u"the name list cannot hold a backslash in a name; the file stays in place";
}

} // namespace

bool HasNonAsciiChar(const std::u16string& text, size_t start) {
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] > 0x7F) {
            Run().LocalizedNameFound = 1;
            ++Run().LocalizedNamesSeen;
            return true;
        }
    }
    return false;
}

namespace {
// Whether this parking run tried to make the list, and whether that failed.
bool g_listTried = false;
bool g_listFailed = false;
} // namespace

void StartParkingRun() { g_listTried = g_listFailed = false; }

bool MakeNameListForParking() {
    if (g_listTried) return !g_listFailed;
    g_listTried = true;
    if (NameListExists()) return true;
    MarkParkingUnderWay();
    if (CreateNameList()) return true;
    g_listFailed = true;
    const ErrorCode code = GetLastErrorCode();
    ReportError(code, u"creating the name list " + PathForReport(NameListPath()));
    Run().ExitStatus = IsDiskFullError(code) ? code : 2;
    return false;
}

bool NameListFailed() { return g_listFailed; }

bool ParkFile(const HeldFolder& folder, const std::u16string& name, const std::u16string& path,
              int32_t& counter) {
    RunState& run = Run();
    // The part behind the root's full form is looked at in place: most files
    // stay where they are.
    const size_t rootLength = run.RootFolderFullForm.size();
    if (path.size() <= rootLength || !HasNonAsciiChar(path, rootLength)) return false;
    if (run.TestMode) return false;

    // Kept from file to file, as are the other texts built for each file parked.
    static std::u16string relativePath, listForm, placeholder, placeholderName;
    relativePath.assign(path, rootLength + 1, std::u16string::npos);
    if (!ListCanHoldPath(relativePath)) {
        // Parked under a name the list cannot give back, the file could never
        // return.
        SetLastErrorCode(kErrorInvalidName);
        ReportError(kErrorInvalidName, DescribeStep(u"parking", path),
                    WhyListCannotHold(relativePath));
        return false;
    }
    // No file moves without its record: once the list cannot be made, every
    // file stays.
    if (!MakeNameListForParking()) return false;
    int32_t number = ++counter;
    const std::u16string key = DecimalText(number);
    placeholderName.assign(u"~~~").append(key);
    placeholder.assign(run.RootFolderFullForm).append(1, kPathSeparator).append(placeholderName);

    // The entry is written before the move, so no parked file is ever without its
    // entry.
    ToListForm(relativePath, listForm);
    if (!AddListEntry(number, listForm)) {
        ReportLastError(kErrorInvalidName, u"adding " + PathForReport(path) +
                                               u" to the name list as " +
                                               PathForReport(placeholder));
        return false;
    }
    // A move never replaces a file, so an old placeholder only needs deleting
    // when the move meets one; asking first would cost a lookup for every file
    // parked.
    const HeldFolder& root = HeldRoot();
    bool moved = MoveEntryBetween(folder, name, root, placeholderName);
    ErrorCode code = GetLastErrorCode();
    if (!moved && code == kErrorAlreadyExists && DeleteEntryIn(root, placeholderName)) {
        moved = MoveEntryBetween(folder, name, root, placeholderName);
        code = GetLastErrorCode();
    }
    // A placeholder that could not be deleted (a folder) is reported as the move
    // met it.
    if (moved) ++run.FilesParked;
    if (!moved) {
        RemoveListEntry(key); // the number stays used
        SetLastErrorCode(code);
        ReportError(code, DescribeStep(u"moving", path, placeholder));
    }
    return moved;
}

} // namespace fw
