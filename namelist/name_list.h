// The name list (~FileList~.txt) and the update settings (~SP-Update~.txt) in the root folder.
// Both paths are formed from RootFolder, and the section from the program base name, at every call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fw {

std::u16string NameListPath();
std::u16string UpdateSettingsPath();

// Starts a fresh name list: byte-order mark and the section header, nothing else. Failures
// are not reported; the caller checks with FileExists.
void CreateNameList();

// FileExists for the name list, answered with the same query that keeps the parsed list
// current, so that the AddListEntry right after it need not ask again.
bool NameListExists();

// Adds (or replaces) number=relativePath in the program's section; false when not written.
bool AddListEntry(int32_t number, const std::u16string& relativePath);

// The relative path stored under the key, cut to 259 code units; empty when there is none.
std::u16string GetListEntry(const std::u16string& key);

// Every entry of the program's section in file order, as GetListEntry would give it.
void VisitListEntries(
    const std::function<void(const std::u16string& key, const std::u16string& value)>& visit);

// Removes the key's line; false when the file could not be changed.
bool RemoveListEntry(const std::u16string& key);

// True when the program's section holds no entries, or the section or the file is missing.
bool ListIsEmpty();

// The "backup" key of section "update" in the update settings; empty when missing.
std::u16string ReadBackupSuffix();

// Writes the name list without the lines that removals blanked, if there are any. The
// driver calls it once before the run ends; false when the rewrite failed.
bool CompactNameList();

} // namespace fw
