// What a restoring run remembers between files.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/decimal_text.h"
#include "tree/restore_memory.h"

namespace fw {
namespace {

TEST(RestoreMemory, RepeatedTargetsAreKnownByTheirExactText) {
    StartRestoreMemory();
    EXPECT_FALSE(TargetRepeated(u"d/Twin\u00c9.txt"));
    NoteRepeatedTarget(u"d/Twin\u00c9.txt");
    EXPECT_TRUE(TargetRepeated(u"d/Twin\u00c9.txt"));
    // Another letter case is another name: the file system decides whether it is one file.
    EXPECT_FALSE(TargetRepeated(u"d/twin\u00e9.txt"));
    EXPECT_NE(TargetTextHash(u"d/Twin\u00c9.txt"), TargetTextHash(u"d/twin\u00e9.txt"));
    StartRestoreMemory();
    EXPECT_FALSE(TargetRepeated(u"d/Twin\u00c9.txt"));
}

TEST(RestoreMemory, PlaceholderNumbersNearAndFar) {
    StartRestoreMemory();
    const int32_t met[] = {1, 5, 1 << 27, -7, INT32_MIN, INT32_MAX, 0};
    for (int32_t n : met) NotePlaceholderMet(n);
    for (int32_t n : met) EXPECT_TRUE(PlaceholderMet(n)) << n;
    for (int32_t n : {2, 4, 6, (1 << 27) + 1, -6, INT32_MIN + 1, 1 << 26})
        EXPECT_FALSE(PlaceholderMet(n)) << n;
    EXPECT_TRUE(EveryFolderEnumerated());
    NoteFolderNotEnumerated();
    EXPECT_FALSE(EveryFolderEnumerated());
    StartRestoreMemory();
    EXPECT_TRUE(EveryFolderEnumerated());
    EXPECT_FALSE(PlaceholderMet(1));
}

} // namespace
} // namespace fw
