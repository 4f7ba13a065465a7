#include "tree/folder_removal.h"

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
#include "tree/held_root.h"
#include "tree/park.h"
#include "tree/relative_path.h"

namespace fw {

namespace {

// The records noted so far in this run, each a UTF-16LE line ended by CR LF.
struct NotedFolders {
    OpenFile scratch;
    uint64_t size = 0;
    uint32_t count = 0;
    bool failureReported = false;
};

NotedFolders& Noted() {
    static NotedFolders noted;
    return noted;
}

// The first failure to note a folder is reported: the folders it leaves are
// empty ones the tool that follows will still see.
void ReportNotingFailure(const std::u16string& folder) {
    NotedFolders& noted = Noted();
    if (noted.failureReported) return;
    noted.failureReported = true;
    ReportLastError(kErrorInvalidName, DescribeStep(u"recording the removal of", folder));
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

bool NoteFolderForRemoval(const HeldFolder& parent, const std::u16string& name) {
    const RunState& run = Run();
    const std::u16string folder = parent.PathOf(name);
    const size_t rootLength = run.RootFolderFullForm.size();
    if (folder.size() <= rootLength + 1) return false;
    const std::u16string relativePath = folder.substr(rootLength + 1);
    // A folder the list cannot name exactly could never come back.
    if (!ListCanHoldPath(relativePath)) return false;
    NotedFolders& noted = Noted();
    FolderRecord record;
    record.number = noted.count + 1;
    record.path = ToListForm(relativePath);
    std::u16string line;
    HeldFolder held;
    if (!OpenSubfolder(parent, name, held) || !ReadHeldFolderForm(held, record.form) ||
        !FormatFolderRecord(record, line))
        return false;
    if (!noted.scratch.IsOpen()) {
        if (!CreateScratchFile(run.RootFolderFullForm, u"~FileList~.folders", noted.scratch)) {
            ReportNotingFailure(folder);
            return false;
        }
        noted.size = 0;
    }
    std::string bytes;
    EncodeProfileText(ProfileEncoding::Utf16Le, line + u"\r\n", bytes);
    if (!AppendFileAt(noted.scratch, noted.size, bytes)) {
        ReportNotingFailure(folder);
        return false;
    }
    noted.size += bytes.size();
    ++noted.count;
    return true;
}

void ForgetNotedFolders() {
    NotedFolders& noted = Noted();
    noted.scratch.Close(); // and gone
    noted.count = 0;
    noted.size = 0;
}

void RemoveNotedFolders() {
    NotedFolders& noted = Noted();
    if (noted.count == 0) return;
    std::string bytes;
    const bool read = ReadWholeFile(noted.scratch, bytes);
    const ErrorCode readError = GetLastErrorCode();
    const uint32_t count = noted.count;
    noted.scratch.Close(); // and gone
    noted.count = 0;
    noted.size = 0;
    RunState& run = Run();
    // A walk stopped by an interrupt leaves every folder: the next run restores the
    // files parked so far and finds the tree's folders as they were.
    if (run.Interrupted) return;
    if (!read) {
        SetLastErrorCode(readError);
        ReportLastError(kErrorInvalidName, u"reading the records of removed folders");
        return;
    }
    // No file made a list: the records make one.
    const bool createdHere = !NameListExists();
    if (!MakeNameListForParking()) return;
    if (!AppendFolderRecords(bytes, count)) {
        const ErrorCode error = GetLastErrorCode();
        if (createdHere) DeleteNameList();
        SetLastErrorCode(error);
        ReportLastError(kErrorInvalidName, u"recording removed folders in the name list");
        return;
    }
    ForEachRecordLine(bytes, [&](const std::u16string& line) {
        FolderRecord record;
        if (!ParseFolderRecord(line, record)) return;
        // A folder that is not empty (a subfolder stayed) stays with its record:
        // restoring finds it standing and drops the record. It is reached from the
        // root without passing a link, like every change the run makes.
        const std::u16string path = FromListForm(record.path);
        const size_t separator = path.find_last_of(kPathSeparator);
        HeldFolder parent;
        const bool removed = separator == std::u16string::npos
                                 ? RemoveSubfolderIn(HeldRoot(), path)
                                 : OpenFolderBelow(HeldRoot(), path.substr(0, separator), false,
                                                   parent) &&
                                       RemoveSubfolderIn(parent, path.substr(separator + 1));
        if (removed) {
            ++run.FoldersRemoved;
            return;
        }
        // A folder that is not empty holds what stayed, which is reported itself, or what
        // came meanwhile; one that is gone is no loss. Any other failure (a mount point, a
        // folder the run may not remove) keeps a folder the walk emptied, with its name, for
        // the tool that follows to meet: the run says so.
        const ErrorCode code = GetLastErrorCode();
        if (code == kErrorFolderNotEmpty || code == kErrorFileNotFound ||
            code == kErrorPathNotFound)
            return;
        ReportLastError(kErrorAccessDenied,
                        DescribeStep(u"removing the folder",
                                     run.RootFolderFullForm + kPathSeparator + path));
    });
}

} // namespace fw
