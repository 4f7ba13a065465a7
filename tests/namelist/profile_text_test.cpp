/*
 * Checks the line-based reader and writer for profile text. Text is parsed into a document of
 * lines and sections, and the tests ask that document for values, entry counts, blank lines and
 * insertion points. Other tests go the opposite way: they format single entries, blank lines in
 * place, or compose a whole text from a document and one edit. The round-trip test joins both
 * directions, so writer and reader must agree on quoting.
 */
#include <gtest/gtest.h>

#include "core/decimal_text.h"
#include "namelist/profile_text.h"
#include "tests/namelist/profile_cases.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

using fwtest::Printable;

TEST(ProfileText, LookupsFollowThePlatformRules) {
    for (const fwtest::ProfileLookupCase& c : fwtest::ProfileLookupCases()) {
        ProfileDocument document = ParseProfileText(c.text);
        EXPECT_EQ(GetProfileString(document, c.section, c.key), c.expected) << c.rule;
    }
}

// Compares only whether the section has entries, not how many, because each case states just a yes
// or no. The section must be found first, since the next check reads through the pointer.
TEST(ProfileText, EntriesCountOnlyLinesEveryReaderLists) {
    for (const fwtest::ProfileEntriesCase& c : fwtest::ProfileEntriesCases()) {
        ProfileDocument document = ParseProfileText(c.text);
        const ProfileSection* section = FindProfileSection(document, u"s");
        ASSERT_NE(section, nullptr) << c.rule;
        EXPECT_EQ(section->entryCount != 0, c.hasEntries) << c.rule;
    }
}

// Only CR directly followed by LF is one line end. In "a=1\n\rb=2" the LF ends "a=1" and the CR
// ends an empty line; in "b=2\r\r\n" the first CR ends "b=2" and the CR LF ends another empty
// line. That makes six lines, two of them blank.
TEST(ProfileText, LinesKeepTheirTextAndLineEnds) {
    ProfileDocument document = ParseProfileText(u"[s]\r\na=1\n\rb=2\r\r\nc=3");
    ASSERT_EQ(document.lines.size(), 6u);
    const ProfileLineEnd ends[] = {ProfileLineEnd::CrLf, ProfileLineEnd::Lf,
                                   ProfileLineEnd::Cr,   ProfileLineEnd::Cr,
                                   ProfileLineEnd::CrLf, ProfileLineEnd::None};
    const char16_t* texts[] = {u"[s]", u"a=1", u"", u"b=2", u"", u"c=3"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(document.lines[i].text, texts[i]) << "line " << i;
        EXPECT_EQ(document.lines[i].end, ends[i]) << "line " << i;
    }
    EXPECT_EQ(document.blankLines, 2u);
    EXPECT_FALSE(EndsWithLineEnd(document));
    EXPECT_TRUE(EndsWithLineEnd(ParseProfileText(u"[s]\r\n")));
    // An empty text counts as ended: it has no open last line that an appended entry could run
    // into.
    EXPECT_TRUE(EndsWithLineEnd(ParseProfileText(u"")));
}

TEST(ProfileText, EntryLinesQuoteWhatReadersWouldTrimOrStrip) {
    struct Case {
        std::u16string value;
        std::u16string line;
    };
    // The \x1A literals are split before "eof" because a hex escape takes every hex digit that
    // follows, and "e" is one. Quotes go round the whole value without escaping inner ones, so a
    // lone quote becomes three in a row, while an empty value stays bare.
    const Case cases[] = {
        {u"plain\\path.txt", u"7=plain\\path.txt"},
        {u"inner space and \"quote\" stay bare", u"7=inner space and \"quote\" stay bare"},
        {u" lead", u"7=\" lead\""},
        {u"trail\t", u"7=\"trail\t\""},
        {u"\x1A"
         u"eof",
         u"7=\"\x1A"
         u"eof\""},
        {u"\u3000wide", u"7=\"\u3000wide\""},
        {u"'q'", u"7=\"'q'\""},
        {u"\"", u"7=\"\"\""},
        {u"", u"7="},
    };
    for (const Case& c : cases) {
        std::u16string line;
        ASSERT_TRUE(FormatProfileEntry(u"7", c.value, line)) << Printable(c.value);
        EXPECT_EQ(line, c.line);
    }
}

TEST(ProfileText, WhatNoLineCanHoldIsRefused) {
    struct Case {
        const char* why;
        std::u16string key;
        std::u16string value;
    };
    // The value with NUL is built with an explicit length of 3; from the bare literal the string
    // would stop after "a".
    const Case cases[] = {
        {"carriage return in the value", u"1", u"a\rb"},
        {"line feed in the value", u"1", u"a\nb"},
        {"NUL in the value", u"1", std::u16string(u"a\0b", 3)},
        {"empty key", u"", u"v"},
        {"key with '='", u"a=b", u"v"},
        {"key that opens a section", u"[1", u"v"},
        {"key that opens a comment", u";1", u"v"},
        {"padded key", u" 1", u"v"},
    };
    for (const Case& c : cases) {
        std::u16string line = u"unchanged";
        EXPECT_FALSE(FormatProfileEntry(c.key, c.value, line)) << c.why;
    }
}

// All values share one section under their index as key, so a value that broke its line or lost
// its quoting would also show up among its neighbours.
TEST(ProfileText, OddValuesRoundTripThroughWriterAndReader) {
    const auto& values = fwtest::OddProfileValues();
    std::u16string text = u"[s]\r\n";
    for (size_t i = 0; i < values.size(); ++i) {
        std::u16string line;
        ASSERT_TRUE(FormatProfileEntry(DecimalText(i), values[i], line)) << Printable(values[i]);
        // The formatted entry carries no line end of its own, so the caller adds it.
        text += line + u"\r\n";
    }
    ProfileDocument document = ParseProfileText(text);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(GetProfileString(document, u"s", DecimalText(i)), values[i])
            << Printable(values[i]);
}

TEST(ProfileText, BlankedLinesVanishFromLookupsAndCounts) {
    ProfileDocument document = ParseProfileText(u"[s]\r\n1=a\r\n2=b\r\n2=second\r\n3=c\r\n");
    BlankProfileLine(document, 1, 3);
    BlankProfileLine(document, 2, 3);
    const ProfileSection* section = FindProfileSection(document, u"s");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(GetProfileString(document, u"s", u"1"), u"");
    EXPECT_EQ(GetProfileString(document, u"s", u"2"), u"second") << "the later line of a key shows";
    EXPECT_EQ(GetProfileString(document, u"s", u"3"), u"c");
    EXPECT_EQ(section->entryCount, 2u);
    EXPECT_EQ(document.blankLines, 2u);
    EXPECT_EQ(document.lines[1].text, u"   ");
    EXPECT_EQ(document.lines[1].end, ProfileLineEnd::CrLf);
}

TEST(ProfileText, ComposedTextDropsBlankLinesAndAppliesTheEdit) {
    struct Case {
        const char* what;
        std::u16string text;
        ProfileEdit edit;
        std::u16string expected;
    };
    const Case cases[] = {
        {"compacting", u"[s]\r\n\r\n1=a\r\n  \r\n2=b\n", ProfileEdit(), u"[s]\r\n1=a\r\n2=b\n"},
        {"inserting before a line", u"[s]\r\n1=a\r\n[t]\r\n", ProfileEdit{2, false, u"2=b\r\n"},
         u"[s]\r\n1=a\r\n2=b\r\n[t]\r\n"},
        {"replacing a line", u"[s]\r\n1=a\r\n2=b\r\n", ProfileEdit{1, true, u"1=long\r\n"},
         u"[s]\r\n1=long\r\n2=b\r\n"},
        {"appending behind an open last line", u"[s]\r\n1=a",
         ProfileEdit{kNoProfileLine, false, u"2=b\r\n"}, u"[s]\r\n1=a\r\n2=b\r\n"},
        {"replacing the open last line", u"[s]\r\n1=a", ProfileEdit{1, true, u"1=bb\r\n"},
         u"[s]\r\n1=bb\r\n"},
    };
    // An open last line gets a line end before text is appended, or "1=a" and "2=b" would merge
    // into one entry. When that open line is itself replaced, nothing is added.
    for (const Case& c : cases)
        EXPECT_EQ(ComposeProfileText(ParseProfileText(c.text), c.edit), c.expected) << c.what;
}

TEST(ProfileText, NewKeysGoBehindTheLastLineOfTheirSection) {
    ProfileDocument document = ParseProfileText(
        u"top=1\r\n[s]\r\n1=a\r\n;note\r\n\r\n\r\n[t]\r\n[u]\r\n");
    EXPECT_EQ(InsertionPointOf(*FindProfileSection(document, u"")), 1u);
    EXPECT_EQ(InsertionPointOf(*FindProfileSection(document, u"s")), 4u);
    EXPECT_EQ(InsertionPointOf(*FindProfileSection(document, u"t")), 7u);
    // The unnamed section is found even when no line stands before the first header, and its keys
    // then go to the very top. The temporary document lives until the end of the statement, so the
    // section may be used within it.
    EXPECT_EQ(InsertionPointOf(*FindProfileSection(ParseProfileText(u"[s]\r\n"), u"")), 0u);
}

} // namespace
} // namespace fw
