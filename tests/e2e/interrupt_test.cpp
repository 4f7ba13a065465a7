// An interrupt (Ctrl-C) stops a run between two files; the next runs bring the tree back.
#include <gtest/gtest.h>

#include <string>

#include "fs/attributes.h"
#include "fs/console.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fwtest {
namespace {

const char kInterrupted[] = "\nFernwick interrupted: run it again to finish.\n";
const char kParkingInterrupted[] =
    "\nFernwick interrupted: the next run puts the parked files back, and the one after it "
    "parks the tree.\n";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class Interrupt : public ScratchTest {
protected:
    // Enough localized files that a run is still under way when the interrupt arrives: the
    // test interrupts as soon as the name list exists, after the first file is parked.
    void SetUp() override {
        for (int folder = 0; folder < 30; ++folder)
            for (int file = 0; file < 100; ++file)
                ASSERT_TRUE(scratch.AddFile(u"root/d\u00e9" + Number(folder) + u"/f" +
                                                Number(file) + u".txt",
                                            "x"));
        ASSERT_TRUE(scratch.AddFile(u"root/plain/kept.txt", "k"));
        before = scratch.ListTree();
    }
    static std::u16string Number(int value) {
        std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }
    std::u16string Root() const { return scratch.PathOf(u"root"); }

    // Starts a run on the root and interrupts it once the file has appeared.
    fw::ProcessResult InterruptWhenPresent(const std::u16string& relative) {
        fw::StartedProcess started;
        fw::ProcessResult result;
        EXPECT_TRUE(fw::StartProcess(ProgramUnderTest(), {Root()}, u"", started));
        // Waits for the file, or a minute at most: a run that never makes it fails below.
        const uint64_t giveUp = fw::MonotonicMilliseconds() + 60000;
        while (fw::GetAttributes(scratch.PathOf(relative)) == fw::kInvalidAttributes &&
               fw::MonotonicMilliseconds() < giveUp) {}
        interruptSent = fw::InterruptProcess(started);
        const fw::ErrorCode error = fw::GetLastErrorCode();
        EXPECT_TRUE(fw::WaitForProcess(started, result));
        EXPECT_TRUE(interruptSent || fwtest::RunningUnderWine()) << "error " << error;
        result.output = WithLineFeedsOnly(result.output);
        result.errorOutput = WithLineFeedsOnly(result.errorOutput);
        return result;
    }

    std::set<std::u16string> before;
    bool interruptSent = false;
};

// Wine's GenerateConsoleCtrlEvent fails (error 12) for a child of a test program that ctest
// started; scripts/console-check.sh interrupts the Windows program under Wine through the
// SIGINT that Wine hands to the console's handler instead.
const char kNoInterruptUnderWine[] = "Wine cannot send a console's Ctrl-Break to the child here";

TEST_F(Interrupt, AParkingRunStopsBetweenTwoFilesAndTheNextRunPutsTheTreeBack) {
    fw::ProcessResult result = InterruptWhenPresent(u"root/~FileList~.txt");
    if (!interruptSent) GTEST_SKIP() << kNoInterruptUnderWine;
    ASSERT_EQ(result.exitCode, fw::kInterruptedExitStatus) << result.output;
    EXPECT_EQ(result.output, std::string("\nFernwick started.\n") + kParkingInterrupted);
    EXPECT_TRUE(scratch.Exists(u"root/~Parking~.txt"));
    EXPECT_NE(scratch.ListTree(), before);
    // No folder is removed, nor recorded: every one stands as it did.
    for (const std::u16string& entry : before) {
        if (entry.back() == u'/') {
            EXPECT_TRUE(scratch.IsFolder(entry)) << Printable(entry);
        }
    }

    // The next run restores what was parked and says why.
    result = RunFernwick({Root()});
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.errorOutput.find("left by a parking run that was cut short") !=
                std::string::npos)
        << result.errorOutput;
    EXPECT_EQ(scratch.ListTree(), before);
}

TEST_F(Interrupt, ARestoringRunStopsBetweenTwoFilesAndTheNextRunFinishesIt) {
    ASSERT_EQ(RunFernwick({Root()}).output, kCleanRunOutput);
    const std::set<std::u16string> parked = scratch.ListTree();
    // Restoring makes the first folder back before it moves the first file into it.
    fw::ProcessResult result = InterruptWhenPresent(u"root/d\u00e90");
    if (!interruptSent) GTEST_SKIP() << kNoInterruptUnderWine;
    ASSERT_EQ(result.exitCode, fw::kInterruptedExitStatus) << result.output;
    EXPECT_EQ(result.output, std::string("\nFernwick started.\n") + kInterrupted);
    EXPECT_TRUE(EndsWith(result.errorOutput, " left parked.\n")) << result.errorOutput;
    EXPECT_NE(scratch.ListTree(), parked);

    result = RunFernwick({Root()});
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(scratch.ListTree(), before);
}

} // namespace
} // namespace fwtest
