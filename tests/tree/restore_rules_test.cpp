#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fs/platform.h"
#include "tree/relative_path.h"
#include "tree/restore.h"

namespace fw {
namespace {

TEST(PlaceholderNumber, ReadAsFormattedInputWouldReadIt) {
    struct Case {
        const char16_t* name;
        bool placeholder;
        int32_t number;
    } cases[] = {
        {u"~~~7", true, 7},
        {u"~~~007", true, 7},
        {u"~~~ 7", true, 7},
        {u"~~~\t 7", true, 7},
        {u"~~~7.old", true, 7},
        {u"~~~+7", true, 7},
        {u"~~~-7", true, -7},
        {u"~~~2147483647", true, 2147483647},
        {u"~~~-2147483648", true, INT32_MIN},
        {u"~~~0000000000002147483647x", true, 2147483647},
        {u"~~~2147483648", false, 0}, // beyond the signed 32-bit range
        {u"~~~4294967297", false, 0}, // would wrap around to 1
        {u"~~~-2147483649", false, 0},
        {u"~~~99999999999999999999999", false, 0},
        {u"x~~~7", false, 0},
        {u"~~7", false, 0},
        {u"~~~", false, 0},
        {u"~~~x7", false, 0},
        {u"~~~-", false, 0},
        {u"~~~ - 7", false, 0},
        {u"~~~\u0667", false, 0}, // only the digits 0 to 9 count
        {u"~FileList~.txt", false, 0},
    };
    for (const Case& c : cases) {
        int32_t number = 12345;
        std::u16string name = c.name;
        EXPECT_EQ(ReadPlaceholderNumber(name, number), c.placeholder)
            << std::string(name.begin(), name.end());
        if (c.placeholder) {
            EXPECT_EQ(number, c.number);
        }
    }
}

TEST(ListEntries, OnlyPlainRelativePathsAreRestored) {
    struct Case {
        const char16_t* entry;
        bool plain;
        bool plainWhereDrives;
    } cases[] = {
        {u"a.txt", true, true},
        {u"docs\\R\u00e9sum\u00e9.txt", true, true},
        {u"d/\u00e9.txt", true, true},
        {u" spaced\\ 'q'", true, true},
        {u"...x", true, true},
        {u"a.b\\.c", true, true},
        {u"", false, false},
        {u"\\abs.txt", false, false},
        {u"/abs.txt", false, false},
        {u"..\\out.txt", false, false},
        {u"a/../../out.txt", false, false},
        {u"a\\.\\b", false, false},
        {u"a\\\\b", false, false},
        {u"a\\", false, false},
        {u"..", false, false},
        {u"C:\\x.txt", true, false},
        {u"a\\b:stream", true, false},
        {u"a\\..\u0020\\x", true, false}, // Windows drops trailing spaces: ".. " is ".."
        {u"a\\...\\x", true, false},
        // The run's calls take a trailing dot or space as part of the name.
        {u"M\u00fcller & Co.", true, true},
        {u"\u00e9\\trailing space \\x", true, true},
        {u"\u00e9\\dot.\\x", true, true},
        {u"\u00e9\\. .\\x", true, false},
        // Device names, with any extension and in any letter case, on Windows.
        {u"\u00e9\\CON", true, false},
        {u"\u00e9\\con.txt", true, false},
        {u"\u00e9\\Prn.tar.gz", true, false},
        {u"aux\\\u00e9.txt", true, false},
        {u"\u00e9\\nUl", true, false},
        {u"\u00e9\\NUL .txt", true, false},
        {u"\u00e9\\COM0", true, false},
        {u"\u00e9\\com9.log", true, false},
        {u"\u00e9\\LPT1", true, false},
        {u"\u00e9\\lpt0.x", true, false},
        {u"\u00e9\\COM\u00b9", true, false},
        {u"\u00e9\\lpt\u00b2.txt", true, false},
        {u"\u00e9\\COM\u00b3", true, false},
        {u"\u00e9\\CONIN$", true, false},
        {u"\u00e9\\conout$.txt", true, false},
        // Names that only begin or end like a device are files.
        {u"\u00e9\\CONSOLE.txt", true, true},
        {u"\u00e9\\xCON", true, true},
        {u"\u00e9\\COM10", true, true},
        {u"\u00e9\\LPT", true, true},
        {u"\u00e9\\COM\u2074", true, true}, // only the superscripts 1 to 3 are port digits
        {u"\u00e9\\COM\u00e9", true, true},
        {u"\u00e9\\CONIN", true, true},
        {u"\u00e9\\CON_old.txt", true, true},
        {u"\u00e9\\.CON", true, true},
    };
    for (const Case& c : cases) {
        std::u16string entry = c.entry;
        const std::string shown(entry.begin(), entry.end());
        EXPECT_EQ(IsPlainRelativePath(entry), kPathsHaveDrives ? c.plainWhereDrives : c.plain)
            << shown;
        // Each rule set, whichever build this is.
        EXPECT_EQ(IsPlainRelativePath(entry, false), c.plain) << shown;
        EXPECT_EQ(IsPlainRelativePath(entry, true), c.plainWhereDrives) << shown;
    }
}

// The platform ends a path at U+0000: "..\0" would name the root's parent,
// "\0x" the root.
TEST(ListEntries, AnEntryHoldingANulIsRefused) {
    for (std::u16string entry : {u"..", u"x", u"a\\b", u""}) {
        for (size_t at = 0; at <= entry.size(); ++at) {
            std::u16string withNul = entry;
            withNul.insert(at, 1, u'\0');
            EXPECT_FALSE(IsPlainRelativePath(withNul)) << at;
            EXPECT_FALSE(IsPlainFolderName(withNul)) << at;
        }
    }
}

// Each file is an input the fuzzer found: its first byte is the harness's own,
// and every further byte is one code unit of the entry.
TEST(ListEntries, FuzzerFindingsAreRefused) {
    for (const char* name : {"relpath-nul-leaves-root.bin", "relpath-nul-names-root-itself.bin"}) {
        std::ifstream file(std::string(FERNWICK_REGRESSIONS_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1u) << name;
        std::u16string entry;
        for (size_t i = 1; i < bytes.size(); ++i)
            entry.push_back(static_cast<unsigned char>(bytes[i]));
        ASSERT_NE(entry.find(u'\0'), std::u16string::npos) << name;
        EXPECT_FALSE(IsPlainRelativePath(entry)) << name;
        // Without its U+0000 parts the same text is what the platform would have
        // seen.
        std::u16string cut = entry.substr(0, entry.find(u'\0'));
        EXPECT_FALSE(IsPlainRelativePath(cut)) << name;
    }
}

TEST(ListEntries, BothSeparatorsReadBackAsThePlatformsOwn) {
    std::u16string sep(1, kPathSeparator);
    EXPECT_EQ(FromListForm(u"a\\b/c"), u"a" + sep + u"b" + sep + u"c");
    EXPECT_EQ(ToListForm(u"a" + sep + u"b"), u"a\\b");
}

TEST(ListEntries, PathsTheListCannotGiveBackWhole) {
    EXPECT_TRUE(ListCanHoldPath(std::u16string(259, u'x')));
    EXPECT_FALSE(ListCanHoldPath(std::u16string(260, u'x')));
    EXPECT_FALSE(ListCanHoldPath(u"line\nfeed"));
    EXPECT_FALSE(ListCanHoldPath(u"carriage\rreturn"));
    // A backslash inside a POSIX name would come back as a separator.
    EXPECT_EQ(ListCanHoldPath(u"back\\slash"), kPathSeparator == u'\\');
}

TEST(BackupSuffix, MustBeOnePlainFolderNamePart) {
    EXPECT_TRUE(IsPlainFolderName(u"old"));
    EXPECT_TRUE(IsPlainFolderName(u"\u00e4lt"));
    EXPECT_TRUE(IsPlainFolderName(u"..x"));
    EXPECT_FALSE(IsPlainFolderName(u"."));
    EXPECT_FALSE(IsPlainFolderName(u".."));
    EXPECT_FALSE(IsPlainFolderName(u"a/b"));
    EXPECT_FALSE(IsPlainFolderName(u"a\\b"));
    EXPECT_FALSE(IsPlainFolderName(u"/"));
    EXPECT_EQ(IsPlainFolderName(u"c:x"), !kPathsHaveDrives);
}

} // namespace
} // namespace fw
