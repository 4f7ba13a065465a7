// One run at a time per root folder: a run started while another holds the folder changes
// nothing and says so; a holder that died never blocks the next run, and a complete run
// leaves nothing of its lock in the tree.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/run_lock.h"
#include "fs/sys.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"
#include "tests/support/entry_calls.h"

namespace fwtest {
namespace {

const std::string kInUse = "Fernwick: Folder is in use by another run.\n";

class RunLock : public ScratchTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.AddFile(u"tree/\u00e9t\u00e9/a.txt", "a"));
        ASSERT_TRUE(scratch.AddFile(u"tree/plain/b.txt", "b"));
        tree = scratch.PathOf(u"tree");
    }
    std::u16string tree;
};

TEST_F(RunLock, ASecondRunOnAHeldFolderRefusesAndChangesNothing) {
    const auto before = scratch.ListTree();
    ASSERT_TRUE(fwtest::TakeRunLockAt(tree)) << "error " << fw::GetLastErrorCode();
    fw::ProcessResult second = RunFernwick({tree});
    fw::ReleaseRunLock();
    const int code = fw::kErrorSharingViolation;
    EXPECT_EQ(second.output,
              kInUse + "\nFernwick finished with code " + std::to_string(code) + ".\n");
    EXPECT_EQ(second.exitCode, code);
    // Standard error says which folder and why, in words.
    EXPECT_EQ(second.errorOutput, "  another run of the program holds the lock on '" +
                                      OutputOf(tree) +
                                      "'; nothing was changed. Run it again when that run has "
                                      "finished.\n");
    EXPECT_EQ(scratch.ListTree(), before);

    // A test run changes nothing and takes no lock.
    ASSERT_TRUE(fwtest::TakeRunLockAt(tree));
    fw::ProcessResult test = RunFernwick({u"-test", tree});
    fw::ReleaseRunLock();
    EXPECT_EQ(test.output, "1");
    EXPECT_EQ(test.exitCode, 0);
}

TEST_F(RunLock, ARunInsideAHeldRootRefusesAndChangesNothing) {
    const auto before = scratch.ListTree();
    ASSERT_TRUE(fwtest::TakeRunLockAt(tree)) << "error " << fw::GetLastErrorCode();
    fw::ProcessResult inner = RunFernwick({scratch.PathOf(u"tree/\u00e9t\u00e9")});
    fw::ReleaseRunLock();
    EXPECT_EQ(inner.exitCode, fw::kErrorSharingViolation) << inner.output;
    EXPECT_EQ(inner.output.find(kInUse), 0u) << inner.output;
    // The folder named is the one whose run holds the lock.
    std::u16string holder;
    ASSERT_TRUE(fw::GetFullPathForm(tree, holder));
    EXPECT_EQ(inner.errorOutput, "  another run of the program holds the lock on '" +
                                     OutputOf(holder) + "', a folder that holds '" +
                                     OutputOf(scratch.PathOf(u"tree/\u00e9t\u00e9")) +
                                     "'; nothing was changed. Run it again when that run has "
                                     "finished.\n");
    EXPECT_EQ(scratch.ListTree(), before);
}

TEST_F(RunLock, ARunAroundAHeldFolderRefusesAndChangesNothing) {
    if (fwtest::RunningUnderWine())
        GTEST_SKIP() << "Windows has no shared folder lock: a run only sees runs around it";
    const auto before = scratch.ListTree();
    ASSERT_TRUE(fwtest::TakeRunLockAt(scratch.PathOf(u"tree/plain")));
    fw::ProcessResult outer = RunFernwick({tree});
    fw::ReleaseRunLock();
    EXPECT_EQ(outer.exitCode, fw::kErrorSharingViolation) << outer.output;
    EXPECT_EQ(outer.errorOutput,
              "  another run of the program holds the lock on a folder inside '" + OutputOf(tree) +
                  "'; nothing was changed. Run it again when that run has "
                  "finished.\n");
    EXPECT_EQ(scratch.ListTree(), before);
    // Runs on two folders side by side do not stand in each other's way.
    ASSERT_TRUE(fwtest::TakeRunLockAt(scratch.PathOf(u"tree/plain")));
    fw::ProcessResult beside = RunFernwick({scratch.PathOf(u"tree/\u00e9t\u00e9")});
    fw::ReleaseRunLock();
    EXPECT_EQ(beside.exitCode, 0) << beside.output;
}

TEST_F(RunLock, ACompleteRunLeavesNothingOfTheLock) {
    const auto before = scratch.ListTree();
    EXPECT_EQ(RunFernwick({tree}).output, kCleanRunOutput);
    EXPECT_TRUE(scratch.Exists(u"tree/~~~1"));
    EXPECT_FALSE(scratch.Exists(u"tree/~FileList~.lock"));
    EXPECT_EQ(RunFernwick({tree}).output, kCleanRunOutput);
    EXPECT_EQ(scratch.ListTree(), before);
}

// Run by the test below in a child process: takes the lock of its working folder and ends
// the process at once, without any clean-up, as a crash would.
TEST(RunLockHolder, DISABLED_TakesTheLockOfItsFolderAndDies) {
    if (!fwtest::TakeRunLockAt(fw::GetCurrentFolder())) std::_Exit(3);
    std::_Exit(7);
}

TEST_F(RunLock, AHolderThatDiedDoesNotBlock) {
    fw::ProcessResult holder;
    ASSERT_TRUE(
        fw::RunProcess(fw::GetProgramPath(),
                       {u"--gtest_filter=RunLockHolder.*", u"--gtest_also_run_disabled_tests"},
                       tree, holder));
    ASSERT_EQ(holder.exitCode, 7) << holder.output;
    EXPECT_EQ(RunFernwick({tree}).output, kCleanRunOutput);
    EXPECT_TRUE(scratch.Exists(u"tree/~~~1"));
    EXPECT_FALSE(scratch.Exists(u"tree/~FileList~.lock"));
}

} // namespace
} // namespace fwtest
