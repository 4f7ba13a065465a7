// What a restoring run remembers between files.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/decimal_text.h"
#include "tree/restore_memory.h"

namespace fw {
namespace {

// The memory answers only for what was noted in the same object: targets by exact text,
// placeholders by number, and whether a folder went unread.
TEST(RestoreMemory, RepeatedTargetsAreKnownByTheirExactText) {
    RestoreMemory memory;
    EXPECT_FALSE(memory.TargetRepeated(u"d/Twin\u00c9.txt"));
    memory.NoteRepeatedTarget(u"d/Twin\u00c9.txt");
    EXPECT_TRUE(memory.TargetRepeated(u"d/Twin\u00c9.txt"));
    // Another letter case is another name: the file system decides whether it is one file.
    EXPECT_FALSE(memory.TargetRepeated(u"d/twin\u00e9.txt"));
    EXPECT_NE(TargetTextHash(u"d/Twin\u00c9.txt"), TargetTextHash(u"d/twin\u00e9.txt"));
    EXPECT_FALSE(RestoreMemory().TargetRepeated(u"d/Twin\u00c9.txt"));
}

TEST(RestoreMemory, PlaceholderNumbersNearAndFar) {
    RestoreMemory memory;
    // Small, far, negative and extreme numbers share one memory, so storing one must not disturb
    // another.
    const int32_t met[] = {1, 5, 1 << 27, -7, INT32_MIN, INT32_MAX, 0};
    for (int32_t n : met) memory.NotePlaceholderMet(n);
    for (int32_t n : met) EXPECT_TRUE(memory.PlaceholderMet(n)) << n;
    // Mostly direct neighbours of noted numbers: 5 is noted, so 4 and 6 must stay unknown.
    for (int32_t n : {2, 4, 6, (1 << 27) + 1, -6, INT32_MIN + 1, 1 << 26})
        EXPECT_FALSE(memory.PlaceholderMet(n)) << n;
    EXPECT_TRUE(memory.EveryFolderEnumerated());
    // A single folder not enumerated changes the answer for the whole memory.
    memory.NoteFolderNotEnumerated();
    EXPECT_FALSE(memory.EveryFolderEnumerated());
    const RestoreMemory fresh;
    EXPECT_TRUE(fresh.EveryFolderEnumerated());
    EXPECT_FALSE(fresh.PlaceholderMet(1));
}

} // namespace
} // namespace fw
