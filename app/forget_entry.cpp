#include "app/forget_entry.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/run_driver.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/run_state.h"
#include "core/visible_text.h"
#include "fs/attributes.h"
#include "fs/find.h"
#include "fs/held_folder.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tree/restore.h"

namespace fw {

namespace {

void Refuse(const std::u16string& why) {
    PrintOutput(u"Fernwick: " + why + u" Nothing was changed.\n");
    Run().ExitStatus = kStateRefusesStatus;
}

// A folder still to search: held, with its path relative to the root ("" for the root).
struct PendingFolder {
    HeldFolder folder;
    std::u16string relative;
};

// Searches the tree, never through a link, for a file whose name reads as the number; found
// is its relative path. False, after reporting it, when a folder could not be listed whole:
// then no search can say the placeholder is nowhere.
bool SearchTree(HeldFolder&& root, int32_t number, std::u16string& found) {
    std::vector<PendingFolder> pending;
    pending.push_back({std::move(root), u""});
    while (!pending.empty() && found.empty()) {
        PendingFolder current = std::move(pending.back());
        pending.pop_back();
        const std::u16string prefix = current.relative.empty() ? u""
                                                               : current.relative + kPathSeparator;
        FolderFind find;
        if (!StartFolderFindIn(find, std::move(current.folder))) {
            ReportLastError(kErrorInvalidName, u"searching " + VisibleText(prefix));
            return false;
        }
        FindEntry entry;
        while (found.empty() && NextFolderEntry(find, entry)) {
            if (IsDotOrDotDot(entry.name)) continue;
            int32_t read = 0;
            if (IsRealFolder(entry.attributes)) {
                PendingFolder below;
                below.relative = prefix + entry.name;
                if (!OpenSubfolder(find.folder, entry.name, below.folder)) {
                    ReportLastError(kErrorInvalidName, u"searching " + below.relative);
                    return false;
                }
                pending.push_back(std::move(below));
            } else if (ReadPlaceholderNumber(entry.name, read) && read == number) {
                found = prefix + entry.name;
            }
        }
        if (found.empty() && find.error != 0) {
            ReportError(find.error, u"searching " + prefix);
            return false;
        }
    }
    return true;
}

} // namespace

void ForgetListEntry(RunContext& run, const std::u16string& key) {
    // A number past the 32-bit range names no placeholder: no file reads as it.
    int32_t number = 0;
    const bool numbered = ReadPlaceholderNumber(u"~~~" + key, number);
    NameList& list = run.list;
    switch (list.Read()) {
    case ListReading::Missing:
        return Refuse(u"The folder holds no name list.");
    case ListReading::Unreadable:
        return ReportLastError(kErrorInvalidData, u"reading the name list");
    case ListReading::Ready:
        break;
    }
    const std::u16string path = list.Get(key);
    if (path.empty()) return Refuse(u"The name list holds no entry " + key + u".");
    // The search lists the tree through a handle of its own; the run's root stays held.
    HeldFolder held;
    if (!DuplicateHeldFolder(run.root.held, held))
        return ReportLastError(kErrorInvalidName, u"opening the folder");
    std::u16string found;
    if (numbered && !SearchTree(std::move(held), number, found)) {
        list.Close();
        return Refuse(u"Entry " + key + u" stays: the tree could not be searched whole.");
    }
    if (!found.empty()) {
        list.Close();
        return Refuse(u"Entry " + key + u" stays: its placeholder is in the tree as '" +
                      VisibleText(found) + u"'; a run restores it.");
    }
    if (!list.Remove(key) || !list.Compact())
        return ReportLastError(kErrorInvalidData,
                               u"removing entry " + key + u" from the name list");
    PrintInfo(u"Entry " + key + u" (" + VisibleText(path) + u") was let go.\n");
}

} // namespace fw
