// Another program's attempts on the folders a run holds, made at chosen moments of the run: a
// restoring run's target folder with the folders on its way and the backup tree's folders, and
// the folder a parking batch moves its files out of. While the run holds them, no attempt to
// rename, remove or swap one gets through, and the run's moves land where the list says. And a
// root named through a link that is pointed elsewhere while the run works.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "fs/fault_injection.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/utf8.h"
#include "tests/support/captured_output.h"
#include "tests/support/file_bytes.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fwtest {
namespace {

using Tree = std::set<std::u16string>;

// Run by the tests below in a child process, in the scratch folder: for each full path that
// intrude.txt names (UTF-8, one a line), what another program can try on a folder: rename it,
// open it for deletion, and swap it for another folder (rename it away and make a folder at its
// name). Each attempt that gets through is printed on a line of its own.
TEST(FolderIntruder, DISABLED_TriesToMoveRemoveAndSwapEachFolder) {
    std::ifstream list("intrude.txt", std::ios::binary);
    std::string line;
    while (std::getline(list, line)) {
        const std::u16string folder = fw::Utf8ToUtf16(line);
        if (fw::MoveTestEntry(folder, folder + u"-moved"))
            std::printf("intruder: renamed %s\n", line.c_str());
        if (fw::OpenEntryForDeletion(folder))
            std::printf("intruder: opened for deletion %s\n", line.c_str());
        if (fw::MoveTestEntry(folder, folder + u"-swapped") && fw::MakeTestFolder(folder))
            std::printf("intruder: swapped %s\n", line.c_str());
    }
    std::fflush(stdout);
    std::_Exit(7);
}

class HeldFolders : public ScratchTest {
protected:
    void SetUp() override {
        if (!fw::kPathsHaveDrives)
            GTEST_SKIP() << "a POSIX folder held by descriptor may be renamed: the run's calls "
                            "follow it (HeldFileCalls)";
    }
    void TearDown() override { fw::ClearInjectedFaults(); }

    // Starts the intruder on the folders (relative to the scratch folder) and waits for it:
    // the attempts that got through.
    std::vector<std::string> Intrude(const std::vector<std::u16string>& folders) {
        ++intrusions;
        std::string names;
        for (const std::u16string& folder : folders)
            names += fw::Utf16ToUtf8(scratch.PathOf(folder)) + "\n";
        EXPECT_TRUE(WriteNewFile(scratch.PathOf(u"intrude.txt"), names));
        fw::ProcessResult result;
        EXPECT_TRUE(fw::RunProcess(fw::GetProgramPath(),
                                   {u"--gtest_filter=FolderIntruder.*",
                                    u"--gtest_also_run_disabled_tests"},
                                   scratch.Path(), result));
        EXPECT_EQ(result.exitCode, 7) << result.output;
        std::vector<std::string> done;
        size_t start = 0;
        for (size_t end; (end = result.output.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::string shown = result.output.substr(start, end - start);
            if (!shown.empty() && shown.back() == '\r') shown.pop_back();
            if (shown.compare(0, 10, "intruder: ") == 0) done.push_back(shown.substr(10));
        }
        return done;
    }

    // One run of the program in this process on the folder, as its command line would start it.
    int RunInProcess(const std::u16string& folder) {
        fw::Run() = fw::RunState();
        output.clear();
        const int status = RunProgramCapturing({u"fernwick", scratch.PathOf(folder)}, output);
        fw::ClearInjectedFaults();
        return status;
    }

    int intrusions = 0;
    std::u16string output;
};

TEST_F(HeldFolders, ARestoringRunsTargetAndBackupFoldersStayWhereTheyAreWhileItMovesIntoThem) {
    ASSERT_TRUE(scratch.AddFile(u"root/a/\u00e9/kept.txt", "old"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "parked"));
    ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", "[update]\r\nbackup=old\r\n"));
    ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt",
                                Utf16LeFile({u"[" + fw::GetProgramBaseName() + u"]",
                                             u"1=a\\\u00e9\\kept.txt"})));
    std::vector<std::string> whileBackingUp = {"not tried"}, whileReplacing = {"not tried"};
    // As the backup is copied, the target's folders and the backup tree's are held; as the
    // placeholder replaces the file, the target's.
    fw::InjectedFault atBackup{fw::SysCall::CopyEntry, 0, u"root_old", 0, 1};
    atBackup.onDue = [&] {
        whileBackingUp = Intrude({u"root", u"root/a", u"root/a/\u00e9", u"root_old",
                                  u"root_old/a", u"root_old/a/\u00e9"});
    };
    fw::InjectedFault atReplace{fw::SysCall::MoveEntry, 0, u"~~~1", 0, 1};
    atReplace.onDue = [&] { whileReplacing = Intrude({u"root/a", u"root/a/\u00e9"}); };
    fw::InjectFault(atBackup);
    fw::InjectFault(atReplace);

    EXPECT_EQ(RunInProcess(u"root"), 0) << fw::Utf16ToUtf8(output);
    EXPECT_EQ(intrusions, 2);
    EXPECT_EQ(whileBackingUp, std::vector<std::string>());
    EXPECT_EQ(whileReplacing, std::vector<std::string>());
    EXPECT_EQ(scratch.ReadBytes(u"root/a/\u00e9/kept.txt"), "parked");
    EXPECT_EQ(scratch.ReadBytes(u"root_old/a/\u00e9/kept.txt"), "old");
    EXPECT_EQ(scratch.ListTree(),
              (Tree{u"intrude.txt", u"root/", u"root/a/", u"root/a/\u00e9/",
                    u"root/a/\u00e9/kept.txt", u"root_old/", u"root_old/a/", u"root_old/a/\u00e9/",
                    u"root_old/a/\u00e9/kept.txt"}));
}

// A batch moves its files out of a folder after the walk has left it: its own handles hold the
// folder and the folders above it, and the root the files move into is held too.
TEST_F(HeldFolders, AParkingBatchsFolderStaysWhereItIsWhileItsFilesMoveOut) {
    ASSERT_TRUE(scratch.AddFile(u"root/d/e/\u00e9.txt", "e"));
    ASSERT_TRUE(scratch.AddFile(u"root/d/e/plain.txt", "p"));
    std::vector<std::string> whileMoving = {"not tried"};
    fw::InjectedFault atMove{fw::SysCall::MoveEntry, 0, u"\u00e9.txt", 0, 1};
    atMove.onDue = [&] { whileMoving = Intrude({u"root", u"root/d", u"root/d/e"}); };
    fw::InjectFault(atMove);

    EXPECT_EQ(RunInProcess(u"root"), 0) << fw::Utf16ToUtf8(output);
    EXPECT_EQ(intrusions, 1);
    EXPECT_EQ(whileMoving, std::vector<std::string>());
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "e");
    EXPECT_EQ(scratch.ReadBytes(u"root/d/e/plain.txt"), "p");
    EXPECT_FALSE(scratch.Exists(u"root/d/e/\u00e9.txt"));
}

// The root is settled once to the folder its link led to as the run began: a link pointed at
// another folder while the run works leads none of its calls there.
class RootThroughALink : public ScratchTest {
protected:
    void TearDown() override { fw::ClearInjectedFaults(); }
    Tree TreeOfSecond() const {
        Tree below;
        for (const std::u16string& entry : scratch.ListTree())
            if (entry.compare(0, 7, u"second/") == 0) below.insert(entry);
        return below;
    }
};

TEST_F(RootThroughALink, PointedElsewhereDuringTheRunChangesNothingOutsideTheFirstFolder) {
    for (const char16_t* tree : {u"first", u"second"}) {
        ASSERT_TRUE(scratch.AddFile(std::u16string(tree) + u"/\u00e9.txt", "top"));
        ASSERT_TRUE(scratch.AddFile(std::u16string(tree) + u"/d/\u00fc.txt", "below"));
    }
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"first"), scratch.PathOf(u"root"), true))
        GTEST_SKIP() << "this platform or user cannot create symbolic links"
                     << (RunningUnderWine() ? " (Wine reports a folder link made but makes none)"
                                            : "");
    const Tree second = TreeOfSecond();
    fw::InjectedFault atMove{fw::SysCall::MoveEntry, 0, u"", 0, 1};
    atMove.onDue = [&] {
        EXPECT_TRUE(fw::MoveTestEntry(scratch.PathOf(u"root"), scratch.PathOf(u"root-was")));
        EXPECT_TRUE(
            fw::CreateSymbolicLink(scratch.PathOf(u"second"), scratch.PathOf(u"root"), true));
    };
    fw::InjectFault(atMove);

    fw::Run() = fw::RunState();
    std::u16string output;
    EXPECT_EQ(RunProgramCapturing({u"fernwick", scratch.PathOf(u"root")}, output), 0)
        << fw::Utf16ToUtf8(output);
    EXPECT_EQ(TreeOfSecond(), second);
    // The listing's order numbers the placeholders.
    EXPECT_EQ((std::set<std::string>{scratch.ReadBytes(u"first/~~~1"),
                                     scratch.ReadBytes(u"first/~~~2")}),
              (std::set<std::string>{"top", "below"}));
    EXPECT_TRUE(scratch.Exists(u"first/~FileList~.txt"));
}

} // namespace
} // namespace fwtest
