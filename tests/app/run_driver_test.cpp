#include <gtest/gtest.h>

#include "app/run_driver.h"
#include "core/ascii_case.h"
#include "core/decimal_text.h"
#include "fs/platform.h"
#include "fs/utf8.h"

namespace fw {
namespace {

TEST(CommandLineRules, TheRootFolderOfAnArgument) {
    const struct {
        const char16_t* argument;
        const char16_t* withDrives;
        const char16_t* withoutDrives;
    } cases[] = {
        {u"C:\\", u"C:\\", u"C:"},
        {u"c:/", u"c:/", u"c:"},
        {u"C:\\/\\", u"C:\\", u"C:"},
        {u"C:", u"C:", u"C:"},
        {u"C:\\tree\\", u"C:\\tree", u"C:\\tree"},
        {u"/tree//", u"/tree", u"/tree"},
        {u"\\/\\", u"", u""},
        {u"", u"", u""},
        // "D:\My Tree\" in quotes reaches the program as D:\My Tree": no Windows name holds a
        // quote; a POSIX name may.
        {u"C:\\My Tree\"", u"C:\\My Tree", u"C:\\My Tree\""},
        {u"C:\"", u"C:\\", u"C:\""},
        {u"tree\"", u"tree", u"tree\""},
        {u"a\"b", u"a\"b", u"a\"b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RootFolderOfArgument(c.argument),
                  kPathsHaveDrives ? c.withDrives : c.withoutDrives);
}

// Full form, separator and relative path make the walk's path, also for the topmost folder.
TEST(CommandLineRules, TheRootsFullFormJoinsWithARelativePath) {
    const std::u16string top = kPathsHaveDrives ? u"C:\\" : u"/";
    const std::u16string walked = top + u"\u00e9.txt";
    for (const std::u16string& root : {top, top + u"."}) {
        std::u16string fullForm = FullFormOfRoot(root);
        EXPECT_EQ(fullForm + kPathSeparator + u"\u00e9.txt", walked);
        EXPECT_EQ(walked.substr(fullForm.size() + 1), u"\u00e9.txt");
    }
}

// Beside these roots no backup tree can stand.
TEST(CommandLineRules, RootsWithoutAParent) {
    const struct {
        const char16_t* fullForm;
        bool withDrives;
        bool withoutDrives;
    } cases[] = {
        {u"", true, true},
        {u"C:", true, false},
        {u"\\\\server\\share", true, false},
        {u"//server/share", true, false},
        {u"\\\\?\\C:", true, false},
        {u"\\\\?\\UNC\\server\\share", true, false},
        {u"C:\\tree", false, false},
        {u"\\\\server\\share\\tree", false, false},
        {u"\\\\?\\C:\\tree", false, false},
        {u"\\\\?\\UNC\\server\\share\\tree", false, false},
        {u"\\\\server", false, false},
        {u"\\\\server\\", false, false},
        {u"/tree", false, false},
        {u"tree", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RootHasNoParent(c.fullForm), kPathsHaveDrives ? c.withDrives : c.withoutDrives)
            << Utf16ToUtf8(c.fullForm);
}

TEST(CommandLineRules, TestSwitchMatchesOnlyAsciiLettersIgnoringCase) {
    EXPECT_TRUE(EqualsIgnoringAsciiCase(u"TeSt", u"test"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(u"tests", u"test"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(u"", u"test"));
    // Only A to Z fold: the Kelvin sign and dotless i are other letters.
    EXPECT_FALSE(EqualsIgnoringAsciiCase(u"\u212Aey", u"key"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(u"test\u0131", u"testi"));
}

TEST(CommandLineRules, TrailingSeparatorsOfEitherKindAreRemoved) {
    struct Case {
        const char16_t* given;
        const char16_t* expected;
    } cases[] = {
        {u"dir", u"dir"}, {u"dir\\", u"dir"}, {u"dir/", u"dir"},      {u"dir\\/\\//", u"dir"},
        {u"\\/\\", u""},  {u"", u""},         {u"a/b\\c", u"a/b\\c"},
    };
    for (const Case& c : cases) EXPECT_EQ(WithoutTrailingSeparators(c.given), c.expected);
}

TEST(DecimalText, SignedThirtyTwoBitRangeAndBeyond) {
    EXPECT_EQ(DecimalText(0), u"0");
    EXPECT_EQ(DecimalText(7), u"7");
    EXPECT_EQ(DecimalText(-7), u"-7");
    EXPECT_EQ(DecimalText(2147483647), u"2147483647");
    EXPECT_EQ(DecimalText(-2147483648LL), u"-2147483648");
    EXPECT_EQ(DecimalText(INT64_MIN), u"-9223372036854775808");
}

} // namespace
} // namespace fw
