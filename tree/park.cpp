#include "tree/park.h"

#include <utility>

#include "core/decimal_text.h"
#include "core/error_report.h"
#include "core/exit_status.h"
#include "core/output.h"
#include "core/run_state.h"
#include "core/visible_text.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "namelist/parking_mark.h"
#include "tree/action_report.h"
#include "tree/relative_path.h"
#include "tree/root_names.h"

namespace fw {

namespace {

// A batch is moved when it reaches either limit, and at the end of the walk,
// also of one an interrupt cut short (moving a batch takes a moment). Every
// batch costs a flush, and most folders hold a few files to park: the folders'
// limit lets a batch fill up where the process may hold the handles.
constexpr size_t kMaxQueuedFiles = 1024;
constexpr size_t kWantedQueuedFolders = 256;

bool QueueMove(ParkingRun& park, const HeldFolder& folder, const std::u16string& name,
               const std::u16string& path, int32_t number) {
    ParkBatch& batch = park.batch;
    if (batch.lastFolder != &folder || batch.folders.back().Path() != folder.Path()) {
        if (batch.folders.size() >= batch.maxFolders) FlushParkedFiles(park);
        HeldFolder copy;
        if (!DuplicateHeldFolder(folder, copy)) {
            // The file stays where it is; its number stays used.
            const ErrorCode code = GetLastErrorCode();
            park.run.list.Remove(DecimalText(number));
            SetLastErrorCode(code);
            ReportError(code, DescribeStep(u"parking", path));
            return false;
        }
        batch.folders.push_back(std::move(copy));
        batch.lastFolder = &folder;
    }
    batch.files.push_back({batch.folders.size() - 1, name, path, number});
    if (batch.files.size() == kMaxQueuedFiles) FlushParkedFiles(park);
    return true;
}

} // namespace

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

// Why a file parked from the relative path could never come back, or nothing when it can: the
// list must give the path back exactly, and restoring must take the path it gives.
std::u16string WhyCannotComeBack(const std::u16string& relativePath) {
    if (!ListCanHoldPath(relativePath)) return WhyListCannotHold(relativePath);
    if (!IsPlainRelativePath(relativePath))
        return u"a part of the path names a device, holds a colon or is made only of dots "
               u"and spaces, and no restoring run may make such a name; the file stays in place";
    return std::u16string();
}

// What stands in the root under a placeholder's name is no file of this run: it stays, and
// the run's placeholders take the numbers it leaves free. Should the root not be listed
// whole, a move still never replaces what has its placeholder's name.
void NoteStrayPlaceholders(ParkingRun& park) {
    RootPlaceholders found;
    if (!FindRootPlaceholders(park.run.root.held, found)) return;
    park.takenNumbers = std::move(found.numbers);
    if (found.exactCount == 0) return;
    const std::u16string more =
        found.exactCount == 1
            ? std::u16string()
            : u" and " + DecimalText(static_cast<int64_t>(found.exactCount - 1)) + u" more";
    PrintInfo(u"Fernwick: The root folder holds " + VisibleText(found.firstExact) + more +
              u" under a placeholder's name; " + (found.exactCount == 1 ? u"it stays" : u"they stay") +
              u", and this run's placeholders take other numbers.\n");
}

// The next number no name in the root reads as; 0 when none is left.
int32_t NextPlaceholderNumber(ParkingRun& park) {
    const int32_t number = NextFreeNumber(park.takenNumbers, park.counter);
    if (number != 0) park.counter = number;
    return number;
}

} // namespace

bool HasNonAsciiChar(const std::u16string& text, size_t start) {
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] > 0x7F) return true;
    return false;
}

ParkingRun::ParkingRun(RunContext& context) : run(context) {
    batch.maxFolders = SpareFolderHandles(kWantedQueuedFolders);
}

bool MakeNameListForParking(ParkingRun& park) {
    if (park.listTried) return !park.listFailed;
    park.listTried = true;
    NoteStrayPlaceholders(park);
    if (PlansOnly(park.run)) return true;
    if (park.run.list.Exists()) return true;
    MarkParkingUnderWay(park.run.root.held);
    if (park.run.list.Create()) return true;
    park.listFailed = true;
    const ErrorCode code = GetLastErrorCode();
    ReportError(code, u"creating the name list " + QuotedPath(park.run.list.Path()));
    Run().ExitStatus = IsDiskFullError(code) ? code : kStatusNoFolder;
    return false;
}

bool ParkFile(ParkingRun& park, const HeldFolder& folder, const std::u16string& name,
              const std::u16string& path) {
    RunState& run = Run();
    const std::u16string& root = park.run.root.fullForm;
    // The part behind the root's full form is looked at in place: most files
    // stay where they are.
    const size_t rootLength = root.size();
    if (path.size() <= rootLength || !HasNonAsciiChar(path, rootLength)) return false;
    run.LocalizedNameFound = 1;
    ++run.LocalizedNamesSeen;
    if (run.TestMode) return false;

    const std::u16string relativePath(path, rootLength + 1);
    const std::u16string whyNot = WhyCannotComeBack(relativePath);
    if (!whyNot.empty()) {
        SetLastErrorCode(kErrorInvalidName);
        ReportError(kErrorInvalidName, DescribeStep(u"parking", path), whyNot);
        return false;
    }
    // No file moves without its record: once the list cannot be made, every
    // file stays.
    if (!MakeNameListForParking(park)) return false;
    const int32_t number = NextPlaceholderNumber(park);
    if (number == 0) {
        SetLastErrorCode(kErrorInvalidName);
        ReportError(kErrorInvalidName, DescribeStep(u"parking", path),
                    u"no placeholder number is left; the file stays in place");
        return false;
    }
    if (PlansOnly(park.run)) return PlanParking(park.run, path, number);

    // The entry is written now; the move waits until a flush has put the entry on
    // the disk, so that a power cut can never keep a move and lose its entry.
    std::u16string listForm;
    ToListForm(relativePath, listForm);
    if (!park.run.list.Add(number, listForm)) {
        ReportLastError(kErrorInvalidName,
                        u"adding " + QuotedPath(path) + u" to the name list as " +
                            QuotedPath(root + kPathSeparator + u"~~~" + DecimalText(number)));
        return false;
    }
    return QueueMove(park, folder, name, path, number);
}

namespace {

// Moves one file of a flushed batch into its placeholder, or takes its entry out
// again and reports why it stays (flushed: whether the batch's entries reached the
// disk; flushError: the flush's code when they did not).
void ParkQueuedFile(ParkingRun& park, const QueuedMove& file, bool flushed, ErrorCode flushError,
                    std::u16string& placeholderName) {
    const HeldFolder& root = park.run.root.held;
    const std::u16string key = DecimalText(file.number);
    bool moved = false;
    ErrorCode code = flushError;
    if (flushed) {
        placeholderName.assign(u"~~~").append(key);
        const HeldFolder& folder = park.batch.folders[file.folder];
        // A move never replaces what has the placeholder's name: the numbers taken
        // in the root were left out, so only what came since meets the move.
        moved = MoveEntryBetween(folder, file.name, root, placeholderName);
        code = GetLastErrorCode();
    }
    if (moved) {
        ++Run().FilesParked;
        TellParked(park.run, file.path, placeholderName);
        return;
    }
    // The number stays used.
    park.run.list.Remove(key);
    const std::u16string placeholder = park.run.root.fullForm + kPathSeparator + u"~~~" + key;
    SetLastErrorCode(code);
    if (flushed && code == kErrorAlreadyExists)
        ReportError(code, DescribeStep(u"moving", file.path, placeholder),
                    u"the root folder holds that name already; the file stays in place");
    else if (flushed)
        ReportError(code, DescribeStep(u"moving", file.path, placeholder));
    else
        ReportError(code, u"adding " + QuotedPath(file.path) + u" to the name list as " +
                              QuotedPath(placeholder));
}

} // namespace

void FlushParkedFiles(ParkingRun& park) {
    ParkBatch& batch = park.batch;
    if (batch.files.empty()) return;
    // One write and one flush cover the entries of the whole batch; without them no
    // file moves, and each file of the batch is named as one whose entry could not be
    // added.
    const bool flushed = park.run.list.Flush();
    const ErrorCode flushError = GetLastErrorCode();
    std::u16string placeholderName;
    for (const QueuedMove& file : batch.files)
        ParkQueuedFile(park, file, flushed, flushError, placeholderName);
    batch.files.clear();
    batch.folders.clear();
    batch.lastFolder = nullptr;
}

} // namespace fw
