// The name list (~FileList~.txt) and the update settings (~SP-Update~.txt) in
// the root folder. Both paths are formed from RootFolder, and the section from
// the program base name, at every call. The name list is opened once and held
// until CompactNameList or CloseNameList: the run holds the root folder's lock,
// so nothing else changes the list meanwhile, and what the run knows of it is
// trusted. No write goes through a link that stands at the list's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fw {

std::u16string NameListPath();
std::u16string UpdateSettingsPath();

// Starts a fresh name list: byte-order mark and the section header, nothing
// else. Whatever had the list's name is deleted first (a link as itself), and
// the list is created exclusively. A creation that fails leaves no file; false,
// and NameListExists then gives its error.
bool CreateNameList();

// Whether the list is there: true at once while it is held.
bool NameListExists();

// Adds (or replaces) number=relativePath in the program's section; false when
// not written, and then the list is as it was. An entry appended to a list this
// run created may wait in memory: it is written, with every entry appended
// after it, by the next FlushNameList (or any other operation on the list), and
// only a successful FlushNameList says it is in the file.
bool AddListEntry(int32_t number, const std::u16string& relativePath);

// The relative path stored under the key, cut to 259 code units; empty when
// there is none.
std::u16string GetListEntry(const std::u16string& key);

// Every entry of the program's section in file order, as GetListEntry would
// give it.
void VisitListEntries(
    const std::function<void(const std::u16string& key, const std::u16string& value)>& visit);

// Removes every line of the key; false when the file could not be changed.
bool RemoveListEntry(const std::u16string& key);

// The entries of the program's section; 0 when the list is missing or cannot
// be read.
size_t CountListEntries();

// True when the list is missing, or holds no line the run could not call empty: no entry
// of the program's section, no line of another section (the run's own other sections
// aside), no comment, and no undecodable end. A list that cannot be read is not empty.
bool ListIsEmpty();

// Opens and reads the list for a restoring run. Unreadable leaves the failure's code as the
// last error (a link, a pipe, no permission, held by another process).
enum class ListReading { Missing, Ready, Unreadable };
ListReading ReadNameList();

// What a read list holds that the run cannot take as its own entries.
struct ForeignListContent {
    size_t lines = 0;            // lines outside the program's section, and comments in it
    std::u16string otherSection; // the first other section holding such lines, as written
    bool sectionFound = false;   // the program's own section is there
    bool undecodableEnd = false; // half a UTF-16 code unit at the end
};
ForeignListContent FindForeignListContent();

// The section name the run's entries are written under: the program base name.
const std::u16string& ListSectionName();

// True when the key has more than one line in the program's section.
bool ListKeyRepeated(const std::u16string& key);

// Another section of the list that the run writes and reads itself; its lines are not
// foreign. Called before the list is first read.
void AddRunSection(const std::u16string& name);

// The "backup" key of section "update" in the update settings; empty when
// missing.
std::u16string ReadBackupSuffix();

// Waits until every entry written so far is on the disk (fdatasync; FlushFileBuffers); false,
// with the platform's error, when that fails.
bool FlushNameList();

// Writes the name list without the lines that removals blanked, if there are
// any, and lets it go. The driver calls it once before the run ends; false when
// the rewrite failed. The new list is written beside it, flushed to the disk,
// and put in its place in one step.
bool CompactNameList();

// Lets the list go: entries still waiting are written, the handle is closed,
// and the next operation reads the list anew.
void CloseNameList();

// Lets the list go and deletes it (a link at its name is deleted as itself);
// true when no list is left.
bool DeleteNameList();

// Deletes the temporary list that a compaction cut short leaves beside the
// list, when it is a regular file. Only a restoring run calls it, once at its
// start, after taking the root's lock: without a list there is no leftover.
void RemoveCompactionLeftover();

} // namespace fw
