// -n / --dry-run and -v / --verbose: a dry run says each action the run would take and takes
// none; a verbose run says each action as it takes it, in the same words in the past tense.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "fs/utf8.h"
#include "tests/support/entry_calls.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_mount.h"

namespace fwtest {
namespace {

// The leading space belongs to the note, so erasing the note from a start line leaves exactly what
// a real run prints.
const std::string kDryRunNote = " (dry run: nothing is changed)";

// A relative path as the program shows it: '/' is the platform's separator.
std::string Shown(std::string path) {
    // Where the separator is '/' already, the path is returned unchanged.
    if (fw::kPathSeparator == u'\\')
        for (char& c : path)
            if (c == '/') c = '\\';
    return path;
}

// The folder is removed by name through its held parent, so HoldFolderAbove must succeed first: it
// fills both above and name. The result is false if either step fails.
bool RemoveEmptyFolderAt(const std::u16string& path) {
    fw::HeldFolder above;
    std::u16string name;
    return HoldFolderAbove(path, above, name) && fw::RemoveSubfolderIn(above, name);
}

// Converted to UTF-8 because the expected output is compared as bytes.
std::string ProgramName() { return fw::Utf16ToUtf8(fw::FileNameOfPath(ProgramUnderTest())); }

// What a listing's line of an action becomes once the action is done.
std::string PastTense(const std::string& line) {
    // Each entry ends in a space, so "park " matches neither "parked" nor the start line
    // "Parking". No entry is a prefix of another, so their order does not matter.
    static const std::pair<const char*, const char*> kTenses[] = {
        {"park ", "parked "},      {"remove folder ", "removed folder "},
        {"restore ", "restored "}, {"replace ", "replaced "},
        {"keep ", "kept "},        {"copy the program to ", "copied the program to "},
        {"delete ", "deleted "},
    };
    for (const auto& [planned, done] : kTenses) {
        const std::string start = planned;
        if (line.compare(0, start.size(), start) != 0) continue;
        std::string past = done + line.substr(start.size());
        // 12 is the length of " (backup to ", both spaces included. "replace a (backup to b)" thus
        // becomes "replaced a (backed up to b)".
        const size_t backup = past.find(" (backup to ");
        if (backup != std::string::npos) past.replace(backup, 12, " (backed up to ");
        return past;
    }
    // Start lines, summaries and error lines match no entry and pass through as they are.
    return line;
}

// A dry run's standard error as the real run would print it: the start line without the
// dry run's note, each action in the past tense.
std::string AsDone(const std::string& dryRunErrors) {
    std::string done;
    size_t start = 0;
    while (start < dryRunErrors.size()) {
        const size_t end = dryRunErrors.find('\n', start);
        // Without a final line end, end is npos and the length becomes huge, but substr stops at
        // the end of the text.
        std::string line = dryRunErrors.substr(start, end - start);
        const size_t note = line.find(kDryRunNote);
        if (note != std::string::npos) line.erase(note, kDryRunNote.size());
        done += PastTense(line) + "\n";
        // Must come before start is moved: npos + 1 wraps to 0 and the loop would begin again at
        // the first line.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return done;
}

class ActionListing : public ScratchTest {
protected:
    // One file to park in a folder that holds an empty one, and a file that stays.
    void SetUp() override {
        // This name is the only one with non-ASCII characters, so it alone is parked. Once it has
        // moved away, docs/old and then docs are empty and get removed, which is where the "2
        // empty folders" in the summaries come from. keep.txt holds plain in place.
        ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "1"));
        ASSERT_TRUE(scratch.AddFolder(u"root/docs/old"));
        ASSERT_TRUE(scratch.AddFile(u"root/plain/keep.txt", "2"));
    }
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    std::string FullRoot() const {
        std::u16string fullForm;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(fw::GetFullPathForm(Root(), fullForm));
        return fw::Utf16ToUtf8(fullForm);
    }
    // Names no direction: without --park or --restore, the program parks a tree that has no name
    // list and restores one that has. A failed ASSERT leaves only this helper, so a caller that
    // must stop has to check HasFatalFailure().
    void Park() { ASSERT_EQ(RunFernwick({u"-q", Root()}).exitCode, 0); }
    // Every entry of the scratch folder, and each file's bytes (the program's copy by its
    // size).
    std::map<std::u16string, std::string> Snapshot() const {
        const std::u16string programCopy = u"root/" + fw::FileNameOfPath(ProgramUnderTest());
        std::map<std::u16string, std::string> found;
        for (const std::u16string& entry : scratch.ListTree()) {
            // Indexing the map creates the entry, so folders are recorded too, with empty bytes.
            // An added or removed empty folder therefore changes the snapshot.
            std::string& bytes = found[entry];
            if (entry.back() == u'/') continue;
            bytes = scratch.ReadBytes(entry);
            if (entry == programCopy) bytes = std::to_string(bytes.size()) + " bytes";
        }
        return found;
    }
};

// Tree states and command lines, with every line the run prints.
TEST_F(ActionListing, EachActionIsSaidOnceAndADryRunChangesNothing) {
    // The states build on each other: Parked is the tree after one parking run, the third adds a
    // new file at the place the parked one came from, and the last deletes the placeholder while
    // its entry stays in the name list.
    enum class State { Unparked, Parked, ParkedWithAFileAtItsPlace, ParkedAndLost };
    const std::string docs = Shown("docs/R\u00e9sum\u00e9.txt");
    const std::string program = ProgramName();
    const std::string parking = "Parking " + FullRoot();
    const std::string restoring = "Restoring " + FullRoot();
    const std::string wrong = "Fernwick: Wrong command line switch '";
    const std::string refusedSwitch = "'.\n\nFernwick finished with code 4.\n";
    const std::string hint = "Try '" + program + " --help' for the usage.\n";
    const std::string parkedSummary =
        "Parked 1 file into 1 placeholder; removed 2 empty folders.\n";
    const std::string restoredSummary = "Restored 1 file; none left parked.\n";
    // The listing and the summary are expected in errors, so output is the same kCleanRunOutput
    // for dry, verbose and quiet runs. A refused command line or direction changes output instead.
    struct Case {
        const char* what;
        State state;
        std::vector<std::u16string> switches; // the root follows
        std::string output;
        std::string errors;
        int status;
        bool changes; // the run changes the tree
    } cases[] = {
        {"dry run of parking",
         State::Unparked,
         {u"-n"},
         kCleanRunOutput,
         parking + kDryRunNote + "\npark " + docs + " as ~~~1\nremove folder " + Shown("docs/old") +
             "\nremove folder docs\ncopy the program to " + program + "\n" + parkedSummary,
         0,
         false},
        {"verbose parking",
         State::Unparked,
         {u"--verbose"},
         kCleanRunOutput,
         parking + "\nparked " + docs + " as ~~~1\nremoved folder " + Shown("docs/old") +
             "\nremoved folder docs\ncopied the program to " + program + "\n" + parkedSummary,
         0,
         true},
        {"quiet dry run: the listing alone",
         State::Unparked,
         {u"--DRY-RUN", u"-q", u"--park"},
         kCleanRunOutput,
         "park " + docs + " as ~~~1\nremove folder " + Shown("docs/old") +
             "\nremove folder docs\ncopy the program to " + program + "\n",
         0,
         false},
        {"dry run of restoring",
         State::Parked,
         {u"--dry-run"},
         kCleanRunOutput,
         restoring + kDryRunNote + "\nrestore ~~~1 to " + docs + "\ndelete " + program +
             "\ndelete ~FileList~.txt\n" + restoredSummary,
         0,
         false},
        {"verbose restoring",
         State::Parked,
         {u"-v", u"--restore"},
         kCleanRunOutput,
         restoring + "\nrestored ~~~1 to " + docs + "\ndeleted " + program +
             "\ndeleted ~FileList~.txt\n" + restoredSummary,
         0,
         true},
        {"quiet verbose restoring",
         State::Parked,
         {u"-q", u"-v"},
         kCleanRunOutput,
         "restored ~~~1 to " + docs + "\ndeleted " + program + "\ndeleted ~FileList~.txt\n",
         0,
         true},
        {"dry run over a file at the recorded place",
         State::ParkedWithAFileAtItsPlace,
         {u"-n"},
         kCleanRunOutput,
         restoring + kDryRunNote + "\nreplace " + docs + "\nrestore ~~~1 to " + docs + "\ndelete " +
             program + "\ndelete ~FileList~.txt\n" +
             "Restored 1 file (1 replaced); none left parked.\nReplaced: '" + docs + "'.\n",
         0,
         false},
        {"dry run told to park a parked tree",
         State::Parked,
         {u"-n", u"--park"},
         "\nFernwick started.\nFernwick: The folder holds a name list: its tree is parked "
         "already. Nothing was changed.\n\nFernwick finished with code 10.\n",
         "",
         10,
         false},
        {"dry run told to restore an unparked tree",
         State::Unparked,
         {u"--restore", u"-n"},
         "\nFernwick started.\nFernwick: The folder holds no name list: there is nothing to "
         "restore. Nothing was changed.\n\nFernwick finished with code 10.\n",
         "",
         10,
         false},
        {"a dry run is no test run",
         State::Unparked,
         {u"-test", u"-n"},
         wrong + "-n" + refusedSwitch,
         hint,
         4,
         false},
        {"nothing to list when letting an entry go",
         State::ParkedAndLost,
         {u"--forget", u"1", u"-v"},
         wrong + "--forget" + refusedSwitch,
         hint,
         4,
         false},
        {"letting an entry go without a listing",
         State::ParkedAndLost,
         {u"-q", u"--forget", u"1"},
         kCleanRunOutput,
         "",
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.state != State::Unparked) Park();
        // A fatal failure inside Park() returns only from Park(), so the test has to stop itself
        // here.
        if (HasFatalFailure()) return;
        if (c.state == State::ParkedWithAFileAtItsPlace) {
            ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "newer"));
        }
        if (c.state == State::ParkedAndLost) {
            ASSERT_TRUE(DeleteEntryAt(scratch.PathOf(u"root/~~~1")));
        }
        // Taken after the state is prepared, so changes covers this one run and not the
        // preparation.
        const auto before = Snapshot();
        std::vector<std::u16string> arguments = c.switches;
        arguments.push_back(Root());
        const fw::ProcessResult result = RunFernwick(arguments);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errorOutput, c.errors);
        EXPECT_EQ(result.exitCode, c.status);
        // Compared both ways: a dry or refused run must leave the tree as it was, and a real one
        // must change it.
        EXPECT_EQ(Snapshot() != before, c.changes);
        // Back to the unparked tree for the next case.
        if (c.state == State::ParkedAndLost) {
            // The file's only copy went with the placeholder, so it is written anew, together with
            // the empty folder parking had removed. This happens before the run below, which must
            // still end with 0.
            ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "1"));
            ASSERT_TRUE(scratch.AddFolder(u"root/docs/old"));
        }
        // Without a name list the tree is unparked already, and the same command would park it.
        // Later unparked cases expect docs/old to be there again, so this restoring run has to
        // bring back empty folders as well.
        if (scratch.Exists(u"root/~FileList~.txt")) {
            ASSERT_EQ(RunFernwick({u"-q", Root()}).exitCode, 0);
        }
        // A list left behind would turn the next case's run round, so the test stops here instead
        // of failing in each case that follows.
        ASSERT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
    }
}

// A placeholder that stays is said with the step that could not be taken and its code; the
// dry run keeps the error lines and the status the real run gives.
TEST_F(ActionListing, APlaceholderThatStaysIsSaidWithItsReason) {
    Park();
    // Parking removed docs, so the recorded place is free until this folder takes it. A folder is
    // not replaced as a file would be, which keeps the placeholder where it is.
    ASSERT_TRUE(scratch.AddFolder(u"root/docs/R\u00e9sum\u00e9.txt"));
    // Holds the line from after its first word, so it serves for both "keep" and "kept".
    const std::string kept = " ~~~1: restoring '~~~1' to '" + Shown("docs/R\u00e9sum\u00e9.txt") +
                             "' (code " + std::to_string(fw::kErrorAlreadyExists) + ")\n";
    const auto before = Snapshot();
    const fw::ProcessResult planned = RunFernwick({u"-n", Root()});
    // The line end in front makes sure the match starts a line and is not part of a longer one.
    EXPECT_NE(planned.errorOutput.find("\nkeep" + kept), std::string::npos) << planned.errorOutput;
    EXPECT_EQ(planned.exitCode, fw::kErrorAlreadyExists);
    EXPECT_EQ(Snapshot(), before);
    const fw::ProcessResult done = RunFernwick({u"--verbose", Root()});
    EXPECT_NE(done.errorOutput.find("\nkept" + kept), std::string::npos) << done.errorOutput;
    EXPECT_EQ(done.output, planned.output);
    EXPECT_TRUE(scratch.Exists(u"root/~~~1"));
}

// A restoring run that replaces files names the first ten on standard error, then counts the
// rest.
TEST_F(ActionListing, ReplacedFilesAreNamedAfterTheSummary) {
    std::vector<std::u16string> names;
    // Twelve files are two more than the ten that get named, and their shared folder has a
    // non-ASCII name as well.
    for (int i = 0; i < 12; ++i)
        names.push_back(u"root/\u00e9t\u00e9/" + fw::Utf8ToUtf16(std::to_string(i)));
    for (const std::u16string& name : names) ASSERT_TRUE(scratch.AddFile(name, "old"));
    Park();
    // New files at the recorded places, so that restoring has to replace each one.
    for (const std::u16string& name : names) ASSERT_TRUE(scratch.AddFile(name, "new"));
    const fw::ProcessResult result = RunFernwick({Root()});
    EXPECT_EQ(result.output, kCleanRunOutput);
    const std::string& errors = result.errorOutput;
    const size_t line = errors.find("\nReplaced: '");
    ASSERT_NE(line, std::string::npos) << errors;
    const std::string replaced = errors.substr(line + 1);
    // Ten quoted names make 20 quotes. The count runs to the end of standard error, so no quoted
    // text may follow the list.
    EXPECT_EQ(std::count(replaced.begin(), replaced.end(), '\''), 20) << replaced;
    // The last 14 characters are "' and 2 more." with its line end, from 12 - 10. Nothing may come
    // after this line.
    EXPECT_EQ(replaced.substr(replaced.size() - 14), "' and 2 more.\n") << replaced;
    // The bytes from before parking must be back, which shows that "new" was really replaced.
    for (const std::u16string& name : names) EXPECT_EQ(scratch.ReadBytes(name), "old");
}

// A file whose recorded place lies on another file system cannot move there: the dry run keeps
// its placeholder with the code the real run meets.
TEST_F(ActionListing, APlaceOnAnotherFileSystemIsKeptAsTheRealRunKeepsIt) {
    ASSERT_TRUE(scratch.AddFile(u"root/data/\u00e9.txt", "e"));
    Park();
    // The folder is made after parking, only to serve as a mount point: it puts the recorded place
    // on a file system other than the placeholder's.
    ASSERT_TRUE(scratch.AddFolder(u"root/data"));
    ScratchMount mount(scratch.PathOf(u"root/data"));
    if (!mount.IsMounted()) GTEST_SKIP() << "no tmpfs inside the tree: " << mount.WhyNot();
    // Taken with the mount in place, so the comparison covers the dry run alone.
    const auto before = Snapshot();
    const fw::ProcessResult planned = RunFernwick({u"-n", Root()});
    EXPECT_EQ(Snapshot(), before);
    // This code is no status of its own, so it reaches the exit code unchanged.
    EXPECT_EQ(planned.exitCode, fw::kErrorNotSameDevice) << planned.output;
    EXPECT_NE(planned.errorOutput.find("' to '" + Shown("data/\u00e9.txt") + "' (code " +
                                       std::to_string(fw::kErrorNotSameDevice) + ")\n"),
              std::string::npos)
        << planned.errorOutput;
    const fw::ProcessResult done = RunFernwick({u"-v", Root()});
    EXPECT_EQ(AsDone(planned.errorOutput), done.errorOutput);
    EXPECT_EQ(planned.output, done.output);
    EXPECT_EQ(planned.exitCode, done.exitCode);
}

// The dry run's listing, status and standard output against what the real run then does on
// the same tree: every action it announced, and no other.
TEST_F(ActionListing, TheRealRunDoesWhatTheDryRunSaid) {
    // Adds a folder with a non-ASCII name, files at two depths and an empty folder inside another,
    // so the listings hold several placeholders and nested removals.
    ASSERT_TRUE(scratch.AddFile(u"root/\u00d1and\u00fa/a.txt", "3"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00d1and\u00fa/deep/b \u00e9.txt", "4"));
    ASSERT_TRUE(scratch.AddFolder(u"root/empty/below"));
    // The steps share one tree and run in order, each starting from what the one before left, so
    // none can be moved or dropped alone. prepare is a plain function pointer; its lambdas capture
    // nothing and get the scratch folder as an argument.
    struct Step {
        const char* what;
        void (*prepare)(ScratchFolder& scratch);
    } steps[] = {
        {"parking", [](ScratchFolder&) {}},
        {"restoring over files, with backups",
         [](ScratchFolder& scratch) {
             // Puts newer bytes at the recorded place, so this restoring run has a file to back up
             // and replace.
             ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "newer"));
             ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", "[update]\r\nbackup=old\r\n"));
         }},
        {"parking again", [](ScratchFolder&) {}},
        {"restoring with a folder in a file's place and a placeholder gone",
         [](ScratchFolder& scratch) {
             // Two different obstacles in one run: a place that is taken, and a placeholder that
             // no longer exists.
             ASSERT_TRUE(scratch.AddFolder(u"root/docs/R\u00e9sum\u00e9.txt"));
             ASSERT_TRUE(DeleteEntryAt(scratch.PathOf(u"root/~~~2")));
         }},
        {"restoring what stayed",
         [](ScratchFolder& scratch) {
             // Frees the place for the file that stayed. The entry of ~~~2 still has no
             // placeholder, so the name list cannot be finished yet.
             ASSERT_TRUE(RemoveEmptyFolderAt(scratch.PathOf(u"root/docs/R\u00e9sum\u00e9.txt")));
         }},
        {"tidying up once the lost file's entry is let go",
         [](ScratchFolder& scratch) {
             // Lets go of entry 2, whose placeholder was deleted two steps earlier.
             ASSERT_EQ(RunFernwick({u"-q", u"--forget", u"2", scratch.PathOf(u"root")}).exitCode,
                       0);
         }},
        {"parking a third time", [](ScratchFolder&) {}},
        {"restoring beside a placeholder the list holds no entry for",
         [](ScratchFolder& scratch) { ASSERT_TRUE(scratch.AddFile(u"root/~~~99", "stray")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.prepare(scratch);
        // The assertions in prepare return only from the lambda, so a failed preparation has to
        // end the test here.
        if (HasFatalFailure()) return;
        const auto before = Snapshot();
        // The dry run must go first: it needs the tree in the state the real run will start from,
        // and it may not alter it.
        const fw::ProcessResult planned = RunFernwick({u"-n", Root()});
        EXPECT_EQ(Snapshot(), before);
        const fw::ProcessResult done = RunFernwick({u"-v", Root()});
        // The whole of standard error is compared, so an extra, missing or reordered action fails,
        // as does a different error line or summary.
        EXPECT_EQ(AsDone(planned.errorOutput), done.errorOutput);
        EXPECT_EQ(planned.output, done.output);
        EXPECT_EQ(planned.exitCode, done.exitCode);
        // Each step must change something, so none can pass merely because both runs did nothing.
        EXPECT_NE(Snapshot(), before);
    }
}

} // namespace
} // namespace fwtest
