// --forget N: an entry is let go through the program's own list writer, only when its
// placeholder is nowhere in the tree; otherwise nothing changes and the run says why.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/entry_calls.h"

namespace fwtest {
namespace {

// Runs the program with --forget on a small folder and checks what it prints, its exit code, the
// tree and the name list. The fixture writes a fresh list before each test, with one entry that
// may go and one that must stay. The first test works through a table of cases and puts the folder
// back after each, so that a case never builds on the one before. The other two replace or delete
// that list, and the last follows the forgetting run with a plain one, to show that the list it
// left can still be restored from.
const std::string kStarted = "\nFernwick started.\n";
// Joined straight onto the end of a message, hence the leading space. Command line errors end with
// code 4 instead, and their expected output has neither this nor the started line.
const std::string kRefused = " Nothing was changed.\n\nFernwick finished with code 10.\n";

class Forget : public ScratchTest {
protected:
    // A list of two entries; ~~~1 is gone (its file lost), ~~~2 waits in the root.
    void SetUp() override {
        ASSERT_TRUE(
            scratch.AddFile(u"root/~FileList~.txt",
                            Utf16LeFile({u"[" + ProgramSection() + u"]", u"1=lost\\caf\u00e9.txt",
                                         u"2=docs\\\u00e9t\u00e9.txt"})));
        // Entry 2 must have its placeholder here, or it would be as forgettable as entry 1 and the
        // refusal cases would test nothing.
        ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "2"));
    }
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    // Parsed anew from the bytes on disk at each call, so it shows what the last run left there.
    std::map<std::u16string, std::u16string> Entries() const {
        return ListEntries(Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt")));
    }
};

TEST_F(Forget, AnEntryGoesOnlyWhenItsPlaceholderIsNowhereInTheTree) {
    struct Case {
        const char* what;
        std::vector<std::u16string> arguments; // the root follows
        // Relative to the scratch folder; empty leaves ~~~2 in the root. Another place must lie
        // directly in root/sub, because the cleanup below removes just that folder.
        std::u16string moveTwoTo;              // where ~~~2 stands instead of the root
        std::string output;
        int status;
        bool entryOneGoes;
    } cases[] = {
        {"a lost file's entry", {u"--forget", u"1"}, u"", kCleanRunOutput, 0, true},
        {"in any letter case", {u"--FORGET", u"1"}, u"", kCleanRunOutput, 0, true},
        {"its placeholder in the root",
         {u"--forget", u"2"},
         u"",
         kStarted +
             "Fernwick: Entry 2 stays: its placeholder is in the tree as '~~~2'; a run "
             "restores it." +
             kRefused,
         10,
         false},
        {"a file below that reads as its placeholder",
         {u"--forget", u"2"},
         u"root/sub/~~~002.bak",
         kStarted + "Fernwick: Entry 2 stays: its placeholder is in the tree as '" +
             (fw::kPathSeparator == u'/' ? std::string("sub/") : std::string("sub\\")) +
             "~~~002.bak'; a run restores it." + kRefused,
         10,
         false},
        {"no such entry",
         {u"--forget", u"7"},
         u"",
         kStarted + "Fernwick: The name list holds no entry 7." + kRefused,
         10,
         false},
        {"not a number",
         {u"--forget", u"-1"},
         u"",
         "Fernwick: Wrong command line switch '--forget -1'.\n\nFernwick finished with code 4.\n",
         4,
         false},
        {"with a test run",
         {u"--forget", u"1", u"-test"},
         u"",
         "Fernwick: Wrong command line switch '--forget'.\n\nFernwick finished with code 4.\n",
         4,
         false},
    };
    const std::set<std::u16string> original = scratch.ListTree();
    const std::string originalList = scratch.ReadBytes(u"root/~FileList~.txt");
    for (const Case& c : cases) {
        if (!c.moveTwoTo.empty()) {
            ASSERT_TRUE(scratch.AddFile(c.moveTwoTo, "2"));
            ASSERT_TRUE(fwtest::DeleteEntryAt(scratch.PathOf(u"root/~~~2")));
        }
        // Taken after the placeholder has moved, so a difference can come only from the run. It
        // holds for the successful cases too: entry 2 keeps the list file in being, so no name
        // appears or disappears.
        const std::set<std::u16string> before = scratch.ListTree();
        std::vector<std::u16string> arguments = c.arguments;
        arguments.push_back(Root());
        const fw::ProcessResult result = RunFernwick(arguments);
        EXPECT_EQ(result.output, c.output) << c.what;
        EXPECT_EQ(result.exitCode, c.status) << c.what;
        EXPECT_EQ(scratch.ListTree(), before) << c.what;
        const auto entries = Entries();
        // The case with -1 matters here: a run that dropped the sign would let entry 1 go.
        EXPECT_EQ(entries.count(u"1"), c.entryOneGoes ? 0u : 1u) << c.what;
        EXPECT_EQ(entries.count(u"2"), 1u) << c.what;
        if (c.entryOneGoes)
            EXPECT_NE(result.errorOutput.find("Entry 1 (lost\\caf\xc3\xa9.txt) was let go.\n"),
                      std::string::npos)
                << result.errorOutput;
        else
            EXPECT_EQ(scratch.ReadBytes(u"root/~FileList~.txt"), originalList) << c.what;
        // Back to the tree as it was for the next case.
        ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt", originalList));
        // The file goes first, because the folder can be removed only once it is empty.
        if (!c.moveTwoTo.empty()) {
            ASSERT_TRUE(fwtest::DeleteEntryAt(scratch.PathOf(c.moveTwoTo)));
            ASSERT_TRUE(fw::RemoveEmptyTestFolder(scratch.PathOf(u"root/sub")));
            ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "2"));
        }
        // An assertion and not an expectation: with the folder not put back, the later cases would
        // fail for reasons of their own.
        ASSERT_EQ(scratch.ListTree(), original) << c.what;
    }
}

TEST_F(Forget, WithoutANameListThereIsNothingToForget) {
    // The placeholder ~~~2 stays behind, so the run is refused for the absent list even though a
    // parked file is there.
    ASSERT_TRUE(fwtest::DeleteEntryAt(scratch.PathOf(u"root/~FileList~.txt")));
    const fw::ProcessResult result = RunFernwick({u"--forget", u"1", Root()});
    EXPECT_EQ(result.output, kStarted + "Fernwick: The folder holds no name list." + kRefused);
    EXPECT_EQ(result.exitCode, 10);
    // --forget as the last argument has no number to take.
    const fw::ProcessResult bare = RunFernwick({u"--forget"});
    EXPECT_EQ(
        bare.output,
        "Fernwick: Wrong command line switch '--forget'.\n\nFernwick finished with code 4.\n");
    EXPECT_EQ(bare.exitCode, 4);
}

// The entry left behind is kept byte for byte, whatever its name holds, and the next run
// restores it and ends with the list gone.
TEST_F(Forget, TheOtherEntriesStayExactlyAndTheNextRunFinishes) {
    std::u16string odd = u"docs\\\u00e9t\u00e9 \u2603.txt";
    // The code unit dce9 is a low surrogate without its partner, so it has no valid UTF-8 form. A
    // list rewritten through a strict conversion would lose or replace it.
    if (fw::kPathSeparator == u'/') odd = u"docs\\caf\xdce9.txt"; // a byte that is not UTF-8
    // Replaces the list from the fixture; the ~~~2 made there now stands for the odd name.
    ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt",
                                Utf16LeFile({u"[" + ProgramSection() + u"]",
                                             u"1=lost\\caf\u00e9.txt", u"2=" + odd})));
    fw::ProcessResult result = RunFernwick({u"--forget", u"1", Root()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt")),
              std::vector<std::u16string>({u"[" + ProgramSection() + u"]", u"2=" + odd}));
    result = RunFernwick({Root()});
    EXPECT_EQ(result.output, kCleanRunOutput);
    // Drops the five characters of the folder and its separator: docs\\x.txt would leave x.txt.
    std::u16string restored = odd.substr(5);
    // The set is compared whole, so a leftover ~~~2 or name list would fail it as well.
    EXPECT_EQ(scratch.ListTree(),
              std::set<std::u16string>({u"root/", u"root/docs/", u"root/docs/" + restored}));
}

} // namespace
} // namespace fwtest
