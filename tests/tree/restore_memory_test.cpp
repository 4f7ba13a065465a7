// What a restoring run remembers between files.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/decimal_text.h"
#include "tree/restore_memory.h"

namespace fw {
namespace {

TEST(RestoreMemory, LetterCaseFoldsForTheCommonAlphabets) {
    struct Case {
        char16_t upper;
        char16_t folded;
    } cases[] = {
        {u'A', u'a'},           {u'Z', u'z'},           {u'a', u'a'},
        {u'~', u'~'},           {u'\u00c9', u'\u00e9'}, {u'\u00d7', u'\u00d7'},
        {u'\u00de', u'\u00fe'}, {u'\u0100', u'\u0101'}, {u'\u0101', u'\u0101'},
        {u'\u0139', u'\u013a'}, {u'\u014a', u'\u014b'}, {u'\u0178', u'\u00ff'},
        {u'\u017d', u'\u017e'}, {u'\u0391', u'\u03b1'}, {u'\u03a3', u'\u03c3'},
        {u'\u0386', u'\u03ac'}, {u'\u0410', u'\u0430'}, {u'\u0401', u'\u0451'},
        {u'\u4e2d', u'\u4e2d'}, {u'\u0130', u'\u0130'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoldLetterCase(c.upper), c.folded) << std::hex << int(c.upper);
}

TEST(RestoreMemory, TargetsAreKnownWhateverTheirLetterCase) {
    StartRestoreMemory();
    EXPECT_FALSE(TargetsExpected());
    ExpectTargetsRestored(1000);
    EXPECT_TRUE(TargetsExpected());
    NoteTargetRestored(u"R/d/Twin\u00c9.txt");
    EXPECT_TRUE(TargetRestoredThisRun(u"R/d/Twin\u00c9.txt"));
    EXPECT_TRUE(TargetRestoredThisRun(u"r/D/tWIN\u00e9.TXT"));
    EXPECT_FALSE(TargetRestoredThisRun(u"R/d/Twin\u00c9.txt2"));
    EXPECT_FALSE(TargetRestoredThisRun(u"R/d/TwinE.txt"));
    // Many more targets than expected: the set grows and forgets none.
    for (int i = 0; i < 50000; ++i) NoteTargetRestored(u"R/f" + DecimalText(i));
    for (int i = 0; i < 50000; ++i)
        ASSERT_TRUE(TargetRestoredThisRun(u"R/F" + DecimalText(i))) << i;
    for (int i = 50000; i < 51000; ++i)
        EXPECT_FALSE(TargetRestoredThisRun(u"R/f" + DecimalText(i)));
    StartRestoreMemory();
    EXPECT_FALSE(TargetRestoredThisRun(u"R/d/Twin\u00c9.txt"));
}

TEST(RestoreMemory, PlaceholderNumbersNearAndFar) {
    StartRestoreMemory();
    const int32_t met[] = {1, 5, 1 << 27, -7, INT32_MIN, INT32_MAX, 0};
    for (int32_t n : met) NotePlaceholderMet(n);
    for (int32_t n : met) EXPECT_TRUE(PlaceholderMet(n)) << n;
    for (int32_t n : {2, 4, 6, (1 << 27) + 1, -6, INT32_MIN + 1, 1 << 26})
        EXPECT_FALSE(PlaceholderMet(n)) << n;
    EXPECT_TRUE(EveryFolderEnumerated());
    uint64_t folder = kPathHashStart;
    for (char16_t c : std::u16string(u"R/d")) folder = ExtendPathHash(folder, c);
    NoteFolderFreeOfLinks(folder);
    EXPECT_TRUE(FolderKnownFreeOfLinks(folder));
    EXPECT_FALSE(FolderKnownFreeOfLinks(ExtendPathHash(folder, u'x')));
    NoteFolderNotEnumerated();
    EXPECT_FALSE(EveryFolderEnumerated());
    StartRestoreMemory();
    EXPECT_TRUE(EveryFolderEnumerated());
    EXPECT_FALSE(PlaceholderMet(1));
    EXPECT_FALSE(FolderKnownFreeOfLinks(folder));
}

} // namespace
} // namespace fw
