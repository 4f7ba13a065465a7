#include "tree/park.h"

#include "app/decimal_text.h"
#include "app/error_report.h"
#include "app/run_state.h"
#include "fs/file_ops.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tree/relative_path.h"

namespace fw {

namespace {

// Reports the last error of a failed step; a step that left none counts as an invalid name.
void ReportLastError() {
    ErrorCode code = GetLastErrorCode();
    ReportError(code != 0 ? code : kErrorInvalidName);
}

} // namespace

bool HasNonAsciiChar(const std::u16string& text) {
    for (char16_t c : text) {
        if (c > 0x7F) {
            Run().LocalizedNameFound = 1;
            return true;
        }
    }
    return false;
}

void ParkFile(const std::u16string& path, int32_t& counter) {
    RunState& run = Run();
    std::u16string part = RelativePartOf(path); // with its leading separator
    if (!HasNonAsciiChar(part)) return;
    if (run.TestMode) return;

    std::u16string relativePath = part.substr(1);
    if (!ListCanHoldPath(relativePath)) {
        // Parked under a name the list cannot give back, the file could never return.
        SetLastErrorCode(kErrorInvalidName);
        ReportError(kErrorInvalidName);
        return;
    }
    if (counter == 0) CreateNameList();
    if (!FileExists(NameListPath())) {
        run.ExitStatus = 2;
        return;
    }
    int32_t number = ++counter;
    std::u16string placeholder = run.RootFolder + kPathSeparator + u"~~~" + DecimalText(number);
    ForceDelete(placeholder);

    // The entry is written before the move, so no parked file is ever without its entry.
    if (!AddListEntry(number, ToListForm(relativePath))) {
        ReportLastError();
        return;
    }
    if (!MoveEntry(path, placeholder)) {
        ErrorCode code = GetLastErrorCode();
        RemoveListEntry(DecimalText(number)); // the number stays used
        SetLastErrorCode(code);
        ReportError(code);
    }
}

} // namespace fw
