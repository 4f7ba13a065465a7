// Runs of the built program around the name list: what a cut-short compaction left, and a
// link planted at the list's name.
#include <gtest/gtest.h>

#include "fs/attributes.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fwtest {
namespace {

class NameListRuns : public ScratchTest {
protected:
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    fw::ProcessResult Run() { return RunFernwick({Root()}); }
};

TEST_F(NameListRuns, ATemporaryListLeftByACompactionCutShortIsGoneAfterTheNextRun) {
    ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "resume"));
    // Without a list there is no compaction to have left anything: a file of that name is
    // the user's, and parking keeps it.
    ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt.new", "a user's file"));
    EXPECT_EQ(Run().exitCode, 0);
    EXPECT_EQ(scratch.ReadBytes(u"root/~FileList~.txt.new"), "a user's file") << "after parking";
    ASSERT_TRUE(scratch.Exists(u"root/~FileList~.txt"));

    ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt.new", "half a list"));
    EXPECT_EQ(Run().exitCode, 0);
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt.new")) << "after restoring";
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
    EXPECT_EQ(scratch.ReadBytes(u"root/docs/R\u00e9sum\u00e9.txt"), "resume");
}

TEST_F(NameListRuns, ALinkAtTheListsNameIsNeverWrittenThrough) {
    if (fwtest::RunningUnderWine()) GTEST_SKIP() << "Wine reports a link made but makes none";
    // A list of this program outside the tree, whose entry's placeholder is in the tree.
    const std::string outside = Utf16LeFile({u"[" + ProgramSection() + u"]", u"1=\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "e"));
    ASSERT_TRUE(scratch.AddFile(u"outside.txt", outside));
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside.txt"),
                                scratch.PathOf(u"root/~FileList~.txt"), false))
        GTEST_SKIP() << "no symbolic links here";
    Run();
    Run();
    EXPECT_EQ(scratch.ReadBytes(u"outside.txt"), outside);
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt.new"));
}

TEST_F(NameListRuns, AFolderOrLinkAtTheLeftoverNameIsNeverRemoved) {
    ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "resume"));
    ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt.new/inside.txt", "kept"));
    EXPECT_EQ(Run().exitCode, 0);
    EXPECT_EQ(Run().exitCode, 0);
    EXPECT_EQ(scratch.ReadBytes(u"root/~FileList~.txt.new/inside.txt"), "kept");
    EXPECT_EQ(scratch.ReadBytes(u"root/docs/R\u00e9sum\u00e9.txt"), "resume");
}

} // namespace
} // namespace fwtest
