// A folder the system cannot lock as a folder (NFS locks only files open for writing): the run
// locks the folder's lock file instead, a run that locked the folder itself still sees it, and
// a run that can lock neither does not run. POSIX only: on Windows the lock is the file.
#include <gtest/gtest.h>

#include <string>

#include "core/decimal_text.h"
#include "core/run_state.h"
#include "fs/fault_injection.h"
#include "fs/platform.h"
#include "fs/run_lock.h"
#include "tests/support/captured_output.h"
#include "tests/support/entry_calls.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

class RunLockFallback : public ScratchTest {
protected:
    void SetUp() override {
        if (fw::kPathsHaveDrives) GTEST_SKIP() << "the Windows lock is always its file";
        ASSERT_TRUE(scratch.AddFile(u"tree/\u00e9t\u00e9/a.txt", "a"));
        tree = scratch.PathOf(u"tree");
    }
    void TearDown() override {
        fw::ClearInjectedFaults();
        fw::ReleaseRunLock();
    }
    // The folder's own lock fails as on NFS; with both, so does the lock file's.
    void FailFolderLock(bool lockFileToo) {
        fw::InjectFault({fw::SysCall::LockFolder, kNoLocks, tree, 0, lockFileToo ? -1 : 1});
    }
    int RunInProcess(std::u16string& output) {
        fw::Run() = fw::RunState();
        const int status = RunProgramCapturing({u"fernwick", tree}, output);
        fw::ClearInjectedFaults();
        return status;
    }

    static constexpr fw::ErrorCode kNoLocks = 37; // ENOLCK on Linux; any code but "in use"
    std::u16string tree;
};

TEST_F(RunLockFallback, TheLockFileStandsInAndGoesWithTheLock) {
    FailFolderLock(false);
    ASSERT_TRUE(TakeRunLockAt(tree)) << "error " << fw::GetLastErrorCode();
    EXPECT_TRUE(scratch.Exists(u"tree/~FileList~.lock"));
    // A run that locks the folder itself finds the lock file held: in use, nothing changed.
    const auto before = scratch.ListTree();
    const fw::ProcessResult second = RunFernwick({tree});
    EXPECT_EQ(second.exitCode, fw::kErrorSharingViolation) << second.output;
    EXPECT_EQ(second.output.find("Fernwick: Folder is in use by another run.\n"), 0u)
        << second.output;
    EXPECT_EQ(scratch.ListTree(), before);
    fw::ReleaseRunLock();
    EXPECT_FALSE(scratch.Exists(u"tree/~FileList~.lock"));

    // A whole run through the lock file parks and leaves nothing of the lock.
    FailFolderLock(false);
    std::u16string output;
    EXPECT_EQ(RunInProcess(output), 0) << Printable(output);
    EXPECT_TRUE(scratch.Exists(u"tree/~~~1"));
    EXPECT_FALSE(scratch.Exists(u"tree/~FileList~.lock"));
}

TEST_F(RunLockFallback, ARunThatCanLockNeitherDoesNotRun) {
    const auto before = scratch.ListTree();
    FailFolderLock(true);
    std::u16string output;
    EXPECT_EQ(RunInProcess(output), kNoLocks) << Printable(output);
    EXPECT_EQ(output.find(u"Fernwick: The folder cannot be locked against another run. Nothing "
                          u"was changed.\n"),
              0u)
        << Printable(output);
    EXPECT_NE(output.find(u"Error Code: (" + fw::DecimalText(kNoLocks) + u")"),
              std::u16string::npos);
    EXPECT_EQ(output.find(u"Fernwick started."), std::u16string::npos);
    EXPECT_NE(output.find(u"Fernwick finished with code " + fw::DecimalText(kNoLocks) + u"."),
              std::u16string::npos);
    EXPECT_EQ(scratch.ListTree(), before);
}

} // namespace
} // namespace fwtest
