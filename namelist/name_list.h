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
// not written, and then the list is as it was.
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

// True when the program's section holds no entries, or the section or the file
// is missing.
bool ListIsEmpty();

// The "backup" key of section "update" in the update settings; empty when
// missing.
std::u16string ReadBackupSuffix();

// Writes the name list without the lines that removals blanked, if there are
// any, and lets it go. The driver calls it once before the run ends; false when
// the rewrite failed. The new list is written beside it, flushed to the disk,
// and put in its place in one step.
bool CompactNameList();

// Lets the list go: the handle is closed, and the next operation reads the list
// anew.
void CloseNameList();

// Lets the list go and deletes it (a link at its name is deleted as itself);
// true when no list is left.
bool DeleteNameList();

// Deletes the temporary list that a compaction cut short leaves beside the
// list. The driver calls it once at the start of a run that changes the tree,
// after taking the root's lock.
void RemoveCompactionLeftover();

} // namespace fw
