// Contracts of the process calls the end-to-end tests stand on: child programs, their
// arguments, output and exit code; the current and the temporary folder; links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fs/attributes.h"
#include "fs/console.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "fs/utf8.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fw {
namespace {

using fwtest::Printable;
using Tree = std::set<std::u16string>;

// Started with this switch, the test program is the child of the RunProcess cases: it
// prints every argument behind the switch as code units and through WriteOutput, and its
// current folder, then exits.
const std::u16string kEchoSwitch = u"--fernwick-echo-child";
constexpr int kEchoExitCode = 42;

std::string Hex(const std::u16string& text) {
    std::string hex;
    char unit[8];
    for (char16_t c : text) {
        std::snprintf(unit, sizeof unit, " %04X", static_cast<unsigned>(c));
        hex += unit;
    }
    return hex;
}

std::u16string FromHex(const std::string& hex) {
    std::u16string text;
    for (size_t at = 0; at + 5 <= hex.size(); at += 5)
        text += static_cast<char16_t>(std::strtoul(hex.substr(at + 1, 4).c_str(), nullptr, 16));
    return text;
}

// Runs before any test, once the test framework has read its own switches.
class EchoChild : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        std::vector<std::string> narrow = ::testing::internal::GetArgvs();
        std::vector<char*> argv;
        for (std::string& argument : narrow) argv.push_back(&argument[0]);
        std::vector<std::u16string> arguments =
            GetCommandLineArguments(static_cast<int>(argv.size()), argv.data());
        auto echoSwitch = std::find(arguments.begin(), arguments.end(), kEchoSwitch);
        if (echoSwitch == arguments.end()) return;
        for (auto argument = echoSwitch + 1; argument != arguments.end(); ++argument)
            std::printf("ARG:%s\n", Hex(*argument).c_str());
        std::printf("CWD:%s\n", Hex(GetCurrentFolder()).c_str());
        std::fflush(stdout);
        SetLastErrorCode(kErrorAccessDenied);
        for (auto argument = echoSwitch + 1; argument != arguments.end(); ++argument)
            WriteOutput(u"TXT:" + *argument + u"\n");
        std::printf("ERR:%d\n", static_cast<int>(GetLastErrorCode()));
        std::fflush(stdout);
        std::_Exit(kEchoExitCode);
    }
};

const bool kEchoChildListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EchoChild);
    return true;
}();

struct Echo {
    std::vector<std::u16string> arguments;
    std::vector<std::string> printed; // the arguments as WriteOutput wrote them
    std::string lastError;            // after WriteOutput; it must keep what was set before
    std::u16string currentFolder;
};

Echo ParseEcho(const std::string& output) {
    Echo echo;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        // The C runtime of the Windows child writes "\r\n" for each printf line end.
        if (line.compare(0, 4, "TXT:") != 0 && !line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 4, "ARG:") == 0) echo.arguments.push_back(FromHex(line.substr(4)));
        if (line.compare(0, 4, "CWD:") == 0) echo.currentFolder = FromHex(line.substr(4));
        if (line.compare(0, 4, "TXT:") == 0) echo.printed.push_back(line.substr(4));
        if (line.compare(0, 4, "ERR:") == 0) echo.lastError = line.substr(4);
        start = end + 1;
    }
    return echo;
}

std::vector<std::u16string> WithEchoSwitch(const std::vector<std::u16string>& arguments) {
    std::vector<std::u16string> all = {kEchoSwitch};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

class ProcessCalls : public fwtest::ScratchTest {};

// Quoting must survive the child's own parsing: spaces, quotes, backslashes before quotes
// and at the end, empty arguments, and text outside ASCII.
TEST_F(ProcessCalls, RunProcessPassesArgumentsExactlyAndCollectsOutputAndExitCode) {
    ASSERT_TRUE(scratch.AddFolder(u"work \u00e9"));
    const std::vector<std::u16string> arguments = {
        u"plain",
        u"two words",
        u"",
        u"say \"hi\"",
        u"ends in a backslash\\",
        u"C:\\dir with space\\",
        u"a\\\\b",
        u"back\\\"quote",
        u"\\\\\"",
        u"\"",
        u"tab\there",
        u"-test",
        u"/TEST",
        u"R\u00e9sum\u00e9 \u6f22\u5b57 \U0001F600",
    };
    ProcessResult result;
    ASSERT_TRUE(RunProcess(GetModulePath(), WithEchoSwitch(arguments),
                           scratch.PathOf(u"work \u00e9"), result));
    EXPECT_EQ(result.exitCode, kEchoExitCode);
    // WriteOutput ends each of its lines with the platform's line end; printf's lines end in
    // a line feed alone.
    const std::string lineEnd = kPathsHaveDrives ? "\r\n" : "\n";
    for (const std::u16string& argument : arguments)
        EXPECT_NE(result.output.find("TXT:" + Utf16ToUtf8(argument) + lineEnd), std::string::npos)
            << Utf16ToUtf8(argument);
    Echo echo = ParseEcho(fwtest::WithLineFeedsOnly(result.output));
    EXPECT_EQ(echo.arguments, arguments) << result.output;
    // Standard output is a pipe here: WriteOutput sends UTF-8.
    std::vector<std::string> utf8;
    for (const std::u16string& argument : arguments) utf8.push_back(Utf16ToUtf8(argument));
    EXPECT_EQ(echo.printed, utf8);
    EXPECT_EQ(echo.lastError, std::to_string(kErrorAccessDenied)) << "printing kept the last error";
    std::u16string expectedFolder;
    ASSERT_TRUE(GetFullPathForm(scratch.PathOf(u"work \u00e9"), expectedFolder));
    EXPECT_EQ(echo.currentFolder, expectedFolder);
}

// The child fills the pipe long before it ends; reading must go on while it writes.
TEST_F(ProcessCalls, RunProcessReadsMoreOutputThanAPipeHolds) {
    const std::vector<std::u16string> arguments(3, std::u16string(8000, u'x'));
    ProcessResult result;
    ASSERT_TRUE(RunProcess(GetModulePath(), WithEchoSwitch(arguments), u"", result));
    EXPECT_EQ(result.exitCode, kEchoExitCode);
    EXPECT_GT(result.output.size(), 3u * 8000u * 5u);
    EXPECT_EQ(ParseEcho(result.output).arguments, arguments);
    EXPECT_EQ(ParseEcho(result.output).currentFolder, GetCurrentFolder());
}

TEST_F(ProcessCalls, UnpairedSurrogateArgumentReachesTheChildOnWindows) {
    if (!kPathsHaveDrives)
        GTEST_SKIP() << "POSIX arguments are bytes; an unpaired surrogate has no byte form "
                        "that reads back as itself";
    const std::vector<std::u16string> arguments = {u"lone \xD83D high", u"\xDE00"};
    ProcessResult result;
    ASSERT_TRUE(RunProcess(GetModulePath(), WithEchoSwitch(arguments), u"", result));
    EXPECT_EQ(ParseEcho(result.output).arguments, arguments);
}

TEST_F(ProcessCalls, CurrentFolderIsSetAndReadInFullForm) {
    ASSERT_TRUE(scratch.AddFolder(u"sub \u00e9"));
    std::u16string expected;
    ASSERT_TRUE(GetFullPathForm(scratch.PathOf(u"sub \u00e9"), expected));
    fwtest::CurrentFolderGuard guard;
    ASSERT_TRUE(SetCurrentFolder(scratch.PathOf(u"sub \u00e9")));
    EXPECT_EQ(GetCurrentFolder(), expected);
    EXPECT_FALSE(SetCurrentFolder(scratch.PathOf(u"missing")));
    EXPECT_EQ(GetCurrentFolder(), expected);
}

TEST(TempFolder, IsAnExistingFolderWithoutTrailingSeparator) {
    const std::u16string temp = GetTempFolder();
    ASSERT_FALSE(temp.empty());
    const uint32_t attributes = GetAttributes(temp);
    ASSERT_NE(attributes, kInvalidAttributes) << Printable(temp);
    EXPECT_NE(attributes & kAttrDirectory, 0u);
    EXPECT_FALSE(IsPathSeparator(temp.back())) << Printable(temp);
}

TEST_F(ProcessCalls, SymbolicLinksAreReportedAndNotFollowed) {
    if (fwtest::RunningUnderWine())
        GTEST_SKIP() << "Wine's CreateSymbolicLinkW reports success but creates no link";
    ASSERT_TRUE(scratch.AddFile(u"target/inner.txt", "t"));
    if (!CreateSymbolicLink(scratch.PathOf(u"target"), scratch.PathOf(u"link"), true))
        GTEST_SKIP() << "this user may not create symbolic links here (error " << GetLastErrorCode()
                     << ")";
    const uint32_t attributes = GetAttributes(scratch.PathOf(u"link"));
    ASSERT_NE(attributes, kInvalidAttributes);
    EXPECT_NE(attributes & kAttrReparsePoint, 0u);
    EXPECT_EQ(scratch.ListTree(), (Tree{u"link", u"target/", u"target/inner.txt"}));
}

} // namespace
} // namespace fw
