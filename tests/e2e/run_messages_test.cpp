// What the built program tells a user: usage and version, the hint after a wrong switch, the
// summary of each kind of run, and that scripts reading standard output see what they always
// saw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exit_status.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "fs/utf8.h"
#include "tests/support/entry_calls.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

std::string ProgramName() { return fw::Utf16ToUtf8(fw::FileNameOfPath(ProgramUnderTest())); }

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

class RunMessages : public ScratchTest {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.AddFolder(u"root")); }
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    // The line that starts a run: its direction and the root in its full form.
    std::string StartLine(const std::string& direction) const {
        std::u16string fullForm;
        EXPECT_TRUE(fw::GetFullPathForm(Root(), fullForm));
        return direction + " " + fw::Utf16ToUtf8(fullForm) + "\n";
    }
};

TEST_F(RunMessages, HelpPrintsTheUsageAndSucceedsWhateverElseIsGiven) {
    std::vector<std::vector<std::u16string>> commandLines = {
        {u"-h"}, {u"--help"}, {u"-?"}, {u"--HELP"}, {Root(), u"-h"}, {u"-test", u"--help"}};
    if (fw::kPathSeparator == u'\\') commandLines.push_back({u"/?"});
    for (const auto& arguments : commandLines) {
        fw::ProcessResult result = RunFernwick(arguments);
        const std::string what = fw::Utf16ToUtf8(arguments.back());
        EXPECT_EQ(result.exitCode, 0) << what;
        EXPECT_TRUE(StartsWith(result.output, "Usage: " + ProgramName() + " ")) << result.output;
        for (const char* part : {"--help | --version", "-test", "~FileList~.txt",
                                 "Exit status:", "  4              a wrong switch\n",
                                 "  6              more than one folder\n"})
            EXPECT_NE(result.output.find(part), std::string::npos) << what << ": " << part;
        EXPECT_EQ(result.errorOutput, "") << what;
    }
    EXPECT_EQ(scratch.ListTree(), std::set<std::u16string>({u"root/"}));
}

TEST_F(RunMessages, VersionNamesTheProgramAndItsVersion) {
    for (const char16_t* argument : {u"--version", u"-V"}) {
        fw::ProcessResult result = RunFernwick({argument});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(StartsWith(result.output, "Fernwick 1.0.")) << result.output;
        EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
    }
}

TEST_F(RunMessages, AWrongSwitchKeepsItsMessageAndStatusAndPointsToTheHelp) {
    fw::ProcessResult result = RunFernwick({u"-w", Root()});
    EXPECT_EQ(result.output,
              "Fernwick: Wrong command line switch '-w'.\n\nFernwick finished with code 4.\n");
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.errorOutput, "Try '" + ProgramName() + " --help' for the usage.\n");
}

// After "--" every argument is a folder, so a folder whose name begins with '-' can be given.
TEST_F(RunMessages, DoubleHyphenEndsTheSwitches) {
    ASSERT_TRUE(scratch.AddFile(u"-x/\u00e9t\u00e9.txt", "e"));
    fw::ProcessResult result = RunFernwick({u"--", u"-x"}, scratch.Path());
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(scratch.Exists(u"-x/~~~1"));

    result = RunFernwick({u"-test", u"--", u"-x"}, scratch.Path());
    EXPECT_EQ(result.output, "0"); // the tree is parked, which only a terminal is told
    EXPECT_EQ(result.errorOutput, "");
    result = RunFernwick({u"--", u"-x", u"-y"}, scratch.Path());
    EXPECT_EQ(result.output,
              "Fernwick: Too many command line arguments.\n\nFernwick finished "
              "with code 6.\n");
    EXPECT_EQ(result.exitCode, 6);
}

TEST_F(RunMessages, AMissingFolderIsNamed) {
    const std::u16string missing = scratch.PathOf(u"no such\nfolder");
    fw::ProcessResult result = RunFernwick({missing});
    EXPECT_EQ(result.output,
              "Fernwick: Argument must be an existent directory.\n\nFernwick finished with code "
              "2.\n");
    EXPECT_EQ(result.exitCode, 2);
    // The line end in the name shows as an escape: the name cannot start a line of its own.
    EXPECT_EQ(result.errorOutput,
              "  '" + fw::Utf16ToUtf8(scratch.PathOf(u"no such\\nfolder")) + "' does not exist.\n");
}

// Standard output is exactly what it always was; the summary goes to standard error.
TEST_F(RunMessages, EachKindOfRunEndsWithItsSummary) {
    ASSERT_TRUE(scratch.AddFile(u"root/plain/a.txt", "a"));
    fw::ProcessResult result = RunFernwick({Root()});
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(result.errorOutput, StartLine("Parking") + "Nothing to park.\n");

    ASSERT_TRUE(scratch.AddFolder(u"root/empty"));
    ASSERT_TRUE(scratch.AddFile(u"root/d\u00e9j\u00e0/one.txt", "1"));
    ASSERT_TRUE(scratch.AddFile(u"root/d\u00e9j\u00e0/sub/two.txt", "2"));
    ASSERT_TRUE(scratch.AddFile(u"root/plain/\u00fc.txt", "3"));
    result = RunFernwick({Root()});
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(result.errorOutput,
              StartLine("Parking") +
                  "Parked 3 files into 3 placeholders; removed 3 empty folders.\n");

    // Restoring over a file that stands at the recorded place, with backups on.
    ASSERT_TRUE(scratch.AddFile(u"root/plain/\u00fc.txt", "newer"));
    ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", "[update]\r\nbackup=old\r\n"));
    result = RunFernwick({Root()});
    EXPECT_EQ(result.output, kCleanRunOutput);
    std::u16string backupTree;
    ASSERT_TRUE(fw::GetFullPathForm(Root() + u"_old", backupTree));
    EXPECT_EQ(result.errorOutput,
              StartLine("Restoring") + "Restored 3 files (1 replaced, backups in " +
                  fw::Utf16ToUtf8(backupTree) + "); none left parked.\nReplaced: 'plain" +
                  (fw::kPathSeparator == u'/' ? "/" : "\\") + "\u00fc.txt'.\n");
    EXPECT_EQ(scratch.ReadBytes(u"root_old/plain/\u00fc.txt"), "newer");
    EXPECT_EQ(scratch.ReadBytes(u"root/plain/\u00fc.txt"), "3");
}

TEST_F(RunMessages, AStuckEntryIsCountedAsLeftParked) {
    ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt",
                                Utf16LeFile({u"[" + ProgramSection() + u"]", u"1=\u00e9.txt",
                                             u"2=gone\\\u00fc.txt"})));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "1"));
    fw::ProcessResult result = RunFernwick({Root()});
    EXPECT_EQ(result.exitCode, fw::ExitStatusOfCode(fw::kErrorFileNotFound));
    EXPECT_EQ(result.errorOutput,
              StartLine("Restoring") + "Restored 1 file; 1 left parked (see the errors above).\n");
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "1");
}

TEST_F(RunMessages, ATestRunThroughAPipePrintsTheBareDigitAndNothingElse) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e"));
    fw::ProcessResult result = RunFernwick({u"-test", Root()});
    EXPECT_EQ(result.rawOutput, "1");
    EXPECT_EQ(result.errorOutput, "");
}

// Lines end as the platform's do: CR LF on Windows, a line feed alone on POSIX; an error line
// is followed by its step line, never by a blank line.
TEST_F(RunMessages, LinesEndAsThePlatformsDoAndAnErrorLineHasNoBlankLineAfterIt) {
    ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt", Utf16LeFile({u"[" + ProgramSection() + u"]",
                                                                     u"1=gone\\\u00fc.txt"})));
    fw::ProcessResult result = RunFernwick({Root()});
    EXPECT_EQ(result.exitCode, fw::ExitStatusOfCode(fw::kErrorFileNotFound));
    EXPECT_EQ(result.output.find("\n\n  "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(")"), std::string::npos);
    size_t lineFeeds = 0, crLf = 0;
    for (size_t i = 0; i < result.rawOutput.size(); ++i) {
        if (result.rawOutput[i] != '\n') continue;
        ++lineFeeds;
        if (i > 0 && result.rawOutput[i - 1] == '\r') ++crLf;
    }
    EXPECT_GT(lineFeeds, 4u);
    EXPECT_EQ(crLf, fw::kPathsHaveDrives ? lineFeeds : 0u) << result.rawOutput;
}

// Started without a folder from one of the PATH folders, the POSIX program works on nothing
// and shows how to name a folder; the Windows program started from its own folder works there
// (CommandLine.NoFolderArgumentWorksOnTheProgramsOwnFolder).
TEST_F(RunMessages, NoFolderGivenFromAFolderOfThePathIsRefused) {
    if (fw::kPathsHaveDrives) GTEST_SKIP() << "the Windows program is started in its tree";
    ASSERT_TRUE(scratch.AddFile(u"bin/\u00e9t\u00e9.txt", "e"));
    ASSERT_TRUE(fwtest::CopyFileTo(ProgramUnderTest(), scratch.PathOf(u"bin/fernwick")));
    const auto before = scratch.ListTree();
    fw::ProcessResult result;
    ASSERT_TRUE(
        fw::RunProcess(u"/bin/sh",
                       {u"-c", u"PATH=\"$1:$PATH\" exec fernwick", u"sh", scratch.PathOf(u"bin")},
                       u"", result));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "Fernwick: No folder given, and the program's own folder '" +
                                 fw::Utf16ToUtf8(scratch.PathOf(u"bin")) +
                                 "' holds installed programs: name the folder to work on.\n"
                                 "\nFernwick finished with code 2.\n");
    EXPECT_NE(result.errorOutput.find("Usage: fernwick "), std::string::npos) << result.errorOutput;
    EXPECT_EQ(scratch.ListTree(), before);

    // Named, the same folder is worked on.
    ASSERT_TRUE(fw::RunProcess(u"/bin/sh",
                               {u"-c", u"PATH=\"$1:$PATH\" exec fernwick -test \"$1\"", u"sh",
                                scratch.PathOf(u"bin")},
                               u"", result));
    EXPECT_EQ(result.output, "1");
}

// A name read from the list is shown as names are: it cannot steer the terminal.
TEST_F(RunMessages, ASectionNameFromTheListShowsItsControlCharactersAsEscapes) {
    ASSERT_TRUE(
        scratch.AddFile(u"root/~FileList~.txt", Utf16LeFile({u"[\x1b[2JOther]", u"1=\u00e9.txt"})));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "1"));
    fw::ProcessResult result = RunFernwick({Root()});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("named '\\x1b[2JOther'"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
    EXPECT_TRUE(scratch.Exists(u"root/~FileList~.txt"));
    EXPECT_EQ(result.errorOutput,
              StartLine("Restoring") +
                  "Restored 0 files; the name list stays (see the errors above).\n");
}

} // namespace
} // namespace fwtest
