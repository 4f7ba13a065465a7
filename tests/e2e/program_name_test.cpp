// Only the program's own copy is ever written or deleted under the program's name in the
// root: a file holding exactly the running program's bytes. Anything else of that name (a
// user's file, another version, a link, a folder) stays as it is, and the run says so. And the
// top of the file tree, however it is named, is no tree to work on.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "core/decimal_text.h"
#include "fs/platform.h"
#include "tests/support/entry_calls.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fwtest {
namespace {

class ProgramName : public ScratchTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ReadFileAt(ProgramUnderTest(), program_, nullptr));
        ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "r"));
    }
    static std::u16string Name() { return fw::kPathsHaveDrives ? u"Fernwick.exe" : u"fernwick"; }
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    std::u16string AtName() const { return u"root/" + Name(); }

    std::string program_;
};

TEST_F(ProgramName, SomethingElseOfItsNameStaysThroughParkingAndRestoring) {
    struct Case {
        const char* what;
        std::function<bool()> make; // false: not possible here
        std::string bytes;                      // what reads at the name, for a file
    };
    const std::string older = program_.substr(0, program_.size() / 2) + "another version";
    const Case cases[] = {
        {"a user's file", [&] { return scratch.AddFile(AtName(), "mine"); },
         "mine"},
        {"another version of the program",
         [&] { return scratch.AddFile(AtName(), older); }, older},
        {"the program with a byte more",
         [&] { return scratch.AddFile(AtName(), program_ + "x"); },
         program_ + "x"},
        {"a link to the program",
         // Wine opens a Unix link as what it leads to: there it is the program itself.
         [&] {
             return !RunningUnderWine() &&
                    fw::CreateSymbolicLink(ProgramUnderTest(), scratch.PathOf(AtName()), false);
         },
         ""},
        {"a folder", [&] { return scratch.AddFile(AtName() + u"/inside", "i"); },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (scratch.Exists(u"root")) {
            ASSERT_TRUE(RemoveTree(scratch.PathOf(u"root")));
        }
        ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "r"));
        if (!c.make()) continue;
        const std::set<std::u16string> before = scratch.ListTree();

        const fw::ProcessResult parked = RunFernwick({Root()});
        EXPECT_EQ(parked.exitCode, fw::kErrorAlreadyExists) << parked.output;
        EXPECT_NE(parked.output.find("  copying the program to '" + Printable(Name()) +
                                     "': what has its name is no copy of this program, and "
                                     "stays as it is\n"),
                  std::string::npos)
            << parked.output;
        EXPECT_TRUE(scratch.Exists(u"root/~~~1"));
        if (!c.bytes.empty()) {
            EXPECT_EQ(scratch.ReadBytes(AtName()), c.bytes);
        }

        const fw::ProcessResult restored = RunFernwick({Root()});
        EXPECT_EQ(restored.exitCode, 0) << restored.output;
        EXPECT_NE(restored.errorOutput.find("Fernwick: '" + Printable(Name()) +
                                            "' in the folder is no copy of this program: it "
                                            "stays as it is.\n"),
                  std::string::npos)
            << restored.errorOutput;
        EXPECT_EQ(scratch.ListTree(), before);
        if (!c.bytes.empty()) {
            EXPECT_EQ(scratch.ReadBytes(AtName()), c.bytes);
        }
    }
}

TEST_F(ProgramName, AnExactCopyIsTheProgramsOwnAndGoesWithTheRestoredTree) {
    ASSERT_TRUE(scratch.AddFile(AtName(), program_));
    const fw::ProcessResult parked = RunFernwick({Root()});
    EXPECT_EQ(parked.output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(AtName()), program_);
    const fw::ProcessResult restored = RunFernwick({Root()});
    EXPECT_EQ(restored.output, kCleanRunOutput);
    EXPECT_FALSE(scratch.Exists(AtName()));
    EXPECT_EQ(scratch.ReadBytes(u"root/docs/R\u00e9sum\u00e9.txt"), "r");
}

TEST(TopOfFileTree, IsRefusedHoweverItIsNamed) {
    if (fw::kPathsHaveDrives) GTEST_SKIP() << "a drive's root is a tree like any other";
    ScratchFolder scratch;
    ASSERT_TRUE(fw::CreateSymbolicLink(u"/", scratch.PathOf(u"top"), true));
    const std::u16string names[] = {u"/.", u"/tmp/..", u"/./tmp/..", scratch.PathOf(u"top")};
    for (const std::u16string& name : names) {
        for (const bool test : {false, true}) {
            SCOPED_TRACE(Printable(name) + (test ? " (test run)" : ""));
            const fw::ProcessResult run = test ? RunFernwick({u"-test", name}) : RunFernwick({name});
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.output,
                      "Fernwick: The folder is the top of the file system (/), which is no tree "
                      "to work on. Nothing was changed.\n\nFernwick finished with code 2.\n");
            EXPECT_EQ(run.errorOutput, "  '" + Printable(name) + "' names /.\n");
        }
    }
    // Named as "/" it is an argument made only of separators, which names no folder.
    for (const std::u16string name : {u"/", u"//"}) {
        const fw::ProcessResult run = RunFernwick({name});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.output,
                  "Fernwick: Argument must be an existent directory.\n\nFernwick finished with "
                  "code 2.\n");
        EXPECT_EQ(run.errorOutput, "  '" + Printable(name) +
                                       "' is the top of the file system, which is no tree to "
                                       "work on.\n");
    }
}

} // namespace
} // namespace fwtest
