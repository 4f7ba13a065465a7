// The line under each error of a failing run that says what was being done to which file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "core/output.h"
#include "core/run_state.h"
#include "fs/fault_injection.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/utf8.h"
#include "tests/support/captured_output.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

// For every "Error Code" line of the output, the first line after it that begins with two
// blanks, without its line end; the system's text and a "Last Error" line may come between.
std::vector<std::string> StepLines(const std::string& output) {
    std::vector<std::string> steps;
    size_t at = 0;
    // Each search resumes behind the last step line found. An error without a step line of its own
    // therefore takes the next error's, that error is passed over, and the result has fewer lines
    // than there were errors.
    while ((at = output.find("Error Code: (", at)) != std::string::npos) {
        size_t step = output.find("\n  ", at);
        if (step == std::string::npos) {
            steps.push_back("(no step line)");
            // No indented line follows this error, so none can follow a later one either; a single
            // marker stands for all that remain.
            break;
        }
        size_t end = output.find('\n', step + 1);
        // Drops the newline at step but keeps the two blanks. With step 40 and end 70 this takes
        // 29 characters, 41 to 69. If the output ends without a newline, end is npos and substr
        // stops at the end of the text.
        steps.push_back(output.substr(step + 1, end - step - 1));
        at = step + 1;
    }
    return steps;
}

// A relative path of the test's text ('/' between the parts) as the program prints it.
std::string Shown(const std::u16string& relative) {
    std::u16string native = relative;
    for (char16_t& c : native)
        if (c == u'/') c = fw::kPathSeparator;
    // Goes through the same conversion as the output captured in RunInProcess, so the two can be
    // compared as strings.
    return OutputOf(native);
}

// Tests that inject faults must use RunInProcess, since the fault table lives in this process; the
// others start the built program with RunFernwick. The list's section name has to suit whichever
// of the two runs.
class ErrorLines : public ScratchTest {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.AddFolder(u"root")); }
    // Also covers a test that stops early, so its faults can't reach the next one.
    void TearDown() override { fw::ClearInjectedFaults(); }
    std::u16string Root() const { return scratch.PathOf(u"root"); }

    // Writes a name list as parking would, with the given entry lines, for the program under
    // test or, in this process, for the test program itself.
    void WriteList(const std::vector<std::u16string>& entries, bool inProcess = false) {
        std::vector<std::u16string> lines = {
            u"[" + (inProcess ? fw::GetProgramBaseName() : ProgramSection()) + u"]"};
        // Entry lines go in unchanged, so callers write backslashes between folders on every
        // system, as the list does.
        lines.insert(lines.end(), entries.begin(), entries.end());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt", Utf16LeFile(lines)));
    }

    // One run of the program in this process, so the fault table reaches its platform calls.
    std::string RunInProcess() {
        // The run state is global to the process and would otherwise carry over from an earlier
        // run.
        fw::Run() = fw::RunState();
        std::u16string output;
        fwtest::RunProgramCapturing({u"fernwick", Root()}, output);
        // Faults last for one run: a test that runs again must inject them again.
        fw::ClearInjectedFaults();
        return OutputOf(output);
    }
};

TEST_F(ErrorLines, RefusedParkingMoveNamesTheFileAndItsPlaceholder) {
    ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "r"));
    // The fragment "sum" occurs in the file's name but not in '~~~1', so it picks out the move by
    // its source path.
    fw::InjectFault({fw::SysCall::MoveEntry, fw::kErrorAccessDenied, u"sum", 0, -1});
    std::string output = RunInProcess();
    EXPECT_EQ(StepLines(output),
              std::vector<std::string>{"  moving '" + Shown(u"docs/R\u00e9sum\u00e9.txt") +
                                       "' to '~~~1'"})
        << output;
}

TEST_F(ErrorLines, EntryThatCannotBeWrittenNamesTheFile) {
    // Only the folder's name is accented; the file has to be parked all the same, and the step
    // line must give its whole relative path.
    ASSERT_TRUE(scratch.AddFile(u"root/\u00d1and\u00fa/notes.txt", "n"));
    // The first write creates the list; the second, the entry's, fails.
    fw::InjectFault({fw::SysCall::WriteFile, fw::kErrorAccessDenied, u"~FileList~.txt", 1, 1});
    std::string output = RunInProcess();
    EXPECT_EQ(StepLines(output),
              std::vector<std::string>{"  adding '" + Shown(u"\u00d1and\u00fa/notes.txt") +
                                       "' to the name list as '~~~1'"})
        << output;
}

TEST_F(ErrorLines, MoveThatFailsNamesBothFilesInTheProgramsOutput) {
    ASSERT_TRUE(scratch.AddFile(u"root/docs/\u00e9t\u00e9.txt", "e"));
    // Here the fault is matched by the folder's name, and the last two fields keep their defaults.
    fw::InjectFault({fw::SysCall::MoveEntry, fw::kErrorAccessDenied, u"docs"});
    std::string output = RunInProcess();
    EXPECT_EQ(StepLines(output),
              std::vector<std::string>{"  moving '" + Shown(u"docs/\u00e9t\u00e9.txt") +
                                       "' to '~~~1'"})
        << output;
    // A refused move must leave the file where it was, with its bytes.
    EXPECT_EQ(scratch.ReadBytes(u"root/docs/\u00e9t\u00e9.txt"), "e");
}

TEST_F(ErrorLines, NameTheListCannotHoldIsNamedInTheProgramsOutput) {
    // 120 + 1 + 150 + 1 = 272 characters, over the limit of 259, while each single name stays
    // short enough for common file systems to create it.
    const std::u16string relative = std::u16string(120, u'f') + u"/" + std::u16string(150, u'n') +
                                    u"\u00e9";
    ASSERT_TRUE(scratch.AddFile(u"root/" + relative, "long"));
    // A second file that can be parked: the single step line expected below shows that only the
    // long path is reported.
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "short"));
    fw::ProcessResult result = RunFernwick({Root()});
    EXPECT_EQ(result.exitCode, fw::kErrorInvalidName);
    EXPECT_EQ(StepLines(result.output),
              std::vector<std::string>{"  parking '" + Shown(relative) +
                                       "': the path is longer than the name list can hold (259 "
                                       "characters); the file stays in place"})
        << result.output;
}

// The walk's order differs between file systems; the steps are compared as a sorted list.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Entry 1 climbs out of the root (into a, back to the root, then above it), entry 2 has a folder
// standing at its target, and entry 3 has no placeholder. Entry 4 is sound and must still be
// restored.
TEST_F(ErrorLines, RestoringRunNamesRefusedEntriesStuckTargetsAndMissingFiles) {
    WriteList(
        {u"1=a\\..\\..\\out.txt", u"2=\u00e9", u"3=docs\\gone \u00fc.txt", u"4=ok\\\u00fc.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "1"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "2"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9/inside.txt", "a folder stands at the target"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~4", "4"));
    fw::ProcessResult result = RunFernwick({Root()});
    // Three different errors occur, and the test does not pin down which of them sets the status.
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(Sorted(StepLines(result.output)),
              Sorted({"  restoring '~~~1' to '" + Shown(u"a/../../out.txt") + "'",
                      "  restoring '~~~2' to '\u00e9'",
                      "  looking for ~~~3 to restore '" + Shown(u"docs/gone \u00fc.txt") +
                          "': its placeholder is nowhere in the tree and no file stands at its "
                          "place; if the file is lost, let the entry go with --forget 3"}))
        << result.output;
    // The failures before it must not stop the remaining entry.
    EXPECT_EQ(scratch.ReadBytes(u"root/ok/\u00fc.txt"), "4");
}

// Entry 1 finds an older file at its target, which is copied to a backup folder first; entry 2
// needs a folder that doesn't exist yet. One fault hits each of these preparations, yet both
// errors must name the restore they belong to.
TEST_F(ErrorLines, FailedBackupAndFolderCreationNameThePlaceholderAndTarget) {
    ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", "[update]\r\nbackup=old\r\n"));
    WriteList({u"1=d\\\u00e9.txt", u"2=new\\\u00fc.txt"}, true);
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "new"));
    ASSERT_TRUE(scratch.AddFile(u"root/d/\u00e9.txt", "old"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "2"));
    fw::InjectFault({fw::SysCall::CopyEntry, fw::kErrorAccessDenied, u"root_old", 0, -1});
    fw::InjectFault({fw::SysCall::MakeFolder, fw::kErrorAccessDenied, u"new", 0, -1});
    std::string output = RunInProcess();
    EXPECT_EQ(Sorted(StepLines(output)),
              Sorted({"  restoring '~~~1' to '" + Shown(u"d/\u00e9.txt") + "'",
                      "  restoring '~~~2' to '" + Shown(u"new/\u00fc.txt") + "'"}))
        << output;
    // Without its backup the older file must not be replaced; a run that went on regardless would
    // leave "new" here.
    EXPECT_EQ(scratch.ReadBytes(u"root/d/\u00e9.txt"), "old");
}

TEST_F(ErrorLines, EntryThatCannotBeRemovedNamesTheRestoredFile) {
    WriteList({u"1=docs\\\u00e9.txt"}, true);
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "1"));
    // The fault hits writes to the list only, so the move itself succeeds and the failure comes
    // when the entry is to be taken out.
    fw::InjectFault({fw::SysCall::WriteFile, fw::kErrorAccessDenied, u"~FileList~", 0, -1});
    std::string output = RunInProcess();
    std::vector<std::string> steps = StepLines(output);
    // Guards steps[0] below. Only the first step is compared, so further errors from the same
    // blocked list don't matter.
    ASSERT_FALSE(steps.empty()) << output;
    EXPECT_EQ(steps[0],
              "  removing entry 1 of '" + Shown(u"docs/\u00e9.txt") + "' from the name list")
        << output;
    // The file is already home when removing its entry fails, and it must stay there.
    EXPECT_EQ(scratch.ReadBytes(u"root/docs/\u00e9.txt"), "1");
}

} // namespace
} // namespace fwtest
