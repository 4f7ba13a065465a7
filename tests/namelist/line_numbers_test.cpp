// The numbers of the name list's keyed lines: a run of consecutive numbers kept
// compact, and whatever breaks the run.
#include <gtest/gtest.h>

#include <vector>

#include "namelist/line_numbers.h"
#include "namelist/list_bytes.h"

namespace fw {
namespace {

TEST(LineNumbers, KeepEveryNumberAndRemovalWhetherOrNotTheyRunOn) {
    struct Case {
        const char* name;
        std::vector<uint32_t> numbers;
    } cases[] = {
        {"a run from 1", {1, 2, 3, 4}},
        {"a run from elsewhere", {40, 41, 42}},
        {"a gap", {1, 2, 4, 5}},
        {"a repeat", {1, 2, 2, 3}},
        {"going down", {3, 2, 1}},
        {"a key that is no number", {1, 2, kNoNumber, 3}},
        {"no number first", {kNoNumber, 1}},
        {"the highest numbers", {kNoNumber - 2, kNoNumber - 1, kNoNumber}},
    };
    for (const Case& c : cases) {
        LineNumbers numbers;
        numbers.Reserve(2);
        // Lines are removed while the list grows, before and after the run breaks.
        for (size_t k = 0; k < c.numbers.size(); ++k) {
            numbers.Push(c.numbers[k]);
            if (k % 2 == 0) numbers.MarkRemoved(k);
        }
        ASSERT_EQ(numbers.Size(), c.numbers.size()) << c.name;
        EXPECT_EQ(numbers.Back(), c.numbers.back()) << c.name;
        for (size_t k = 0; k < c.numbers.size(); ++k) {
            EXPECT_EQ(numbers.At(k), c.numbers[k]) << c.name << " line " << k;
            EXPECT_EQ(numbers.Removed(k), k % 2 == 0) << c.name << " line " << k;
        }
        numbers.Clear();
        EXPECT_TRUE(numbers.Empty()) << c.name;
    }
}

} // namespace
} // namespace fw
