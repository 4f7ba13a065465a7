// The index of the section's keyed lines, in file order: where each line starts,
// the number of its key, and whether it was removed. Lookups by number need no
// decoding; other keys are found by their folded text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "namelist/line_numbers.h"

namespace fw {

class ListIndex {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // Forgets every line; with room for this many lines, when known.
    void Clear(size_t lines = 0);
    // The next keyed line: its number, or kNoNumber and its folded key.
    void Note(uint64_t offset, uint32_t number, const std::u16string* foldedKey);

    size_t Size() const { return offsetLows_.size(); }
    uint64_t OffsetOf(size_t k) const;
    uint32_t NumberAt(size_t k) const { return numbers_.At(k); }
    bool Removed(size_t k) const { return numbers_.Removed(k); }
    void MarkRemoved(size_t k) { numbers_.MarkRemoved(k); }

    // The first line left of the key, or kNone: of lines with the same key, lookups see
    // the first that is left.
    size_t Find(const std::u16string& key);
    size_t FindNumber(uint32_t number) { return FindNumberLines(number, nullptr); }
    // True when the key has more than one line left.
    bool Repeated(const std::u16string& key);

private:
    // FindNumber, also counting the number's lines left when linesLeft is given.
    size_t FindNumberLines(uint32_t number, size_t* linesLeft);
    // The position of the i-th line in number order.
    uint32_t PositionByNumber(size_t i) const {
        return inNumberOrder_ ? static_cast<uint32_t>(i) : byNumber_[i];
    }
    void SortByNumber();
    // Where the search for the number starts in number order.
    size_t FirstAtOrAbove(uint32_t number, size_t count) const;

    // Where each keyed line starts, 4 bytes a line: the offset's low 32 bits, and
    // the positions from which its high part is one more (none below 4 GiB).
    std::vector<uint32_t> offsetLows_;
    std::vector<uint32_t> offsetHighSteps_;
    LineNumbers numbers_;
    std::vector<uint32_t> byNumber_; // keyed lines by number, then file order; empty: in order
    bool inNumberOrder_ = true;
    bool byNumberReady_ = false;
    std::unordered_map<std::u16string, std::vector<uint32_t>> otherKeys_; // by folded key
};

} // namespace fw
