#include "namelist/parking_mark.h"

#include "core/run_state.h"
#include "fs/attributes.h"
#include "fs/file_io.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

namespace {

// Whoever finds the file in a tree learns what it means.
const char kMarkText[] =
    "A parking run of this folder is under way, or was cut short before it had walked the\r\n"
    "whole tree. The next run puts back every file the name list ~FileList~.txt names;\r\n"
    "run the program once more after that to park the whole tree.\r\n";

} // namespace

std::u16string ParkingMarkPath() { return Run().RootFolder + kPathSeparator + u"~Parking~.txt"; }

void MarkParkingUnderWay() {
    ErrorCode saved = GetLastErrorCode();
    OpenFile mark;
    if (CreateFileExclusive(ParkingMarkPath(), mark)) WriteFileAt(mark, 0, kMarkText);
    SetLastErrorCode(saved);
}

bool ParkingMarkFound() {
    ErrorCode saved = GetLastErrorCode();
    bool found = GetAttributes(ParkingMarkPath()) != kInvalidAttributes;
    SetLastErrorCode(saved);
    return found;
}

void ClearParkingMark() {
    ErrorCode saved = GetLastErrorCode();
    if (ParkingMarkFound()) DeleteEntry(ParkingMarkPath());
    SetLastErrorCode(saved);
}

} // namespace fw
