#include "namelist/parking_mark.h"

#include <string>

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
    // Created new, so a mark that could not be written whole (a full disk) is the run's own
    // to take away again.
    if (CreateFileIn(root, kParkingMarkName, mark) && !WriteFileAt(mark, 0, kMarkText)) {
        mark.Close();
        DeleteEntryIn(root, kParkingMarkName);
    }
    SetLastErrorCode(saved);
}

namespace {

// Only the mark as the program writes it is the program's: its text, or the beginning of it
// that a run killed between making the file and writing it leaves (nothing at all, at the
// least). A file of that name with anything else in it, or a link, is somebody else's.
bool HoldsMarkText(const HeldFolder& root) {
    const std::string text = kMarkText;
    FileStamp stamp;
    if (!GetFileStampIn(root, kParkingMarkName, stamp) || stamp.size > text.size()) return false;
    OpenFile mark;
    std::string bytes;
    return OpenFileIn(root, kParkingMarkName, mark) && ReadWholeFile(mark, bytes) &&
           text.compare(0, bytes.size(), bytes) == 0;
}

} // namespace

bool ParkingMarkFound(const HeldFolder& root) {
    ErrorCode saved = GetLastErrorCode();
    bool found = HoldsMarkText(root);
    SetLastErrorCode(saved);
    return found;
}

void ClearParkingMark(const HeldFolder& root) {
    ErrorCode saved = GetLastErrorCode();
    if (HoldsMarkText(root)) DeleteEntryIn(root, kParkingMarkName);
    SetLastErrorCode(saved);
}

} // namespace fw
