// The index of the section's keyed lines, in file order: where each line starts,
// the number of its key, and whether it was removed. Lookups by number need no
// decoding; other keys are found by their folded text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "namelist/line_numbers.h"

namespace fw {

// The hash a line's folded key is held by: FoldProfileName(KeyOfProfileLine(text)) hashed,
// without a copy of a key that may be as long as the line.
uint32_t FoldedKeyHash(const std::u16string& lineText);

class ListIndex {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // Forgets every line; with room for this many lines, when known.
    void Clear(size_t lines = 0);
    // The next keyed line: its number, or kNoNumber and the hash of its folded key
    // (FoldedKeyHash).
    void Note(uint64_t offset, uint32_t number, uint32_t foldedKeyHash = 0);

    size_t Size() const { return offsetLows_.size(); }
    uint64_t OffsetOf(size_t k) const;
    uint32_t NumberAt(size_t k) const { return numbers_.At(k); }
    bool Removed(size_t k) const { return numbers_.Removed(k); }
    void MarkRemoved(size_t k) { numbers_.MarkRemoved(k); }

    // The folded key of the keyed line at a position, read from the line itself: keys that
    // are no number are held by their hash alone.
    using FoldedKeyAt = std::function<std::u16string(size_t k)>;

    // The first line left of the key, or kNone: of lines with the same key, lookups see
    // the first that is left.
    size_t Find(const std::u16string& key, const FoldedKeyAt& keyAt);
    size_t FindNumber(uint32_t number) { return FindNumberLines(number, nullptr); }
    // True when the key has more than one line left.
    bool Repeated(const std::u16string& key, const FoldedKeyAt& keyAt);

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
    // Lines whose key is no number, 8 bytes a line however long the key: the hash of the
    // folded key in the high half, the position in the low; sorted when first looked up.
    std::vector<uint64_t> otherKeys_;
    bool otherKeysSorted_ = true;
    // The positions left whose key is the folded key, in file order, up to limit of them.
    std::vector<uint32_t> OtherKeyLines(const std::u16string& folded, const FoldedKeyAt& keyAt,
                                        size_t limit);
};

} // namespace fw
