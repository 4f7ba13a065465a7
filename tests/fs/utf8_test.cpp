#include <gtest/gtest.h>

#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/utf8.h"

namespace fw {
namespace {

TEST(Utf8Edge, EveryByteSequenceRoundTripsExactly) {
    const std::string samples[] = {
        "plain",
        "R\xc3\xa9sum\xc3\xa9", // é
        "\xf0\x9f\x98\x80",     // emoji, a surrogate pair
        "\xe9t\xe9",            // Latin-1 bytes: not UTF-8
        "\xed\xa0\x80",         // an encoded surrogate is not valid UTF-8
        "\xc0\xaf",             // overlong '/'
        "\xf4\x90\x80\x80",     // above U+10FFFF
        "\xf0\x90\x82\x80\xdc", // U+10080 (low surrogate DC80) then a stray byte
        "\xe2\x82",             // truncated sequence
        std::string("\x80\xff\x00x", 4),
    };
    for (const std::string& bytes : samples) {
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(bytes)), bytes);
    }
}

TEST(Utf8Edge, InvalidBytesMapToLowSurrogatesAndValidTextDecodes) {
    EXPECT_EQ(Utf8ToUtf16("\xe9"), u"\xDCE9");
    EXPECT_EQ(Utf8ToUtf16("R\xc3\xa9"), u"R\u00e9");
    EXPECT_EQ(Utf8ToUtf16("\xf0\x9f\x98\x80"), u"\U0001F600");
    EXPECT_TRUE(IsValidUtf8("R\xc3\xa9"));
    EXPECT_FALSE(IsValidUtf8("\xe9"));
    EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));
}

TEST(ProgramLocation, FourFormsOfOnePath) {
    struct Case {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* file;
        const char16_t* base;
    } cases[] = {
        {u"Fernwick.exe", u"", u"Fernwick.exe", u"Fernwick"},
        {u"Fernwick", u"", u"Fernwick", u"Fernwick"},
        {u"a.b.exe", u"", u"a.b.exe", u"a.b"},
        {u".exe", u"", u".exe", u""},
    };
    std::u16string sep(1, kPathSeparator);
    std::u16string path = sep + u"tools" + sep + u"Fernwick.exe";
    EXPECT_EQ(FolderOfPath(path), sep + u"tools");
    EXPECT_EQ(FileNameOfPath(path), u"Fernwick.exe");
    EXPECT_EQ(FolderOfPath(sep + u"x" + sep), sep + u"x");
    EXPECT_EQ(FileNameOfPath(sep + u"x" + sep), u"");
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOfPath(c.path), c.folder);
        EXPECT_EQ(FileNameOfPath(c.path), c.file);
        EXPECT_EQ(BaseNameOfFile(FileNameOfPath(c.path)), c.base);
    }
}

TEST(ProgramLocation, RunningProgramIsThisTestExecutable) {
    std::u16string path = GetProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(GetProgramFolder() + path.substr(GetProgramFolder().size(), 1) + GetProgramFileName(),
              path);
    std::u16string base = GetProgramBaseName();
    EXPECT_EQ(base.substr(0, 14), u"fernwick_tests");
    EXPECT_EQ(GetProgramFileName().substr(0, base.size()), base);
}

} // namespace
} // namespace fw
