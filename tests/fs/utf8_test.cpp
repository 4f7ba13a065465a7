/*
 * Checks the conversion between byte strings and UTF-16 text, then the splitting of a path and the
 * running program's own path. A byte that is no part of a readable sequence becomes one unit from
 * 0xDC80 to 0xDCFF, so that writing the text gives the same bytes back. Fixed examples come first,
 * then exhaustive short strings over boundary values, then random longer ones. Bytes have to
 * survive the trip through text; text survives the trip through bytes unless its escapes join into
 * a sequence that reads as something else, which HasExactUtf8Form must tell.
 */
#include <gtest/gtest.h>

#include <random>

#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/utf8.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

using fwtest::Printable;

// Lets a lone surrogate be given as a number. The length comes from the list and not from a
// terminator, so a zero unit in the middle stays.
std::u16string Units(std::initializer_list<char16_t> units) { return std::u16string(units); }

// An unreadable byte b becomes 0xDC00 + b, so E9 reads as 0xDCE9. A lone surrogate may also come
// in a three-byte generalized form: ED A0 80 carries the bits of 0xD800 and reads as that unit.
// Two kinds of that form stay bytes: one whose unit would itself be an escape, since ED B2 80 read
// as 0xDC80 would be written back as the single byte 80, and a lead whose next unit would complete
// a pair.
TEST(Utf8Edge, BytesReadAsTheTextTheyStandForAndWriteBackExactly) {
    const struct {
        const char* what;
        std::string bytes;
        // What follows a lead decides how the lead reads: ED A0 80 ED B0 80 as 0xD800 0xDC00 would
        // be one pair, U+10000, and be written as F0 90 80 80. In a chain the choice runs
        // backwards, since a lead turned into bytes starts with 0xDCED, itself a trail that would
        // pair with the lead before it.
        std::u16string text;
    } cases[] = {
        {"ASCII", "plain", u"plain"},
        {"two-byte", "R\xc3\xa9sum\xc3\xa9", u"R\u00e9sum\u00e9"},
        {"four-byte: a surrogate pair", "\xf0\x9f\x98\x80", u"\U0001F600"},
        {"Latin-1 bytes: escapes", "\xe9t\xe9", Units({0xDCE9, u't', 0xDCE9})},
        {"overlong '/'", "\xc0\xaf", Units({0xDCC0, 0xDCAF})},
        {"above U+10FFFF", "\xf4\x90\x80\x80", Units({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        {"truncated sequence", "\xe2\x82", Units({0xDCE2, 0xDC82})},
        {"U+0000 and escapes", std::string("\x80\xff\x00x", 4), Units({0xDC80, 0xDCFF, 0, u'x'})},
        {"generalized lead", "\xed\xa0\x80", Units({0xD800})},
        {"generalized last lead", "a\xed\xaf\xbf", Units({u'a', 0xDBFF})},
        {"generalized trail", "\xed\xb0\x80", Units({0xDC00})},
        {"generalized trail below the escapes", "\xed\xb1\xbf", Units({0xDC7F})},
        {"generalized trail above the escapes", "\xed\xb4\x80\xed\xbf\xbf",
         Units({0xDD00, 0xDFFF})},
        {"generalized form of an escape: bytes", "\xed\xb2\x80", Units({0xDCED, 0xDCB2, 0xDC80})},
        {"generalized form of the last escape", "\xed\xb3\xbf", Units({0xDCED, 0xDCB3, 0xDCBF})},
        {"lead then generalized trail: bytes, then the trail", "\xed\xa0\x80\xed\xb0\x80",
         Units({0xDCED, 0xDCA0, 0xDC80, 0xDC00})},
        {"lead then an escaped byte: bytes", "\xed\xa0\x80\xff",
         Units({0xDCED, 0xDCA0, 0xDC80, 0xDCFF})},
        {"lead then the generalized form of an escape", "\xed\xa0\x80\xed\xb2\x80",
         Units({0xDCED, 0xDCA0, 0xDC80, 0xDCED, 0xDCB2, 0xDC80})},
        {"chain of leads before a trail: all bytes", "\xed\xa0\x80\xed\xa0\x81\xed\xb0\x80",
         Units({0xDCED, 0xDCA0, 0xDC80, 0xDCED, 0xDCA0, 0xDC81, 0xDC00})},
        {"chain of leads before text: all leads", "\xed\xa0\x80\xed\xa0\x81z",
         Units({0xD800, 0xD801, u'z'})},
        {"lead then a pair", "\xed\xa0\x80\xf0\x9f\x98\x80", Units({0xD800, 0xD83D, 0xDE00})},
        {"pair then a generalized trail", "\xf0\x9f\x98\x80\xed\xb0\x80",
         Units({0xD83D, 0xDE00, 0xDC00})},
        {"U+10080 then a stray byte", "\xf0\x90\x82\x80\xdc", Units({0xD800, 0xDC80, 0xDCDC})},
        {"cut generalized form", "\xed\xa0", Units({0xDCED, 0xDCA0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text);
        EXPECT_EQ(Utf16ToUtf8(c.text), c.bytes);
        EXPECT_TRUE(HasExactUtf8Form(c.text));
    }
}

// A generalized form reads as one unit and is written back exactly, yet it is not standard UTF-8,
// so IsValidUtf8 has to refuse ED A0 80 although Utf8ToUtf16 reads it without escapes.
TEST(Utf8Edge, StrictValidityIgnoresTheGeneralizedForms) {
    EXPECT_TRUE(IsValidUtf8("R\xc3\xa9"));
    EXPECT_TRUE(IsValidUtf8("\xf0\x9f\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("\xe9"));
    EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));
    EXPECT_FALSE(IsValidUtf8("\xed\xb0\x80"));
}

// Escapes are written as their raw bytes, and neighbours can then form a sequence: 0xDCC3 0xDCA9
// is two units, but its bytes C3 A9 come back as one. The writer gives its bytes regardless, so it
// is HasExactUtf8Form that has to tell of the loss.
TEST(Utf8Edge, TextWhoseEscapedBytesFormOtherTextHasNoExactForm) {
    const std::u16string cases[] = {
        Units({0xDCC3, 0xDCA9}),         // C3 A9 reads as U+00E9
        Units({0xDCED, 0xDCA0, 0xDC80}), // ED A0 80 reads as U+D800
        Units({0xDCED, 0xDCB0, 0xDC80}), // ED B0 80 reads as U+DC00
        Units({u'a', 0xDCF0, 0xDC9F, 0xDC98, 0xDC80, u'b'}),
    };
    for (const std::u16string& text : cases) {
        EXPECT_FALSE(HasExactUtf8Form(text));
        EXPECT_NE(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    }
}

// Byte values at every boundary of the decoder: ASCII, continuation bytes around the
// surrogate ranges, every kind of lead byte, bytes never valid.
const unsigned char kEdgeBytes[] = {0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xAF, 0xB0, 0xB2, 0xB3, 0xBF,
                                    0xC0, 0xC3, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};

TEST(Utf8Edge, EveryShortByteStringRoundTripsExactly) {
    const size_t n = sizeof kEdgeBytes;
    std::string bytes;
    size_t checked = 0;
    for (size_t length = 1; length <= 5; ++length) {
        size_t total = 1;
        for (size_t k = 0; k < length; ++k) total *= n;
        bytes.assign(length, '\0');
        for (size_t index = 0; index < total; ++index) {
            // The index is read as a number in base 20 with one digit for each byte, lowest first:
            // for length 2, index 23 has the digits 3 and 1 and gives the bytes 9F 7F.
            size_t rest = index;
            for (size_t k = 0; k < length; ++k, rest /= n)
                bytes[k] = static_cast<char>(kEdgeBytes[rest % n]);
            std::u16string text = Utf8ToUtf16(bytes);
            ASSERT_EQ(Utf16ToUtf8(text), bytes) << testing::PrintToString(bytes);
            ASSERT_TRUE(HasExactUtf8Form(text)) << testing::PrintToString(bytes);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 20u + 400u + 8000u + 160000u + 3200000u);
}

// Code units at every boundary: ASCII, two- and three-byte ranges, both surrogate halves
// with the escapes and their edges. U+0000 never reaches this edge.
const char16_t kEdgeUnits[] = {u'A',   0x7F,   0x80,   0xE9,   0x7FF,  0x800,  0xD7FF, 0xD800,
                               0xD83D, 0xDBFF, 0xDC00, 0xDC7F, 0xDC80, 0xDCA9, 0xDCC3, 0xDCED,
                               0xDCFF, 0xDD00, 0xDE00, 0xDFFF, 0xE000, 0xFFFF};

// Texts with escapes are walked as well, despite the test's name: for them the answer may be yes
// or no, but it has to agree with a real trip there and back.
TEST(Utf8Edge, EveryShortTextWithoutEscapesRoundTripsExactly) {
    const size_t n = sizeof kEdgeUnits / sizeof kEdgeUnits[0];
    std::u16string text;
    size_t withoutEscapes = 0;
    for (size_t length = 1; length <= 4; ++length) {
        size_t total = 1;
        for (size_t k = 0; k < length; ++k) total *= n;
        text.assign(length, u'\0');
        for (size_t index = 0; index < total; ++index) {
            size_t rest = index;
            bool escapes = false;
            for (size_t k = 0; k < length; ++k, rest /= n) {
                text[k] = kEdgeUnits[rest % n];
                escapes = escapes || (text[k] >= 0xDC80 && text[k] <= 0xDCFF);
            }
            std::string bytes = Utf16ToUtf8(text);
            bool exact = Utf8ToUtf16(bytes) == text;
            ASSERT_EQ(HasExactUtf8Form(text), exact) << Printable(text);
            if (!escapes) {
                ASSERT_TRUE(exact) << Printable(text);
                ++withoutEscapes;
            }
        }
    }
    EXPECT_GT(withoutEscapes, 0u);
}

TEST(Utf8Edge, RandomLongStringsRoundTripBothWays) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> length(1, 40);
    // Converted into strings kept from round to round as well, which hold the
    // last round's longer or shorter text.
    std::u16string keptText;
    std::string keptBytes;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(length(random), '\0');
        for (char& b : bytes) {
            // Mostly whole sequences of the interesting kinds, with single edge bytes between.
            switch (random() % 4) {
            case 0:
                b = static_cast<char>(0xED);
                break;
            case 1:
                // A0 to BF: after ED these begin a surrogate's form, while 80 to 9F after ED
                // belong to characters below U+D800.
                b = static_cast<char>(0xA0 + random() % 0x20);
                break;
            default:
                b = static_cast<char>(kEdgeBytes[random() % sizeof kEdgeBytes]);
                break;
            }
        }
        std::u16string text = Utf8ToUtf16(bytes);
        ASSERT_EQ(Utf16ToUtf8(text), bytes) << testing::PrintToString(bytes);
        Utf8ToUtf16(bytes.data(), bytes.size(), keptText);
        ASSERT_EQ(keptText, text) << testing::PrintToString(bytes);
        Utf16ToUtf8(text, keptBytes);
        ASSERT_EQ(keptBytes, bytes) << testing::PrintToString(bytes);

        std::u16string units(length(random), u'\0');
        for (char16_t& unit : units) {
            unit = random() % 3 == 0 ? static_cast<char16_t>(0xD800 + random() % 0x800)
                                     : static_cast<char16_t>(1 + random() % 0xFFFF);
            // The comparison below expects equality without asking HasExactUtf8Form, and
            // neighbouring escapes could break it. The lead put in their place may still pair with
            // the next unit.
            if (unit >= 0xDC80 && unit <= 0xDCFF) unit = 0xDB00; // escapes are tested above
        }
        ASSERT_EQ(Utf8ToUtf16(Utf16ToUtf8(units)), units) << Printable(units);
    }
}

// The base name loses just the last extension, so a.b.exe gives a.b, while .exe is extension from
// its first character and leaves an empty base.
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
    // The folder has no separator at its end, so the one character that follows it is taken from
    // the path itself to join the parts again.
    EXPECT_EQ(GetProgramFolder() + path.substr(GetProgramFolder().size(), 1) + GetProgramFileName(),
              path);
    std::u16string base = GetProgramBaseName();
    EXPECT_EQ(base.substr(0, 14), u"fernwick_tests");
    EXPECT_EQ(GetProgramFileName().substr(0, base.size()), base);
}

} // namespace
} // namespace fw
