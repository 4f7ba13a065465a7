/*
 * Tells which names in the root folder are the run's own, and picks placeholder numbers that are
 * not taken there. One listing of the root gathers every number its names read as. Sorted, those
 * numbers are what the search for the next free one needs, so its answer is only as fresh as that
 * listing.
 */
#include "tree/root_names.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/ascii_case.h"
#include "core/decimal_text.h"
#include "fs/attributes.h"
#include "fs/find.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "tree/restore.h"

namespace fw {

bool IsRunOwnPlace(const std::u16string& relativePath) {
    if (relativePath.find(kPathSeparator) != std::u16string::npos) return false;
    int32_t number;
    if (ReadPlaceholderNumber(relativePath, number)) return true;
    static const char16_t* const kRunFiles[] = {u"~FileList~.txt", u"~FileList~.txt.new",
                                                u"~SP-Update~.txt", u"~FileList~.lock",
                                                u"~Parking~.txt", u"~FileList~.copy"};
    for (const char16_t* name : kRunFiles)
        if (EqualsIgnoringAsciiCase(relativePath, name)) return true;
    return EqualsIgnoringAsciiCase(relativePath, GetProgramFileName());
}

bool IsExactPlaceholderName(const std::u16string& name, int32_t& number) {
    // Writing the number back as text rejects other spellings: "~~~007", if read as 7, fails
    // because "007" is not "7".
    return ReadPlaceholderNumber(name, number) && name.size() > 3 &&
           name.compare(3, std::u16string::npos, DecimalText(number)) == 0;
}

bool FindRootPlaceholders(const HeldFolder& root, RootPlaceholders& found) {
    found = RootPlaceholders();
    // Through a listing place of its own: a restoring walk may be listing the root meanwhile.
    const bool listed = ListHeldFolder(root, [&](const FindEntry& entry) {
        int32_t number;
        if (entry.name.compare(0, 3, u"~~~") != 0 || !ReadPlaceholderNumber(entry.name, number))
            return true;
        // Folders and inexact spellings count here too, so their numbers are not handed out again.
        found.numbers.push_back(number);
        // A folder is no placeholder: parking never makes one.
        if (!IsRealFolder(entry.attributes) && IsExactPlaceholderName(entry.name, number) &&
            found.exactCount++ == 0)
            found.firstExact = entry.name;
        return true;
    });
    // On failure the numbers gathered so far stay in found, unsorted and incomplete.
    if (!listed) return false;
    std::sort(found.numbers.begin(), found.numbers.end());
    return true;
}

int32_t NextFreeNumber(const std::vector<int32_t>& taken, int32_t after) {
    auto at = std::upper_bound(taken.begin(), taken.end(), after);
    // Stopping at INT32_MAX keeps the increment from overflowing. With 3, 5, 5, 6 taken and after
    // 4, it tries 5 and 6, then returns 7.
    for (int32_t number = after; number < INT32_MAX;) {
        ++number;
        while (at != taken.end() && *at < number) ++at;
        if (at == taken.end() || *at != number) return number;
    }
    return 0;
}

} // namespace fw
