#include "app/command_line.h"

#include <gtest/gtest.h>

#include "fs/platform.h"
#include "fs/utf8.h"

namespace fw {
namespace {

// The command line of the program started with the arguments.
CommandLine ReadArguments(const std::vector<std::u16string>& given) {
    std::vector<std::u16string> arguments{u"fernwick"};
    arguments.insert(arguments.end(), given.begin(), given.end());
    return ReadCommandLine(arguments);
}

// The arguments as a failed expectation shows them.
std::string Shown(const std::vector<std::u16string>& arguments) {
    std::string shown;
    for (const auto& argument : arguments) shown += Utf16ToUtf8(argument) + " ";
    return shown;
}

TEST(CommandLineRules, SwitchPrefixes) {
    EXPECT_TRUE(IsSwitchArgument(u"-test"));
    EXPECT_TRUE(IsSwitchArgument(u"-"));
    EXPECT_FALSE(IsSwitchArgument(u""));
    EXPECT_FALSE(IsSwitchArgument(u"test"));
    // A slash starts every absolute POSIX path, so there it names a folder.
    EXPECT_EQ(IsSwitchArgument(u"/test"), kPathSeparator == u'\\');
    EXPECT_EQ(IsSwitchArgument(u"/"), kPathSeparator == u'\\');
}

TEST(CommandLineRules, HelpAndVersionSwitches) {
    const bool windows = kPathSeparator == u'\\';
    const struct {
        const char16_t* argument;
        bool help, version;
    } cases[] = {
        {u"-h", true, false},     {u"--help", true, false},    {u"--Help", true, false},
        {u"-?", true, false},     {u"/?", windows, false},     {u"-H", false, false},
        {u"-help", false, false}, {u"--version", false, true}, {u"--VERSION", false, true},
        {u"-V", false, true},     {u"-v", false, false},       {u"-version", false, false},
        {u"--", false, false},    {u"-test", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsHelpSwitch(c.argument), c.help) << Utf16ToUtf8(c.argument);
        EXPECT_EQ(IsVersionSwitch(c.argument), c.version) << Utf16ToUtf8(c.argument);
    }
}

TEST(CommandLineRules, ARunIsToldOneWayAtMost) {
    using Direction = CommandLine::Direction;
    const struct {
        std::vector<std::u16string> arguments;
        Direction direction;
        const char16_t* wrongSwitch;
    } cases[] = {
        {{u"tree"}, Direction::Either, u""},
        {{u"--park", u"tree"}, Direction::Park, u""},
        {{u"--Restore"}, Direction::Restore, u""},
        {{u"--park", u"--park"}, Direction::Park, u""},
        {{u"--park", u"--restore", u"a", u"b"}, Direction::Park, u"--restore"},
        {{u"--restore", u"--park"}, Direction::Restore, u"--park"},
        {{u"-park"}, Direction::Either, u"-park"},
        {{u"--", u"--park"}, Direction::Either, u""},
    };
    for (const auto& c : cases) {
        const CommandLine line = ReadArguments(c.arguments);
        EXPECT_EQ(line.direction, c.direction) << Shown(c.arguments);
        EXPECT_EQ(line.wrongSwitch, c.wrongSwitch) << Shown(c.arguments);
    }
}

TEST(CommandLineRules, ForgetTakesTheNextArgumentAsItsNumber) {
    const struct {
        std::vector<std::u16string> arguments;
        const char16_t* forget;
        const char16_t* wrongSwitch;
        int folderArgCount;
    } cases[] = {
        {{u"--forget", u"12", u"tree"}, u"12", u"", 1},
        {{u"tree", u"--Forget", u"0012"}, u"0012", u"", 1},
        {{u"--forget", u"4294967295"}, u"4294967295", u"", 0},
        {{u"--forget", u"12345678901"}, u"", u"--forget 12345678901", 0},
        {{u"--forget", u"+3"}, u"", u"--forget +3", 0},
        {{u"--forget", u"tree"}, u"", u"--forget tree", 0},
        {{u"--forget"}, u"", u"--forget", 0},
        {{u"--forget", u"1", u"-test"}, u"1", u"--forget", 0},
        {{u"--restore", u"--forget", u"1"}, u"1", u"--forget", 0},
        {{u"--forget", u"1", u"-x", u"-test"}, u"1", u"-x", 0},
    };
    for (const auto& c : cases) {
        const CommandLine line = ReadArguments(c.arguments);
        const std::string shown = Shown(c.arguments);
        EXPECT_EQ(line.forget, c.forget) << shown;
        EXPECT_EQ(line.wrongSwitch, c.wrongSwitch) << shown;
        EXPECT_EQ(line.folderArgCount, c.folderArgCount) << shown;
    }
}

TEST(CommandLineRules, ADryRunAndAVerboseRunListTheActions) {
    const bool windows = kPathSeparator == u'\\';
    const struct {
        std::vector<std::u16string> arguments;
        bool dryRun, verbose;
        const char16_t* wrongSwitch;
        int folderArgCount;
    } cases[] = {
        {{u"-n", u"tree"}, true, false, u"", 1},
        {{u"--DRY-RUN"}, true, false, u"", 0},
        {{u"-v", u"--verbose", u"tree"}, false, true, u"", 1},
        {{u"-n", u"-v", u"-q"}, true, true, u"", 0},
        {{u"/n", u"/v"}, windows, windows, u"", windows ? 0 : 2},
        {{u"-N"}, false, false, u"-N", 0},
        {{u"-nv"}, false, false, u"-nv", 0},
        {{u"--dry"}, false, false, u"--dry", 0},
        {{u"-test", u"--dry-run"}, true, false, u"--dry-run", 0},
        {{u"--forget", u"1", u"-n"}, true, false, u"--forget", 0},
        {{u"-v", u"--forget", u"1"}, false, true, u"--forget", 0},
        {{u"--", u"-n"}, false, false, u"", 1},
    };
    for (const auto& c : cases) {
        const CommandLine line = ReadArguments(c.arguments);
        const std::string shown = Shown(c.arguments);
        EXPECT_EQ(line.dryRun, c.dryRun) << shown;
        EXPECT_EQ(line.verbose, c.verbose) << shown;
        EXPECT_EQ(line.wrongSwitch, c.wrongSwitch) << shown;
        EXPECT_EQ(line.folderArgCount, c.folderArgCount) << shown;
    }
}

TEST(CommandLineRules, ReadingStopsAtAWrongSwitchOrARequest) {
    using Request = CommandLine::Request;
    const bool windows = kPathSeparator == u'\\';
    const struct {
        std::vector<std::u16string> arguments; // after the program itself
        Request request;
        bool test;
        int folderArgCount;
        const char16_t* folder;
        const char16_t* wrongSwitch;
    } cases[] = {
        {{}, Request::Run, false, 0, u"", u""},
        {{u"tree"}, Request::Run, false, 1, u"tree", u""},
        {{u"-TEST", u"tree", u"/test"},
         Request::Run,
         true,
         windows ? 1 : 2,
         windows ? u"tree" : u"/test",
         u""},
        {{u"a", u"b"}, Request::Run, false, 2, u"b", u""},
        {{u"--", u"-test", u"--help"}, Request::Run, false, 2, u"--help", u""},
        {{u"-test", u"-x", u"a", u"b", u"-y"}, Request::Run, true, 0, u"", u"-x"},
        {{u"a", u"b", u"-x", u"c"}, Request::Run, false, 2, u"b", u"-x"},
        {{u"-", u"--help"}, Request::Run, false, 0, u"", u"-"},
        {{u"a", u"--help", u"-x"}, Request::Help, false, 1, u"a", u""},
        {{u"-V", u"a", u"b"}, Request::Version, false, 0, u"", u""},
    };
    for (const auto& c : cases) {
        const CommandLine line = ReadArguments(c.arguments);
        const std::string shown = Shown(c.arguments);
        EXPECT_EQ(line.request, c.request) << shown;
        EXPECT_EQ(line.test, c.test) << shown;
        EXPECT_EQ(line.folderArgCount, c.folderArgCount) << shown;
        EXPECT_EQ(line.folder, c.folder) << shown;
        EXPECT_EQ(line.wrongSwitch, c.wrongSwitch) << shown;
    }
}

} // namespace
} // namespace fw
