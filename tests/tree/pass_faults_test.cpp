// Failure paths of parking and restoring, with platform calls made to fail on
// purpose.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <chrono>
#include <set>

#include "core/exit_status.h"
#include "app/run_driver.h"
#include "core/decimal_text.h"
#include "core/output.h"
#include "core/run_state.h"
#include "fs/fault_injection.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "fs/utf8.h"
#include "tests/support/captured_output.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

class PassFaults : public ScratchTest {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.AddFolder(u"root")); }
    void TearDown() override { fw::ClearInjectedFaults(); }
    // One run of the program in this process, as its command line would start it.
    int RunInProcess() {
        fw::Run() = fw::RunState();
        output.clear();
        int status = fwtest::RunProgramCapturing({u"fernwick", scratch.PathOf(u"root")}, output);
        fw::ClearInjectedFaults();
        return status;
    }
    std::string ListBytes() { return scratch.ReadBytes(u"root/~FileList~.txt"); }
    // The program's own section, as a list of that section alone would be.
    std::string ProgramSectionBytes() {
        return Utf16LeFile(FirstSection(Utf16LeLines(ListBytes())));
    }
    std::vector<std::u16string> FolderRecordLines() {
        return SectionLines(Utf16LeLines(ListBytes()), fw::GetProgramBaseName() + u" folders");
    }
    std::string ExpectedList(const std::vector<std::u16string>& entries) {
        std::vector<std::u16string> lines = {u"[" + fw::GetProgramBaseName() + u"]"};
        lines.insert(lines.end(), entries.begin(), entries.end());
        return Utf16LeFile(lines);
    }
    static std::u16string ErrorLine(fw::ErrorCode code) {
        return u"Error Code: (" + fw::DecimalText(code) + u")";
    }
    std::u16string output;
};

#ifndef _WIN32
// A process allowed few open files parks in smaller batches: the batch's own handles of
// the folders its files come from stay within what the process may open.
TEST_F(PassFaults, FewOpenFilesAllowedMakeSmallerBatchesAndEveryFileParks) {
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(scratch.AddFile(u"root/d" + fw::DecimalText(i) + u"/\u00e9.txt", "e"));
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 48;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const size_t spare = fw::SpareFolderHandles(256);
    const int status = RunInProcess();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(spare, 12u);
    EXPECT_EQ(status, 0) << Printable(output);
    for (int i = 1; i <= 60; ++i)
        EXPECT_EQ(scratch.ReadBytes(u"root/~~~" + fw::DecimalText(i)), "e") << i;
}
#endif

TEST_F(PassFaults, FailedMoveIsReportedTheFileStaysAndItsNumberIsUsedUp) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "u"));
    // Every try of the first move fails.
    fw::InjectFault(
        {fw::SysCall::MoveEntry, fw::kErrorAccessDenied, u"", 0, fw::kTriesOnSharingFailure});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorAccessDenied)), std::u16string::npos);
    EXPECT_NE(output.find(u"finished with code " + fw::DecimalText(fw::kErrorAccessDenied)),
              std::u16string::npos);
    // Exactly one of the two moved, under number 2; the list holds only that
    // entry.
    bool eMoved = !scratch.Exists(u"root/\u00e9.txt");
    EXPECT_NE(eMoved, !scratch.Exists(u"root/\u00fc.txt"));
    EXPECT_FALSE(scratch.Exists(u"root/~~~1"));
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~2"), eMoved ? "e" : "u");
    EXPECT_EQ(ListBytes(), ExpectedList({eMoved ? u"2=\u00e9.txt" : u"2=\u00fc.txt"}));
}

// Another program's handle in the way for a moment (a virus scanner, an indexer), or a
// network share's moment of trouble: the run tries again, and a call that fails fewer times
// than it tries still succeeds. Making and removing folders are tried again too.
TEST_F(PassFaults, CallsThatFailByAMomentsSharingAreTriedAgain) {
    if (fw::kTriesOnSharingFailure == 1) GTEST_SKIP() << "POSIX opens share all: no retries";
    const struct {
        const char* what;
        fw::SysCall call;
        fw::ErrorCode code;
        const char16_t* pathContains;
    } cases[] = {
        {"parking move", fw::SysCall::MoveEntry, fw::kErrorSharingViolation, u"\u00e9"},
        {"parking move, access denied", fw::SysCall::MoveEntry, fw::kErrorAccessDenied, u"\u00e9"},
        {"parking move, lock violation", fw::SysCall::MoveEntry, 33, u"\u00e9"},
        {"restoring move", fw::SysCall::MoveEntry, fw::kErrorSharingViolation, u"~~~1"},
        {"opening the list", fw::SysCall::OpenFile, fw::kErrorSharingViolation, u"~FileList~"},
        {"deleting the list", fw::SysCall::DeleteEntry, fw::kErrorSharingViolation,
         u"~FileList~.txt"},
        {"parking move, network name deleted", fw::SysCall::MoveEntry, 64, u"\u00e9"},
        {"restoring move, network time-out", fw::SysCall::MoveEntry, 121, u"~~~1"},
        {"restoring move, network unreachable", fw::SysCall::MoveEntry, 1231, u"~~~1"},
        {"removing an emptied folder", fw::SysCall::RemoveFolder, fw::kErrorSharingViolation,
         u"root\\d"},
        {"removing an emptied folder, network name deleted", fw::SysCall::RemoveFolder, 64,
         u"root\\d"},
        // A recorded folder is made under a name of the run's own, then moved to its name.
        {"making a recorded folder", fw::SysCall::MakeFolder, fw::kErrorSharingViolation,
         u"~FileList~.made"},
        {"making a recorded folder, network time-out", fw::SysCall::MakeFolder, 121,
         u"~FileList~.made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(scratch.AddFile(u"root/d/\u00e9.txt", "e"));
        const auto before = scratch.ListTree();
        const auto start = std::chrono::steady_clock::now();
        fw::InjectFault({c.call, c.code, c.pathContains, 0, fw::kTriesOnSharingFailure - 1});
        EXPECT_EQ(RunInProcess(), 0) << fw::Utf16ToUtf8(output);
        EXPECT_TRUE(scratch.Exists(u"root/~~~1"));
        fw::InjectFault({c.call, c.code, c.pathContains, 0, fw::kTriesOnSharingFailure - 1});
        EXPECT_EQ(RunInProcess(), 0) << fw::Utf16ToUtf8(output);
        EXPECT_EQ(scratch.ListTree(), before);
        // The pauses before the tries were taken (25 ms, 50 ms, ... for nine failures): the
        // call met its fault.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25 * 45));
        ASSERT_TRUE(RemoveTree(scratch.PathOf(u"root/d")));
    }
}

// A handle that stays in the way fails the call after the last try, and only that call.
TEST_F(PassFaults, ASharingFailureThatOutlastsTheTriesIsReported) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e"));
    fw::InjectFault(
        {fw::SysCall::MoveEntry, fw::kErrorSharingViolation, u"", 0, fw::kTriesOnSharingFailure});
    EXPECT_EQ(RunInProcess(), fw::ExitStatusOfCode(fw::kErrorSharingViolation));
    EXPECT_NE(output.find(ErrorLine(fw::kErrorSharingViolation)), std::u16string::npos);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "e");
    EXPECT_FALSE(scratch.Exists(u"root/~~~1"));
}

// "X:" whose full form cannot be had is refused, never taken as it stands: it would name
// the drive's current folder for some calls and its top for others.
TEST_F(PassFaults, ADrivesCurrentFolderThatCannotBeSettledIsRefused) {
    if (!fw::kPathsHaveDrives) GTEST_SKIP() << "POSIX paths have no drives";
    const std::u16string root = scratch.PathOf(u"root");
    for (const std::u16string& folder : {root.substr(0, 2), root.substr(0, 2) + u"root"}) {
        // Only the settling fails: the folder itself is there to be found.
        fw::InjectFault({fw::SysCall::GetFullPathForm, fw::kErrorPathNotFound, u"", 0, 1});
        fw::Run() = fw::RunState();
        output.clear();
        const int status = fwtest::RunProgramCapturing({u"fernwick", folder}, output);
        fw::ClearInjectedFaults();
        EXPECT_EQ(status, 2) << fw::Utf16ToUtf8(folder);
        EXPECT_EQ(output,
                  u"Fernwick: Argument must be an existent directory.\n\nFernwick "
                  u"finished with code 2.\n")
            << fw::Utf16ToUtf8(output);
    }
    EXPECT_EQ(scratch.ListTree(), (std::set<std::u16string>{u"root/"}));
}

TEST_F(PassFaults, EntryThatCannotBeWrittenLeavesTheFileInPlace) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e"));
    // The list's first write is its header; the second is the first entry.
    fw::InjectFault({fw::SysCall::WriteFile, fw::kErrorAccessDenied, u"~FileList~", 1, 1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorAccessDenied)), std::u16string::npos);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "e");
    EXPECT_FALSE(scratch.Exists(u"root/~~~1"));
    // A list that records nothing is not left to make the next run a restoring one.
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(PassFaults, RestoreFolderCreationFailureKeepsPlaceholderAndEntry) {
    ASSERT_TRUE(scratch.AddFile(u"root/a/\u00e9.txt", "e"));
    ASSERT_EQ(RunInProcess(), 0);
    fw::InjectFault({fw::SysCall::MakeFolder, fw::kErrorAccessDenied, u"", 0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorAccessDenied)), std::u16string::npos);
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "e");
    EXPECT_EQ(ProgramSectionBytes(), ExpectedList({u"1=a\\\u00e9.txt"}));
    // Nothing was made, so the record still waits for its folder, which a later run makes.
    const std::vector<std::u16string> records = FolderRecordLines();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].substr(0, 10), u"1 removed ");
    EXPECT_EQ(records[0].substr(records[0].size() - 2), u"=a");
    EXPECT_EQ(RunInProcess(), 0);
    EXPECT_EQ(scratch.ReadBytes(u"root/a/\u00e9.txt"), "e");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

// A restoring batch flushes every folder it moved files into before their entries go: a
// folder whose flush fails, whichever it is (the one the last file went into too), keeps
// every entry of the batch, and the next run settles them.
TEST_F(PassFaults, AFolderTheBatchCannotFlushKeepsEveryEntryOfTheBatch) {
    const std::vector<std::u16string> folders = {u"alpha", u"beta", u"gamma"};
    for (const std::u16string& folder : folders) {
        ASSERT_TRUE(scratch.AddFile(u"root/" + folder + u"/keep.txt", "k"));
        ASSERT_TRUE(scratch.AddFile(u"root/" + folder + u"/\u00e9.txt", "e"));
    }
    for (const std::u16string& failing : folders) {
        SCOPED_TRACE(Printable(failing));
        ASSERT_EQ(RunInProcess(), 0) << Printable(output);
        const std::string parked = ProgramSectionBytes();
        fw::InjectFault({fw::SysCall::FlushFile, fw::kErrorAccessDenied, failing, 0, -1});
        EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
        EXPECT_NE(output.find(u"flushing the folder"), std::u16string::npos) << Printable(output);
        for (const std::u16string& folder : folders)
            EXPECT_EQ(scratch.ReadBytes(u"root/" + folder + u"/\u00e9.txt"), "e");
        EXPECT_EQ(ProgramSectionBytes(), parked);
        EXPECT_EQ(RunInProcess(), 0) << Printable(output);
        EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
    }
}

TEST_F(PassFaults, FailedEntryRemovalAfterTheMoveIsReported) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e"));
    ASSERT_EQ(RunInProcess(), 0);
    fw::InjectFault({fw::SysCall::WriteFile, fw::kErrorAccessDenied, u"~FileList~", 0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorAccessDenied)), std::u16string::npos);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "e");
}

TEST_F(PassFaults, BackupThatCannotBeMadeKeepsTheTarget) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "parked"));
    ASSERT_EQ(RunInProcess(), 0);
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "standing"));
    ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", "[update]\nbackup=old\n"));
    fw::InjectFault({fw::SysCall::CopyEntry, fw::kErrorAccessDenied, u"root_old", 0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "standing");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "parked");
    EXPECT_FALSE(scratch.Exists(u"root_old/\u00e9.txt"));
    EXPECT_EQ(RunInProcess(), 0);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "parked");
    EXPECT_EQ(scratch.ReadBytes(u"root_old/\u00e9.txt"), "standing");
}

// A restored file's entry goes only once its folder is flushed: when the flush fails, the
// file is home with its entry, which the next run settles.
TEST_F(PassFaults, AFolderFlushThatFailsKeepsTheEntriesOfTheBatch) {
    ASSERT_TRUE(scratch.AddFile(u"root/a/keep.txt", "k"));
    ASSERT_TRUE(scratch.AddFile(u"root/a/\u00e9.txt", "e"));
    ASSERT_EQ(RunInProcess(), 0);
    fw::InjectFault({fw::SysCall::FlushFile, fw::kErrorAccessDenied, scratch.PathOf(u"root/a"),
                     0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorAccessDenied)), std::u16string::npos);
    EXPECT_EQ(scratch.ReadBytes(u"root/a/\u00e9.txt"), "e");
    EXPECT_EQ(ProgramSectionBytes(), ExpectedList({u"1=a\\\u00e9.txt"}));
    EXPECT_EQ(RunInProcess(), 0);
    EXPECT_EQ(scratch.ReadBytes(u"root/a/\u00e9.txt"), "e");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

// A backup is made under its temporary name and only then moved to its place: when that move
// fails, nothing is at the backup's place, no temporary is left, and the target stays.
TEST_F(PassFaults, ABackupThatCannotTakeItsPlaceKeepsTheTarget) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "parked"));
    ASSERT_EQ(RunInProcess(), 0);
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "standing"));
    ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", "[update]\nbackup=old\n"));
    fw::InjectFault(
        {fw::SysCall::MoveEntry, fw::kErrorAccessDenied, u"~~~0.backup-in-progress", 0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "standing");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "parked");
    EXPECT_FALSE(scratch.Exists(u"root_old/\u00e9.txt"));
    EXPECT_FALSE(scratch.Exists(u"root_old/~~~0.backup-in-progress"));
    EXPECT_EQ(RunInProcess(), 0);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "parked");
    EXPECT_EQ(scratch.ReadBytes(u"root_old/\u00e9.txt"), "standing");
}

// What a run cut short while making a backup leaves is never the oldest backup, and is gone
// after the next restoring run, whether that run replaces a file or not.
TEST_F(PassFaults, APartialBackupLeftBehindIsDeletedAndNeverTheOldest) {
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing ? "replacing" : "not replacing");
        ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "parked"));
        ASSERT_EQ(RunInProcess(), 0);
        if (replacing) {
            ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "standing"));
        }
        ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", "[update]\nbackup=old\n"));
        ASSERT_TRUE(scratch.AddFile(u"root_old/~~~0.backup-in-progress", "sta"));
        EXPECT_EQ(RunInProcess(), 0);
        EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "parked");
        EXPECT_FALSE(scratch.Exists(u"root_old/~~~0.backup-in-progress"));
        EXPECT_EQ(scratch.Exists(u"root_old/\u00e9.txt"), replacing);
        if (replacing) {
            EXPECT_EQ(scratch.ReadBytes(u"root_old/\u00e9.txt"), "standing");
        }
        ASSERT_TRUE(RemoveTree(scratch.PathOf(u"root_old")));
        ASSERT_TRUE(RemoveTree(scratch.PathOf(u"root")) && scratch.AddFolder(u"root"));
    }
}

TEST_F(PassFaults, FailedReplacementLeavesTheOldFileUntouched) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "parked"));
    ASSERT_EQ(RunInProcess(), 0);
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "in use"));
    // The first move, which never replaces, meets the file; the replacing move
    // then fails as it does for a file another program holds open.
    const fw::ErrorCode kSharingViolation = 32;
    fw::InjectFault({fw::SysCall::MoveEntry, kSharingViolation, u"~~~1", 1, -1});
    // On Windows the code is also the status of a folder in use by another run, so the run
    // ends with the status of a colliding code there; the error line shows the code.
    EXPECT_EQ(RunInProcess(), fw::ExitStatusOfCode(kSharingViolation));
    EXPECT_NE(output.find(ErrorLine(kSharingViolation)), std::u16string::npos);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "in use");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "parked");
    EXPECT_EQ(ListBytes(), ExpectedList({u"1=\u00e9.txt"}));
    EXPECT_EQ(RunInProcess(), 0);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "parked");
}

TEST_F(PassFaults, AFolderTheWalkCannotEnumerateDropsNoEntry) {
    ASSERT_TRUE(scratch.AddFile(u"root/a/\u00e9.txt", "e"));
    ASSERT_TRUE(scratch.AddFile(u"root/sealed/x.txt", "x"));
    ASSERT_EQ(RunInProcess(), 0);
    // The placeholder may sit in the folder the walk could not see, so its entry
    // stays.
    ASSERT_TRUE(
        fw::MoveTestEntry(scratch.PathOf(u"root/~~~1"), scratch.PathOf(u"root/sealed/~~~1")));
    fw::InjectFault({fw::SysCall::FindFirst, fw::kErrorAccessDenied, u"sealed", 0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_NE(output.find(u"  listing 'sealed'"), std::u16string::npos)
        << fwtest::Printable(output);
    EXPECT_EQ(ProgramSectionBytes(), ExpectedList({u"1=a\\\u00e9.txt"}));
    EXPECT_EQ(RunInProcess(), 0);
    EXPECT_EQ(scratch.ReadBytes(u"root/a/\u00e9.txt"), "e");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(PassFaults, AListingCutShortIsAnErrorAndDropsNoEntry) {
    // The tree already holds every file (restored over an earlier copy): a walk taken as
    // complete after a failed listing would drop every entry it did not meet.
    const char16_t* const names[] = {u"\u00e91", u"\u00e92", u"\u00e93", u"\u00e94", u"\u00e95"};
    for (const char16_t* name : names)
        ASSERT_TRUE(scratch.AddFile(u"root/" + std::u16string(name), "e"));
    ASSERT_EQ(RunInProcess(), 0);
    for (const char16_t* name : names)
        ASSERT_TRUE(scratch.AddFile(u"root/" + std::u16string(name), "earlier copy"));
    // The root's listing fails part-way, as a share that drops its connection does.
    const fw::ErrorCode cut = fw::kPathsHaveDrives ? 64 : 5; // ERROR_NETNAME_DELETED, EIO
    fw::InjectFault({fw::SysCall::FindNext, cut, u"", 3, -1});
    EXPECT_EQ(RunInProcess(), cut);
    EXPECT_NE(output.find(u"  listing "), std::u16string::npos) << fwtest::Printable(output);
    // Every entry left names a placeholder that is still there.
    const std::map<std::u16string, std::u16string> left = fwtest::ListEntries(
        fwtest::Utf16LeLines(ListBytes()));
    EXPECT_GE(left.size(), 3u);
    for (const auto& entry : left)
        EXPECT_TRUE(scratch.Exists(u"root/~~~" + entry.first)) << fwtest::Printable(entry.first);
    EXPECT_EQ(RunInProcess(), 0);
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
    for (const char16_t* name : names)
        EXPECT_EQ(scratch.ReadBytes(u"root/" + std::u16string(name)), "e");
}

TEST_F(PassFaults, AParkingMoveThatMeetsWhatHasItsPlaceholdersNameReplacesNothing) {
    // The walk lists the root first; the second listing, of the names the root holds under
    // a placeholder's name, fails, so the number of what stands there is handed out.
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "old placeholder"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e"));
    fw::InjectFault({fw::SysCall::FindFirst, fw::kErrorAccessDenied, u"root", 1, 1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAlreadyExists);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorAlreadyExists)), std::u16string::npos);
    EXPECT_NE(output.find(u"the root folder holds that name already"), std::u16string::npos);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "e");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "old placeholder");
}

TEST_F(PassFaults, AProgramCopyNoAttemptCouldMakeIsReportedOnce) {
    ASSERT_TRUE(scratch.AddFile(u"root/a/\u00e9.txt", "e"));
    ASSERT_TRUE(scratch.AddFile(u"root/b/plain.txt", "p"));
    // The copy is made under a name of the run's own before it takes the program's name.
    fw::InjectFault({fw::SysCall::CopyEntry, fw::kErrorAccessDenied, u"~FileList~.copy", 0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    size_t first = output.find(ErrorLine(fw::kErrorAccessDenied));
    ASSERT_NE(first, std::u16string::npos);
    EXPECT_EQ(output.find(ErrorLine(fw::kErrorAccessDenied), first + 1), std::u16string::npos);
    EXPECT_NE(output.find(u"copying the program to '" + fw::GetProgramFileName() + u"'"),
              std::u16string::npos);
    EXPECT_FALSE(scratch.Exists(u"root/" + fw::GetProgramFileName()));
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "e");
}

} // namespace
} // namespace fwtest
