#include "tree/own_files.h"

#include "core/error_report.h"
#include "core/output.h"
#include "fs/attributes.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/run_lock.h"
#include "namelist/name_list.h"
#include "namelist/parking_mark.h"

namespace fw {

namespace {

// What stands at an own file's name instead of a regular file, in the user's words.
std::u16string KindOfEntry(uint32_t attributes) {
    if ((attributes & kAttrReparsePoint) != 0) return u"a link";
    if ((attributes & kAttrDirectory) != 0) return u"a folder";
    return u"a pipe, device or socket";
}

} // namespace

bool OwnFilesAreRegular(const HeldFolder& root) {
    // The name list is not among them: its own opens refuse what is no regular file, and
    // report it as the list that cannot be read or made.
    const char16_t* const names[] = {kUpdateSettingsName, kParkingMarkName, kRunLockName};
    bool allRegular = true;
    for (const char16_t* name : names) {
        const uint32_t attributes = EntryAttributesIn(root, name);
        // A name that cannot be looked at is left to the open that needs it, which reports it.
        if (attributes == kInvalidAttributes || IsRegularFileIn(root, name)) continue;
        if (allRegular)
            PrintOutput(u"Fernwick: A name the program keeps for its own files in the folder "
                        u"holds something else. Nothing was changed.\n");
        allRegular = false;
        SetLastErrorCode(kErrorInvalidName);
        ReportError(kErrorInvalidName, u"checking " + QuotedName(name),
                    u"it is " + KindOfEntry(attributes) +
                        u", not the program's own file; nothing was changed");
    }
    return allRegular;
}

} // namespace fw
