// The name list (~FileList~.txt) and the update settings (~SP-Update~.txt) in
// the root folder, the list's section named after the program base name. A run
// owns its NameList: the list is opened once and held until Compact or Close.
// The run holds the root folder's lock, so nothing else changes the list
// meanwhile, and what the run knows of it is trusted. No write goes through a
// link that stands at the list's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/held_folder.h"
#include "fs/platform.h"
#include "namelist/list_file.h"

namespace fw {

// The list's section: the program base name.
const std::u16string& ListSectionName();

// What a read list holds that the run cannot take as its own entries.
struct ForeignListContent {
    size_t lines = 0;            // lines outside the program's section, and comments in it
    std::u16string otherSection; // the first other section holding such lines, as written
    bool sectionFound = false;   // the program's own section is there
    bool undecodableEnd = false; // half a UTF-16 code unit at the end
    bool cutLastLine = false;    // a last line without its line end, read as no entry
    std::u16string cutLine;      // its text
};

// How a restoring run finds the list. Unreadable leaves the failure's code as the last
// error (a link, a pipe, no permission, held by another process).
enum class ListReading { Missing, Ready, Unreadable };

// The name list's name in the root folder.
extern const char16_t kNameListName[];

class NameList {
public:
    // The list in the held root folder, which outlives it: every call reaches the list by
    // its name in that folder.
    explicit NameList(const HeldFolder& root);

    // The list's path, for messages.
    std::u16string Path() const { return root_.PathOf(kNameListName); }

    // Whether anything but a folder has the list's name: a list the run may not be able to
    // read still chooses the restoring run.
    bool NameTaken();

    // Starts a fresh list: byte-order mark and the section header, nothing else.
    // Whatever had the list's name is deleted first (a link as itself), and the
    // list is created exclusively. A creation that fails leaves no file; false,
    // and Exists then gives its error.
    bool Create();

    // Whether the list is there: true at once while it is held.
    bool Exists();

    // Adds (or replaces) number=relativePath in the program's section; false when
    // not written, and then the list is as it was. An entry appended to a list
    // this run created may wait in memory: it is written, with every entry
    // appended after it, by the next Flush (or any other operation on the list),
    // and only a successful Flush says it is in the file.
    bool Add(int32_t number, const std::u16string& relativePath);

    // The relative path stored under the key, cut to 259 code units; empty when
    // there is none.
    std::u16string Get(const std::u16string& key);

    // Every entry of the program's section in file order, as Get would give it.
    void Visit(
        const std::function<void(const std::u16string& key, const std::u16string& value)>& visit);

    // Removes every line of the key; false when the file could not be changed.
    bool Remove(const std::u16string& key);

    // Removes every line of each key in one write and waits until the list is on the disk;
    // false when the file could not be changed or flushed (the keys may then still be there).
    bool RemoveTogether(const std::vector<std::u16string>& keys);

    // The entries of the program's section; 0 when the list is missing or cannot
    // be read.
    size_t Count();

    // True when the list is missing, or holds no line the run could not call
    // empty: no entry of the program's section, no folder record, no line of
    // another section, no comment, no undecodable end and no last line cut short. A list that
    // cannot be read is not empty.
    bool IsEmpty();

    // Opens and reads the list for a restoring run.
    ListReading Read();

    ForeignListContent FindForeignContent();

    // True when the key has more than one line in the program's section.
    bool KeyRepeated(const std::u16string& key);

    // Waits until every entry written so far is on the disk (fdatasync;
    // FlushFileBuffers); false, with the platform's error, when that fails.
    bool Flush();

    // Writes the list without the lines that removals blanked, if there are any,
    // and lets it go. The driver calls it once before the run ends; false when
    // the rewrite failed. The new list is written beside it, flushed to the disk,
    // and put in its place in one step.
    bool Compact();

    // Lets the list go: entries still waiting are written, the handle is closed,
    // and the next operation reads the list anew.
    void Close();

    // Lets the list go and deletes it (a link at its name is deleted as itself);
    // true when no list is left.
    bool Delete();

    // Deletes the temporary list that a compaction cut short leaves beside the
    // list, when it is a regular file. Only a restoring run calls it, once at its
    // start, after taking the root's lock: without a list there is no leftover.
    void RemoveCompactionLeftover();

    // The list as it is now, for the operations on its other sections: Ready
    // when it could be opened and read, and then File() is it.
    ListFile::State Use();
    ListFile& File() { return file_; }

    // Runs the operation on the list file as it is now. A missing list needs
    // nothing done (true); one that cannot be read is in no known state (false).
    template <typename Operation>
    bool OnCurrentList(Operation operation) {
        switch (Use()) {
        case ListFile::State::Missing:
            return true;
        case ListFile::State::Unreadable:
            return false;
        case ListFile::State::Ready:
            break;
        }
        return operation(file_);
    }

private:
    const HeldFolder& root_;
    ListFile file_;
    bool creationFailed_ = false; // Exists reports the failed creation's error
    ErrorCode creationError_ = 0;
    bool withinLimits_ = false; // the path passed the status query's limits
};

// The update settings file's name in the root folder.
extern const char16_t kUpdateSettingsName[];

// Whether anything but a folder has the update settings' name in the held root.
bool UpdateSettingsFound(const HeldFolder& root);

// The "backup" key of section "update" in the update settings of the held root; empty when
// the key or the file is missing. False, with the platform's error, when something stands at
// the settings' name that cannot be read as them: a link, folder, pipe or device (never
// followed or waited for), a file larger than 64 KiB (EFBIG; ERROR_FILE_TOO_LARGE), or one
// the run may not read.
bool ReadBackupSuffix(const HeldFolder& root, std::u16string& suffix);

} // namespace fw
