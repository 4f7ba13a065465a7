// -q: standard error keeps only what goes with an error; standard output is what scripts have
// always read, with or without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

class Quiet : public ScratchTest {
protected:
    std::u16string Root() const { return scratch.PathOf(u"root"); }
};

// Each run twice, as it is and with -q, on the same tree state: standard output and status
// are the same, standard error is empty with -q unless the run met an error.
TEST_F(Quiet, OnlyErrorsAndTheLinesScriptsReadAreLeft) {
    ASSERT_TRUE(scratch.AddFile(u"root/d\u00e9j\u00e0/one.txt", "1"));
    ASSERT_TRUE(scratch.AddFolder(u"root/empty"));
    const std::string hint = "Try '";
    struct Case {
        const char* what;
        const char16_t* quietSwitch;
        std::vector<std::u16string> arguments; // the root follows
        bool quietStaysSilent;                 // with the switch, standard error is empty
    } cases[] = {
        {"parking", u"-q", {}, true},
        {"restoring", u"--QUIET", {}, true},
        {"a test run", u"-q", {u"-test"}, true},
        {"a wrong switch", u"-q", {u"-x"}, false},
        {"a refused direction", u"--quiet", {u"--restore"}, true},
    };
    for (const Case& c : cases) {
        // Each case runs on the tree as the one before left it: the loud run first, then the
        // tree is put back and the quiet run follows on the same state.
        const auto treeBefore = scratch.ListTree();
        std::vector<std::u16string> loudArguments = c.arguments;
        loudArguments.push_back(Root());
        const fw::ProcessResult loud = RunFernwick(loudArguments);
        // Undo the loud run: a run that parked or restored is followed by the opposite one.
        if (scratch.ListTree() != treeBefore) {
            ASSERT_EQ(RunFernwick({Root()}).exitCode, 0) << c.what;
        }
        ASSERT_EQ(scratch.ListTree(), treeBefore) << c.what;
        std::vector<std::u16string> quietArguments = {c.quietSwitch};
        quietArguments.insert(quietArguments.end(), c.arguments.begin(), c.arguments.end());
        quietArguments.push_back(Root());
        const fw::ProcessResult quiet = RunFernwick(quietArguments);
        EXPECT_EQ(quiet.output, loud.output) << c.what;
        EXPECT_EQ(quiet.exitCode, loud.exitCode) << c.what;
        if (c.quietStaysSilent) {
            EXPECT_EQ(quiet.errorOutput, "") << c.what;
        } else {
            EXPECT_EQ(quiet.errorOutput.compare(0, hint.size(), hint), 0) << quiet.errorOutput;
        }
    }
}

// An entry that cannot be restored is still reported on standard output, and the run's status
// says so; the summary that counts it is left out.
TEST_F(Quiet, ErrorLinesStay) {
    ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt", Utf16LeFile({u"[" + ProgramSection() + u"]",
                                                                     u"1=gone\\\u00fc.txt"})));
    const fw::ProcessResult result = RunFernwick({u"-q", Root()});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("Error Code: ("), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("  looking for ~~~1 to restore "), std::string::npos)
        << result.output;
    EXPECT_EQ(result.errorOutput, "");
}

} // namespace
} // namespace fwtest
