/*
 * Pins the exact wording of what a run says about itself: grouped numbers, the parking and
 * restoring summaries, the list of replaced files and the progress line. Each test fills the
 * counters of a RunState by hand and compares the returned text, so no file is touched. Number
 * grouping and elapsed time are also tested alone, since the longer lines contain both. The cases
 * sit where the wording changes, such as one against many, nothing done, or a line one column too
 * long.
 */
#include "core/run_summary.h"

#include <gtest/gtest.h>

#include "core/decimal_text.h"
#include "core/progress.h"

namespace fw {
namespace {

TEST(GroupedDecimalText, PutsACommaBetweenGroupsOfThreeDigits) {
    // The values sit on the edges: 999 and 1000 around the first comma, 100000 for a full leading
    // group without a comma before it, and the largest uint64_t with its six commas.
    struct Case {
        uint64_t value;
        std::u16string text;
    } cases[] = {{0, u"0"},
                 {7, u"7"},
                 {999, u"999"},
                 {1000, u"1,000"},
                 {2502, u"2,502"},
                 {100000, u"100,000"},
                 {1234567, u"1,234,567"},
                 {18446744073709551615u, u"18,446,744,073,709,551,615"}};
    for (const Case& c : cases) EXPECT_EQ(GroupedDecimalText(c.value), c.text) << c.value;
}

// Sets only the three counters that the parking summary is tested with and leaves the rest at
// their defaults.
RunState Counts(uint64_t seen, uint64_t parked, uint64_t removed) {
    RunState run;
    run.LocalizedNamesSeen = seen;
    run.FilesParked = parked;
    run.FoldersRemoved = removed;
    return run;
}

TEST(RunSummary, ParkingSaysWhatWasParkedRemovedAndLeft) {
    // Files left behind are those seen less those parked: 3 seen and 2 parked leave 1. "Nothing to
    // park" depends on the number seen, so 5 seen with 0 parked still gives the full sentence.
    struct Case {
        RunState run;
        std::u16string line;
    } cases[] = {
        {Counts(0, 0, 0), u"Nothing to park."},
        {Counts(0, 0, 2), u"Nothing to park; removed 2 empty folders."},
        {Counts(1, 1, 1), u"Parked 1 file into 1 placeholder; removed 1 empty folder."},
        {Counts(2502, 2502, 31),
         u"Parked 2,502 files into 2,502 placeholders; removed 31 empty folders."},
        {Counts(3, 2, 0),
         u"Parked 2 files into 2 placeholders; 1 file with a non-ASCII name "
         u"stayed where it was (see the errors above)."},
        {Counts(5, 0, 0),
         u"Parked 0 files into 0 placeholders; 5 files with non-ASCII names "
         u"stayed where they were (see the errors above)."},
    };
    for (const Case& c : cases) EXPECT_EQ(ParkingSummary(c.run), c.line);
}

TEST(RunSummary, RestoringSaysWhatCameHomeWhatWasReplacedAndWhatIsLeft) {
    // One RunState is changed step by step, so each check also depends on the values set for the
    // checks above it.
    RunState run;
    run.FilesRestored = 2502;
    // The arguments after the run are the number of entries left, whether the name list stays, and
    // the backup folder. The folder is passed here but not named, since nothing was replaced.
    EXPECT_EQ(RestoringSummary(run, 0, false, u"D:\\pkg_old"),
              u"Restored 2,502 files; none left parked.");
    run.FilesReplaced = 3;
    EXPECT_EQ(RestoringSummary(run, 1, true, u"D:\\pkg_old"),
              u"Restored 2,502 files (3 replaced); 1 left parked (see the errors above).");
    run.BackupEnabled = true;
    EXPECT_EQ(RestoringSummary(run, 1, true, u"D:\\pkg_old"),
              u"Restored 2,502 files (3 replaced, backups in D:\\pkg_old); 1 left parked (see the "
              u"errors above).");
    // A run cut short has left its entries for the next run, not for errors.
    run.Interrupted = true;
    run.FilesRestored = 1;
    run.FilesReplaced = 0;
    // Forty entries are left, yet the hint at the errors is gone because the run was interrupted.
    EXPECT_EQ(RestoringSummary(run, 40, true, u"x"), u"Restored 1 file; 40 left parked.");
    // A list that stays with none of this program's entries (another program's list).
    run.Interrupted = false;
    run.FilesRestored = 0;
    run.FilesReplaced = 0;
    EXPECT_EQ(RestoringSummary(run, 0, true, u"x"),
              u"Restored 0 files; the name list stays (see the errors above).");
    run.FilesRestored = 1;
    // The backup tree's name is shown as names are.
    run.FilesReplaced = 1;
    // BackupEnabled is still true from above, which is why the folder is named here.
    EXPECT_EQ(RestoringSummary(run, 0, false, u"/t/a\nb_old"),
              u"Restored 1 file (1 replaced, backups in /t/a\\nb_old); none left parked.");
}

TEST(RunSummary, ReplacedFilesAreNamedUpToTheFirstTenThenCounted) {
    // The names and the total are passed separately: with 1012 replaced and ten names given, 1012
    // - 10 = 1,002 go into the closing count.
    const std::vector<std::u16string> ten = {u"a", u"b", u"c", u"d", u"e",
                                             u"f", u"g", u"h", u"i", u"j"};
    struct Case {
        std::vector<std::u16string> named;
        uint64_t replaced;
        std::u16string line;
    } cases[] = {
        {{u"docs/R\u00e9sum\u00e9.txt"}, 1, u"Replaced: 'docs/R\u00e9sum\u00e9.txt'."},
        {{u"a b", u"line\nend"}, 2, u"Replaced: 'a b', 'line\\nend'."},
        {ten, 10, u"Replaced: 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'."},
        {ten, 1012, u"Replaced: 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j' and 1,002 more."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplacedFilesLine(c.named, c.replaced), c.line) << c.replaced;
}

TEST(Progress, LineCountsFilesLookedAtAndMovedWithTheTimeSinceTheStart) {
    // Both move counters are filled with different values, so a line that picked the wrong one
    // would show. The first argument chooses: true prints FilesParked, false prints FilesRestored.
    RunState run;
    run.FilesLookedAt = 12345;
    run.FilesParked = 2502;
    run.FilesRestored = 7;
    // Milliseconds are cut, not rounded: 15400 gives 0:15.
    EXPECT_EQ(ProgressLine(true, run, 15400),
              u"Parking: 12,345 files looked at, 2,502 moved, 0:15");
    EXPECT_EQ(ProgressLine(false, run, 61000),
              u"Restoring: 12,345 files looked at, 7 moved back, 1:01");
    run.FilesLookedAt = 1;
    EXPECT_EQ(ProgressLine(true, run, 0), u"Parking: 1 file looked at, 2,502 moved, 0:00");
}

// A line that reaches the terminal's edge wraps, and each redraw would then add a row.
TEST(Progress, LineFitsTheWidthItIsGiven) {
    RunState run;
    run.FilesLookedAt = 12345;
    run.FilesParked = 2502;
    const std::u16string whole = u"Parking: 12,345 files looked at, 2,502 moved, 0:15";
    const std::u16string shorter = u"Parking: 2,502 moved, 0:15";
    // The whole line is 50 characters and the shorter one 26. A width of 50 keeps the whole, 49
    // and 37 give the shorter form, and 25 cuts that form's last character. Width 0 means no
    // limit.
    struct Case {
        size_t width;
        std::u16string line;
    } cases[] = {
        {0, whole},
        {whole.size(), whole},
        {whole.size() - 1, shorter},
        {37, shorter},
        {shorter.size(), shorter},
        {shorter.size() - 1, shorter.substr(0, shorter.size() - 1)},
        {1, u"P"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittedProgressLine(true, run, 15400, c.width), c.line) << c.width;
    // The short form says "moved" for restoring too, without "back". The 0 is FilesRestored, which
    // was never set.
    EXPECT_EQ(FittedProgressLine(false, run, 15400, 37), u"Restoring: 0 moved, 0:15");
}

TEST(Progress, ElapsedTimeInMinutesAndSecondsThenHours) {
    // Hours appear only from 3600000 on, and minutes are then padded to two digits: 36061000 is 10
    // hours, 1 minute and 1 second, so 10:01:01.
    struct Case {
        uint64_t milliseconds;
        std::u16string text;
    } cases[] = {{0, u"0:00"},           {999, u"0:00"},      {59999, u"0:59"},
                 {60000, u"1:00"},       {3599000, u"59:59"}, {3600000, u"1:00:00"},
                 {36061000, u"10:01:01"}};
    for (const Case& c : cases) EXPECT_EQ(ElapsedText(c.milliseconds), c.text) << c.milliseconds;
}

} // namespace
} // namespace fw
