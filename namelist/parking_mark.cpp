#include "namelist/parking_mark.h"

#include "fs/attributes.h"
#include "fs/file_io.h"
#include "fs/platform.h"

namespace fw {

namespace {

// Whoever finds the file in a tree learns what it means.
const char kMarkText[] =
    "A parking run of this folder is under way, or was cut short before it had walked the\r\n"
    "whole tree. The next run puts back every file the name list ~FileList~.txt names;\r\n"
    "run the program once more after that to park the whole tree.\r\n";

} // namespace

const char16_t kParkingMarkName[] = u"~Parking~.txt";

void MarkParkingUnderWay(const HeldFolder& root) {
    ErrorCode saved = GetLastErrorCode();
    OpenFile mark;
    if (CreateFileIn(root, kParkingMarkName, mark)) WriteFileAt(mark, 0, kMarkText);
    SetLastErrorCode(saved);
}

bool ParkingMarkFound(const HeldFolder& root) {
    ErrorCode saved = GetLastErrorCode();
    bool found = EntryAttributesIn(root, kParkingMarkName) != kInvalidAttributes;
    SetLastErrorCode(saved);
    return found;
}

void ClearParkingMark(const HeldFolder& root) {
    ErrorCode saved = GetLastErrorCode();
    if (ParkingMarkFound(root)) DeleteEntryIn(root, kParkingMarkName);
    SetLastErrorCode(saved);
}

} // namespace fw
