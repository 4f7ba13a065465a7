// --park and --restore: a run goes only the way it is told, and a folder whose name list says
// the other way is left as it is, with the reason and its own exit status.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

// Outputs are compared whole, so every newline in these pieces counts. A refused run prints
// kStarted, then one of the two reasons, then kRefused; under -test the start line is left out.
const std::string kParkedAlready =
    "Fernwick: The folder holds a name list: its tree is parked already. Nothing was changed.\n";
const std::string kNothingToRestore =
    "Fernwick: The folder holds no name list: there is nothing to restore. Nothing was "
    "changed.\n";
const std::string kStarted = "\nFernwick started.\n";
// Both refusals end with the same code 10, so only the reason text tells them apart.
const std::string kRefused = "\nFernwick finished with code 10.\n";

class Direction : public ScratchTest {
protected:
    void SetUp() override {
        // The accented folder name gives a run something to park: without it, parking would leave
        // the listing as it was. The file under plain has an ASCII-only path.
        ASSERT_TRUE(scratch.AddFile(u"root/d\u00e9j\u00e0/one.txt", "1"));
        ASSERT_TRUE(scratch.AddFile(u"root/plain/two.txt", "2"));
        // Taken before any run, so a later listing equal to it means that every entry is back
        // under its own name.
        original = scratch.ListTree();
    }
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    std::set<std::u16string> original;
};

// The cases share one tree and run in order, so each must hand it on unparked. Two opposite
// directions are a command line error (4), not a refusal (10).
TEST_F(Direction, ARunGoesOnlyTheWayItIsToldAndOtherwiseChangesNothing) {
    struct Case {
        const char* what;
        bool parkedFirst; // the tree is parked before the run
        std::vector<std::u16string> switches;
        std::string output;
        int status;
        bool changes; // the run parks or restores the tree
    } cases[] = {
        {"park an unparked tree", false, {u"--park"}, kCleanRunOutput, 0, true},
        {"park in any letter case", false, {u"--PARK"}, kCleanRunOutput, 0, true},
        {"restore a parked tree", true, {u"--restore"}, kCleanRunOutput, 0, true},
        {"park a parked tree", true, {u"--park"}, kStarted + kParkedAlready + kRefused, 10, false},
        {"restore an unparked tree",
         false,
         {u"--restore"},
         kStarted + kNothingToRestore + kRefused,
         10,
         false},
        {"test run told to restore an unparked tree",
         false,
         {u"-test", u"--restore"},
         kNothingToRestore + kRefused,
         10,
         false},
        {"test run told to park an unparked tree", false, {u"--park", u"-test"}, "1", 0, false},
        {"both ways",
         false,
         {u"--park", u"--restore"},
         "Fernwick: Wrong command line switch '--restore'.\n\nFernwick finished with code 4.\n",
         4,
         false},
        {"one way twice", true, {u"--restore", u"--restore"}, kCleanRunOutput, 0, true},
    };
    for (const Case& c : cases) {
        // Without a direction switch the run parks, because the tree holds no name list at this
        // point.
        if (c.parkedFirst) {
            ASSERT_EQ(RunFernwick({Root()}).exitCode, 0) << c.what;
        }
        // Taken after the optional parking: a refused --park must leave the parked tree, not the
        // original one.
        const std::set<std::u16string> before = scratch.ListTree();
        std::vector<std::u16string> arguments = c.switches;
        arguments.push_back(Root());
        const fw::ProcessResult result = RunFernwick(arguments);
        EXPECT_EQ(result.output, c.output) << c.what;
        EXPECT_EQ(result.exitCode, c.status) << c.what;
        if (c.changes) {
            // A run that changes things ends at the original listing exactly when it began parked.
            // For --park on an unparked tree, parkedFirst is false, so the listing must differ
            // from the original.
            EXPECT_EQ(scratch.ListTree() == original, c.parkedFirst) << c.what;
        } else {
            EXPECT_EQ(scratch.ListTree(), before) << c.what;
        }
        // Back to the unparked tree for the next case.
        if (scratch.Exists(u"root/~FileList~.txt")) {
            // With a list present, the same command without a switch restores.
            ASSERT_EQ(RunFernwick({Root()}).exitCode, 0);
        }
        // Fatal, because the next case would start from the wrong tree.
        ASSERT_EQ(scratch.ListTree(), original) << c.what;
    }
}

} // namespace
} // namespace fwtest
