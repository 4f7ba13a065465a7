#include "tree/folder_removal.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/error_report.h"
#include "core/run_state.h"
#include "fs/file_io.h"
#include "fs/folder_form.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/scratch_file.h"
#include "fs/sys.h"
#include "namelist/folder_section.h"
#include "namelist/name_list.h"
#include "namelist/profile_encoding.h"
#include "tree/action_report.h"
#include "tree/folder_flush.h"
#include "tree/park.h"
#include "tree/relative_path.h"
#include "tree/root_names.h"

namespace fw {

namespace {

// The first failure to note a folder is reported: the folders it leaves are
// empty ones the tool that follows will still see.
void ReportNotingFailure(NotedFolders& noted, const std::u16string& folder) {
    if (noted.failureReported) return;
    noted.failureReported = true;
    ReportLastError(kErrorInvalidName, DescribeStep(u"recording the removal of", folder));
}

// The scratch file is read a part at a time, so that memory stays the same however many
// folders go: a part holds whole record lines, and a line (a path of at most 32,767 units and
// its form) always fits.
constexpr size_t kRecordPartBytes = size_t{1} << 18;

bool IsLineEndAt(const std::string& bytes, size_t end) {
    return bytes[end - 2] == '\n' && bytes[end - 1] == 0;
}

// The record lines noted, part by part in the order they were noted, each part with the count
// of its lines, until visit returns false. False when a part cannot be read.
template <typename Visit>
bool ForEachRecordPart(NotedFolders& noted, Visit visit) {
    std::string bytes;
    for (uint64_t offset = 0; offset < noted.size; offset += bytes.size()) {
        const uint64_t left = noted.size - offset;
        if (!ReadFileAt(noted.scratch, offset,
                        static_cast<size_t>(std::min<uint64_t>(left, kRecordPartBytes)), bytes))
            return false;
        size_t end = bytes.size() & ~size_t{1};
        while (end >= 2 && !IsLineEndAt(bytes, end)) end -= 2;
        if (end == 0) {
            SetLastErrorCode(kErrorInvalidData);
            return false;
        }
        bytes.resize(end);
        uint32_t lines = 0;
        for (size_t i = 2; i <= end; i += 2) lines += IsLineEndAt(bytes, i) ? 1 : 0;
        if (!visit(bytes, lines)) return true;
    }
    return true;
}

// The record lines of the scratch file's bytes, one at a time.
template <typename Visit>
void ForEachRecordLine(const std::string& bytes, Visit visit) {
    std::u16string line;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == u'\n') {
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            visit(line);
            line.clear();
        } else {
            line += c;
        }
    }
}

} // namespace

bool NoteFolderForRemoval(ParkingRun& park, const HeldFolder& parent, const std::u16string& name) {
    const std::u16string& root = park.run.root.fullForm;
    const std::u16string folder = parent.PathOf(name);
    const size_t rootLength = root.size();
    if (folder.size() <= rootLength + 1) return false;
    const std::u16string relativePath = folder.substr(rootLength + 1);
    // A folder the list cannot name exactly could never come back, nor one restoring refuses
    // to make: a name of the run's own in the root.
    if (!ListCanHoldPath(relativePath) || IsRunOwnPlace(relativePath)) return false;
    NotedFolders& noted = park.noted;
    FolderRecord record;
    record.number = noted.count + 1;
    record.path = ToListForm(relativePath);
    std::u16string line;
    HeldFolder held;
    if (!OpenSubfolder(parent, name, held) || !ReadHeldFolderForm(held, record.form) ||
        !FormatFolderRecord(record, line))
        return false;
    if (PlansOnly(park.run)) return PlanFolderRemoval(park.run, folder);
    if (!noted.scratch.IsOpen()) {
        if (!CreateScratchFileIn(park.run.root.held, u"~FileList~.folders", noted.scratch)) {
            ReportNotingFailure(noted, folder);
            return false;
        }
        noted.size = 0;
    }
    std::string bytes;
    EncodeProfileText(ProfileEncoding::Utf16Le, line + u"\r\n", bytes);
    if (!AppendFileAt(noted.scratch, noted.size, bytes)) {
        ReportNotingFailure(noted, folder);
        return false;
    }
    noted.size += bytes.size();
    ++noted.count;
    return true;
}

void ForgetNotedFolders(NotedFolders& noted) {
    noted.scratch.Close(); // and gone
    noted.count = 0;
    noted.size = 0;
}

namespace {

// Removes the recorded folder, reached from the root without passing a link, like
// every change the run makes. False when the folder stays (a file or subfolder in it
// stayed, or it could not be removed): its record then goes.
bool RemoveNotedFolder(const RunContext& run, const FolderRecord& record) {
    const RunRoot& root = run.root;
    const std::u16string path = FromListForm(record.path);
    const size_t separator = path.find_last_of(kPathSeparator);
    HeldFolder parent;
    const bool removed = separator == std::u16string::npos
                             ? RemoveSubfolderIn(root.held, path)
                             : OpenFolderBelow(root.held, path.substr(0, separator), false,
                                               parent) &&
                                   RemoveSubfolderIn(parent, path.substr(separator + 1));
    if (removed) {
        ++Run().FoldersRemoved;
        TellFolderRemoved(run, root.fullForm + kPathSeparator + path);
        return true;
    }
    // A folder that is not empty holds what stayed, which is reported itself, or what
    // came meanwhile; one that is gone is no loss. Any other failure (a mount point, a
    // folder the run may not remove) keeps a folder the walk emptied, with its name, for
    // the tool that follows to meet: the run says so.
    const ErrorCode code = GetLastErrorCode();
    if (code == kErrorFileNotFound || code == kErrorPathNotFound) return true;
    if (code != kErrorFolderNotEmpty)
        ReportLastError(kErrorAccessDenied, DescribeStep(u"removing the folder",
                                                         root.fullForm + kPathSeparator + path));
    return false;
}

// Puts the records into the name list's folder section and on the disk, making
// the list when no file made one; false, reported, when they are not there.
bool RecordNotedFolders(ParkingRun& park) {
    const bool createdHere = !park.run.list.Exists();
    if (!MakeNameListForParking(park)) return false;
    uint32_t appended = 0;
    bool written = true;
    const bool read = ForEachRecordPart(park.noted, [&](const std::string& bytes, uint32_t lines) {
        written = AppendFolderRecords(park.run.list, bytes, lines, appended != 0);
        if (written) appended += lines;
        return written;
    });
    if (read && written) return true;
    const ErrorCode error = GetLastErrorCode();
    if (createdHere) {
        park.run.list.Delete();
    } else if (appended != 0) {
        // Every folder stays: the records that made it into the list go again.
        std::vector<uint32_t> numbers(appended);
        for (uint32_t i = 0; i < appended; ++i) numbers[i] = i + 1;
        RemoveFolderRecordsNumbered(park.run.list, std::move(numbers), false);
    }
    SetLastErrorCode(error);
    ReportLastError(kErrorInvalidName, read ? u"recording removed folders in the name list"
                                            : u"reading the records of removed folders");
    return false;
}

} // namespace

void RemoveNotedFolders(ParkingRun& park) {
    if (PlansOnly(park.run)) return TellPlannedFolderRemovals(park.run);
    NotedFolders& noted = park.noted;
    if (noted.count == 0) return;
    // A walk stopped by an interrupt leaves every folder: the next run restores the
    // files parked so far and finds the tree's folders as they were.
    if (Run().Interrupted || !RecordNotedFolders(park)) {
        ForgetNotedFolders(noted);
        return;
    }
    std::vector<uint32_t> standing;
    const bool read = ForEachRecordPart(noted, [&](const std::string& bytes, uint32_t) {
        ForEachRecordLine(bytes, [&](const std::u16string& line) {
            FolderRecord record;
            if (ParseFolderRecord(line, record) && !RemoveNotedFolder(park.run, record))
                standing.push_back(record.number);
        });
        return true;
    });
    if (!read) ReportLastError(kErrorInvalidName, u"reading the records of removed folders");
    ForgetNotedFolders(noted);
    // A record says its folder was removed: one that stands has none.
    if (!RemoveFolderRecordsNumbered(park.run.list, std::move(standing), false))
        ReportLastError(kErrorInvalidName, u"removing the records of folders that stay");
}

} // namespace fw
