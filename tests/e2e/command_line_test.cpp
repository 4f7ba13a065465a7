// The command line, messages and exit statuses, against the built program.
#include <gtest/gtest.h>

#include <map>

#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/entry_calls.h"

namespace fwtest {
namespace {

const std::string kWrongSwitch = "Fernwick: Wrong command line switch '";
const std::string kTooMany = "Fernwick: Too many command line arguments.\n";
const std::string kNotADirectory = "Fernwick: Argument must be an existent directory.\n";
std::string FinishedWith(int code) {
    return "\nFernwick finished with code " + std::to_string(code) + ".\n";
}

class CommandLine : public ScratchTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.AddFile(u"tree/plain/a.txt", "a"));
        ASSERT_TRUE(scratch.AddFile(u"file.txt", "f"));
        tree = scratch.PathOf(u"tree");
    }
    std::u16string tree;
};

TEST_F(CommandLine, MessagesAndStatusesInTheirOrder) {
    const std::u16string missing = scratch.PathOf(u"missing");
    const std::u16string file = scratch.PathOf(u"file.txt");
    struct Case {
        const char* what;
        std::vector<std::u16string> arguments;
        std::string output;
        int status;
    } cases[] = {
        {"wrong switch", {u"-bogus"}, kWrongSwitch + "-bogus'.\n" + FinishedWith(4), 4},
        {"lone hyphen", {u"-"}, kWrongSwitch + "-'.\n" + FinishedWith(4), 4},
        {"wrong switch stops the scan",
         {u"-x", tree, u"-y"},
         kWrongSwitch + "-x'.\n" + FinishedWith(4),
         4},
        {"two folders", {tree, tree}, kTooMany + FinishedWith(6), 6},
        {"wrong switch behind two folders",
         {tree, tree, u"-x"},
         kWrongSwitch + "-x'.\n" + kTooMany + FinishedWith(6),
         6},
        {"missing folder", {missing}, kNotADirectory + FinishedWith(2), 2},
        {"a file", {file}, kNotADirectory + FinishedWith(2), 2},
        {"empty argument", {u""}, kNotADirectory + FinishedWith(2), 2},
        {"only separators", {u"\\/\\"}, kNotADirectory + FinishedWith(2), 2},
        {"test switch, no localized name", {u"-test", tree}, "0", 0},
        {"test switch in any case, twice", {u"-TeSt", tree, u"-test"}, "0", 0},
        {"test switch then wrong switch",
         {u"-test", u"-x", tree},
         kWrongSwitch + "-x'.\n" + FinishedWith(4),
         4},
        {"wrong switch hides the test switch",
         {u"-x", u"-test"},
         kWrongSwitch + "-x'.\n" + FinishedWith(4),
         4},
        {"test switch, missing folder", {u"-test", missing}, kNotADirectory + FinishedWith(2), 2},
        {"test switch, two folders", {tree, tree, u"-test"}, kTooMany + FinishedWith(6), 6},
        {"plain tree", {tree}, kCleanRunOutput, 0},
        {"trailing separators", {tree + u"\\/\\//"}, kCleanRunOutput, 0},
    };
    for (const Case& c : cases) {
        fw::ProcessResult result = RunFernwick(c.arguments);
        EXPECT_EQ(result.output, c.output) << c.what;
        EXPECT_EQ(result.exitCode, c.status) << c.what;
    }
}

TEST_F(CommandLine, SlashIsASwitchOnlyWhereItIsNotTheSeparator) {
    fw::ProcessResult result = RunFernwick({u"/test", tree});
    if (fw::kPathSeparator == u'\\') {
        EXPECT_EQ(result.output, "0");
        EXPECT_EQ(result.exitCode, 0);
        result = RunFernwick({u"/x"});
        EXPECT_EQ(result.output, kWrongSwitch + "/x'.\n" + FinishedWith(4));
    } else {
        // "/test" is an absolute folder path here, so there are two folder arguments.
        EXPECT_EQ(result.output, kTooMany + FinishedWith(6));
        EXPECT_EQ(result.exitCode, 6);
    }
}

TEST_F(CommandLine, TestSwitchReportsLocalizedNamesAndChangesNothing) {
    ASSERT_TRUE(scratch.AddFile(u"tree/deep/er/\u00e9t\u00e9.txt", "x"));
    auto before = scratch.ListTree();
    fw::ProcessResult result = RunFernwick({u"-test", tree});
    EXPECT_EQ(result.output, "1");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(scratch.ListTree(), before);
}

// The root named through a link is the folder it points to; below it no link is followed.
TEST_F(CommandLine, ARootNamedThroughALinkIsTheFolderItPointsTo) {
    ASSERT_TRUE(scratch.AddFile(u"tree/\u00e9t\u00e9/a.txt", "a"));
    ASSERT_TRUE(scratch.AddFile(u"outside/\u00fcber.txt", "u"));
    const std::u16string link = scratch.PathOf(u"link");
    if (!fw::CreateSymbolicLink(tree, link, true))
        GTEST_SKIP() << "no symbolic links here: error " << fw::GetLastErrorCode();
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside"), scratch.PathOf(u"tree/inner"), true))
        GTEST_SKIP() << "no symbolic links here: error " << fw::GetLastErrorCode();
    const auto before = scratch.ListTree();

    fw::ProcessResult result = RunFernwick({link + u"/"});
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(scratch.Exists(u"tree/~~~1"));
    EXPECT_FALSE(scratch.Exists(u"tree/\u00e9t\u00e9"));
    EXPECT_TRUE(scratch.Exists(u"outside/\u00fcber.txt")); // behind a link below the root
    EXPECT_EQ(RunFernwick({link}).output, kCleanRunOutput);
    EXPECT_EQ(scratch.ListTree(), before);
}

// "X:" and "X:folder" name places below the drive's current folder, which the program's
// process keeps: the root is settled as their full form, so the walk and the recorded paths
// agree with it.
TEST_F(CommandLine, ADrivesCurrentFolderIsTheRootsFullForm) {
    if (!fw::kPathsHaveDrives) GTEST_SKIP() << "POSIX paths have no drives";
    ASSERT_GE(tree.size(), 3u);
    ASSERT_EQ(tree[1], u':') << Printable(tree);
    const std::u16string drive = tree.substr(0, 2);
    // A run that took the drive's top folder for the root would work on the whole drive: the
    // ASCII-only tree must read as such before a run may change anything.
    ASSERT_EQ(RunFernwick({u"-test", drive}, tree).output, "0");
    ASSERT_TRUE(scratch.AddFile(u"tree/\u00dcber/\u00d1and\u00fa.txt", "n"));
    ASSERT_EQ(RunFernwick({u"-test", drive}, tree).output, "1");

    fw::ProcessResult result = RunFernwick({drive}, tree);
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(ListEntries(Utf16LeLines(scratch.ReadBytes(u"tree/~FileList~.txt"))),
              (std::map<std::u16string, std::u16string>{
                  {u"1", u"\u00dcber\\\u00d1and\u00fa.txt"}}));
    EXPECT_EQ(scratch.ReadBytes(u"tree/~~~1"), "n");

    // Named from the folder above, as drive and relative folder.
    result = RunFernwick({drive + u"tree"}, scratch.Path());
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"tree/\u00dcber/\u00d1and\u00fa.txt"), "n");
    EXPECT_FALSE(scratch.Exists(u"tree/~FileList~.txt"));
}

// "D:\My Tree\" in quotes, as copied paths and scripts write it, reaches the program with a
// quote where the last backslash was.
TEST_F(CommandLine, AQuotedFolderWithATrailingBackslashIsTheFolder) {
    if (!fw::kPathsHaveDrives) GTEST_SKIP() << "a POSIX name may end in a quote";
    ASSERT_TRUE(scratch.AddFile(u"tree/\u00e9.txt", "e"));
    fw::ProcessResult result = RunFernwick({tree + u"\""});
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(scratch.ReadBytes(u"tree/~~~1"), "e");
}

TEST_F(CommandLine, NoFolderArgumentWorksOnTheProgramsOwnFolder) {
    std::u16string copy = scratch.PathOf(fw::kPathsHaveDrives ? u"tree/Fernwick.exe"
                                                              : u"tree/fernwick");
    ASSERT_TRUE(fwtest::CopyFileTo(ProgramUnderTest(), copy));
    ASSERT_TRUE(scratch.AddFile(u"tree/plain/\u00fcber.txt", "u"));
    EXPECT_EQ(RunFernwick({u"-test"}, u"", copy).output, "1");
    fw::ProcessResult result = RunFernwick({}, u"", copy);
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_TRUE(scratch.Exists(u"tree/~~~1"));
    EXPECT_TRUE(scratch.Exists(u"tree/~FileList~.txt"));

    // Restoring from there deletes the list but never the program, its own file.
    std::string program = scratch.ReadBytes(copy.substr(scratch.Path().size() + 1));
    EXPECT_EQ(RunFernwick({}, u"", copy).output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"tree/plain/\u00fcber.txt"), "u");
    EXPECT_FALSE(scratch.Exists(u"tree/~FileList~.txt"));
    EXPECT_EQ(scratch.ReadBytes(copy.substr(scratch.Path().size() + 1)), program);
}

} // namespace
} // namespace fwtest
