/*
 * Builds the closing sentences a run shows, from the counts in the RunState and the arguments
 * passed in. Each summary picks its opening clause, appends further clauses only where their count
 * or flag calls for them, and returns the text without printing it. Paths and file names go
 * through VisibleText first, so a line break inside a name cannot split the sentence.
 */
#include "core/run_summary.h"

#include "core/decimal_text.h"
#include "core/visible_text.h"

namespace fw {

std::u16string Counted(uint64_t count, const std::u16string& singular,
                       const std::u16string& plural) {
    return GroupedDecimalText(count) + u" " + (count == 1 ? singular : plural);
}

std::u16string ParkingSummary(const RunState& run) {
    std::u16string line;
    // Decided by the names seen, not by the files parked: with 4 seen and none parked the line
    // still opens with "Parked 0 files" and goes on to the 4 that stayed.
    if (run.LocalizedNamesSeen == 0) {
        line = u"Nothing to park";
    } else {
        line = u"Parked " + Counted(run.FilesParked, u"file", u"files") + u" into " +
               Counted(run.FilesParked, u"placeholder", u"placeholders");
        // The guard also keeps the unsigned subtraction from wrapping; 5 seen and 3 parked gives 2
        // files that stayed.
        if (run.LocalizedNamesSeen > run.FilesParked)
            line += u"; " +
                    Counted(run.LocalizedNamesSeen - run.FilesParked, u"file with a non-ASCII name",
                            u"files with non-ASCII names") +
                    u" stayed where " +
                    (run.LocalizedNamesSeen - run.FilesParked == 1 ? u"it was" : u"they were") +
                    u" (see the errors above)";
    }
    if (run.FoldersRemoved > 0)
        line += u"; removed " + Counted(run.FoldersRemoved, u"empty folder", u"empty folders");
    return line + u".";
}

std::u16string ReplacedFilesLine(const std::vector<std::u16string>& named, uint64_t replaced) {
    std::u16string line = u"Replaced:";
    for (size_t i = 0; i < named.size(); ++i)
        line += (i == 0 ? u" '" : u", '") + VisibleText(named[i]) + u"'";
    // With 8 replaced and 3 named this adds " and 5 more"; when all are named, nothing.
    if (replaced > named.size())
        line += u" and " + GroupedDecimalText(replaced - named.size()) + u" more";
    return line + u".";
}

std::u16string RestoringSummary(const RunState& run, size_t entriesLeft, bool listStays,
                                const std::u16string& backupTree) {
    std::u16string line = u"Restored " + Counted(run.FilesRestored, u"file", u"files");
    if (run.FilesReplaced > 0) {
        line += u" (" + GroupedDecimalText(run.FilesReplaced) + u" replaced";
        if (run.BackupEnabled) line += u", backups in " + VisibleText(backupTree);
        line += u")";
    }
    // listStays matters only once no entries are left. An interrupted run drops the pointer to the
    // errors, since stopping early needs no error. Each branch brings its own full stop, so none
    // is added at the return.
    if (entriesLeft == 0 && listStays)
        line += run.Interrupted ? u"; the name list stays."
                                : u"; the name list stays (see the errors above).";
    else if (entriesLeft == 0)
        line += u"; none left parked.";
    else
        line += u"; " + GroupedDecimalText(entriesLeft) + u" left parked" +
                (run.Interrupted ? u"." : u" (see the errors above).");
    return line;
}

} // namespace fw
