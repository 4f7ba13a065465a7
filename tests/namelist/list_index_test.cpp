// The index of the section's keyed lines: lookups by number (in order or not) and by
// other keys see the first line left of a key, and offsets past 4 GiB come back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "namelist/list_bytes.h"
#include "namelist/list_index.h"
#include "namelist/profile_text.h"

namespace fw {
namespace {

struct Line {
    uint64_t offset;
    std::u16string key; // as written in the file
};

// A key that is a number is noted by that number with hash 0; other keys get kNoNumber and the
// hash of their folded text. So 7 is a number, but 07 is a name, and a lookup of one does not find
// the other. A line's place in the vector is the position the index gives back.
void Fill(ListIndex& index, const std::vector<Line>& lines) {
    index.Clear(lines.size());
    for (const Line& line : lines) {
        const uint32_t number = NumberOfAnyKey(line.key);
        index.Note(line.offset, number, number == kNoNumber ? FoldedKeyHash(line.key) : 0);
    }
}

// The folded keys of the lines, as the list reads them from its text.
ListIndex::FoldedKeyAt KeysOf(const std::vector<Line>& lines) {
    // Holds the lines by reference, so they must outlive the function returned. The index needs
    // the text because equal hashes alone do not prove equal names.
    return [&lines](size_t k) { return FoldProfileName(lines[k].key); };
}

// Find gives the first line with the key that is not removed, and Repeated tells whether another
// is left after it. With keys 1, 2, 2, looking up 2 gives position 1 and true; once position 1 is
// removed it gives position 2 and false.
TEST(ListIndex, FindsTheFirstLineLeftOfAKeyAndTellsARepeat) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::vector<size_t> removed; // positions removed before the lookup
        std::u16string key;
        size_t found;
        bool repeated;
    } cases[] = {
        {"a run found where its number says",
         {{0, u"1"}, {9, u"2"}, {18, u"3"}},
         {},
         u"2",
         1,
         false},
        {"a run from elsewhere", {{0, u"40"}, {9, u"41"}}, {}, u"41", 1, false},
        {"a number below the run", {{0, u"40"}, {9, u"41"}}, {}, u"39", ListIndex::kNone, false},
        {"a number above the run", {{0, u"1"}, {9, u"2"}}, {}, u"3", ListIndex::kNone, false},
        {"a gap searched", {{0, u"1"}, {9, u"5"}, {18, u"7"}}, {}, u"7", 2, false},
        {"out of order", {{0, u"3"}, {9, u"1"}, {18, u"2"}}, {}, u"1", 1, false},
        {"a repeat: the first line", {{0, u"1"}, {9, u"2"}, {18, u"2"}}, {}, u"2", 1, true},
        {"a repeat out of order", {{0, u"5"}, {9, u"2"}, {18, u"5"}}, {}, u"5", 0, true},
        {"the first removed: the next", {{0, u"1"}, {9, u"2"}, {18, u"2"}}, {1}, u"2", 2, false},
        {"every line removed",
         {{0, u"1"}, {9, u"2"}, {18, u"2"}},
         {1, 2},
         u"2",
         ListIndex::kNone,
         false},
        {"a name, in any case", {{0, u"1"}, {9, u"Alpha"}}, {}, u"ALPHA", 1, false},
        {"a name written twice", {{0, u"beta"}, {9, u"1"}, {18, u"Beta"}}, {}, u"beta", 0, true},
        {"a name removed once", {{0, u"beta"}, {9, u"Beta"}}, {0}, u"BETA", 1, false},
        {"a leading zero is a name", {{0, u"07"}, {9, u"7"}}, {}, u"07", 0, false},
        {"a number written as a name elsewhere", {{0, u"07"}, {9, u"7"}}, {}, u"7", 1, false},
        {"no line", {}, {}, u"1", ListIndex::kNone, false},
        {"a name held by its hash is told from another by its text",
         {{0, u"gamma"}, {9, u"delta"}, {18, u" Gamma "}},
         {},
         u"GAMMA",
         0,
         true},
        {"a name that is not there, among names",
         {{0, u"a"}, {9, u"b"}},
         {},
         u"c",
         ListIndex::kNone,
         false},
    };
    for (const Case& c : cases) {
        ListIndex index;
        Fill(index, c.lines);
        for (size_t k : c.removed) index.MarkRemoved(k);
        EXPECT_EQ(index.Find(c.key, KeysOf(c.lines)), c.found) << c.name;
        EXPECT_EQ(index.Repeated(c.key, KeysOf(c.lines)), c.repeated) << c.name;
        // Checked after the lookups, so that a lookup that changed the marks would show.
        for (size_t k = 0; k < c.lines.size(); ++k)
            EXPECT_EQ(index.Removed(k),
                      std::find(c.removed.begin(), c.removed.end(), k) != c.removed.end())
                << c.name << " line " << k;
    }
}

TEST(ListIndex, KeepsOffsetsPastFourGibibytes) {
    // Cut to 32 bits, the offsets 4 GiB + 4 and 12 GiB + 8 would come back as 4 and 8. The fourth
    // line also lies two steps of 4 GiB beyond the third, so an index that moved up by at most one
    // step a line would give a wrong offset.
    const uint64_t gib4 = uint64_t{1} << 32;
    const std::vector<Line> lines = {
        {2, u"1"},
        {gib4 - 10, u"2"},
        {gib4 + 4, u"3"},
        {3 * gib4 + 8, u"4"}, // past a whole step without a line in it
        {3 * gib4 + 100, u"name"},
    };
    ListIndex index;
    Fill(index, lines);
    ASSERT_EQ(index.Size(), lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(index.OffsetOf(k), lines[k].offset) << "line " << k;
        EXPECT_EQ(index.Find(lines[k].key, KeysOf(lines)), k) << "line " << k;
    }
    // Cleared, the index starts again below 4 GiB.
    Fill(index, {{6, u"9"}});
    // Steps of 4 GiB left over from the first fill would be added to this 6.
    EXPECT_EQ(index.OffsetOf(0), 6u);
    EXPECT_EQ(index.NumberAt(0), 9u);
}

} // namespace
} // namespace fw
