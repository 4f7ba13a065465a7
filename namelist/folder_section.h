// Folder records: the folders a parking run removed, in a section of the name
// list of their own ("[<program base name> folders]"), so that the program's
// section keeps exactly the lines it always had. One line a folder:
//
//   <number> <state> posix <mode> <owner> <group>[ <made>]=<relative path>
//   <number> <state> windows <attributes>[ <made>]=<relative path>
//
// The state is "removed" as parking writes it, and "created" once a restoring
// run is about to make the folder again and still has to give it its form. The
// mode is four octal digits, owner and group decimal ids, the attributes some of
// the letters RHSI (read-only, hidden, system, not content indexed) or "-". A
// "created" record names the folder the run made, once it is made, by its
// identity: "made:" and the volume, the id's high and low 64 bits in hex
// (made:803:0:1a2b). The form is only ever given to that folder. The path is
// written as a file entry's is (the list's separator, the same quoting), so
// every name reads back exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/folder_form.h"
#include "fs/sys.h"
#include "namelist/name_list.h"

namespace fw {

struct FolderRecord {
    uint32_t number = 0;
    bool created = false; // made by a restoring run; its form is still to be given
    bool bound = false;   // created, and the folder made is named by its identity
    FileIdentity made;    // that identity
    FolderForm form;
    std::u16string path; // relative, in the list's form
};

// "<program base name> folders".
const std::u16string& FolderSectionName();

// The record's line without its line end; false for what no line can hold or
// read back whole (an empty path, one over 259 code units, line ends, U+0000).
bool FormatFolderRecord(const FolderRecord& record, std::u16string& line);

// False for a line that is no record as FormatFolderRecord writes them.
bool ParseFolderRecord(const std::u16string& line, FolderRecord& record);

// A record line of the name list.
struct ListedFolderRecord {
    uint64_t offset = 0;
    std::u16string text;
    bool readable = false; // parsed into record
    FolderRecord record;
};

// Every record line of the name list, in file order. False when the list
// cannot be read; a missing list has none.
bool ReadFolderRecords(NameList& list, std::vector<ListedFolderRecord>& records);

// Changes the record's state to "created" in place and waits until the list is on the disk.
bool MarkFolderRecordCreated(NameList& list, ListedFolderRecord& listed);

// Binds created records to the folders the run made: their lines, with each folder's
// identity, go into the folder section in one write and onto the disk, and every other line
// of their numbers is blanked. False when that fails; the folders then get no form.
bool BindFolderRecords(NameList& list, const std::vector<FolderRecord>& bound);

// Removes every record line of these numbers, but for the last of each number when keepLast
// is set, and waits until the list is on the disk.
bool RemoveFolderRecordsNumbered(NameList& list, std::vector<uint32_t> numbers, bool keepLast);

// Removes the record's line.
bool RemoveFolderRecord(NameList& list, const ListedFolderRecord& listed);

// Records in the name list; 0 when it is missing or cannot be read.
size_t CountFolderRecords(NameList& list);

// Appends the folder section with these record lines (UTF-16LE, each ended by
// CR LF) to the name list, which must exist, and waits until it is on the disk.
// goesOn: the lines go on a section the call before appended, nothing written since.
bool AppendFolderRecords(NameList& list, const std::string& utf16LeLines, size_t count,
                         bool goesOn = false);

} // namespace fw
