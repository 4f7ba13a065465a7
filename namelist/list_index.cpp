/*
 * Keeps the offset and key of each keyed line and finds lines by key. Note gives each line the
 * next position, which the other methods take and return. Number keys are found by a direct guess
 * or a binary search, in file order while the numbers never fall and through byNumber_ otherwise.
 * Other keys are found by hash and confirmed against the line itself. Sorting waits for the first
 * lookup that needs it, and a later Note makes it due again where order is lost.
 */
#include "namelist/list_index.h"

#include <algorithm>

#include "core/ascii_case.h"
#include "namelist/list_bytes.h"
#include "namelist/profile_text.h"

namespace fw {

void ListIndex::Clear(size_t lines) {
    offsetLows_.clear();
    offsetHighSteps_.clear();
    numbers_.Clear();
    byNumber_.clear();
    byNumberReady_ = false;
    otherKeys_.clear();
    otherKeysSorted_ = true;
    inNumberOrder_ = true;
    // Room for every line at once: grown step by step, the index would need twice its size.
    if (lines != 0) {
        offsetLows_.reserve(lines);
        numbers_.Reserve(offsetLows_.capacity());
    }
}

// FNV-1a over the UTF-16 units of the trimmed key, lowered on the way: " Ab = 1" hashes as "ab".
// Without an equals sign the whole text is the key, so a folded key passed alone hashes like its
// line.
uint32_t FoldedKeyHash(const std::u16string& lineText) {
    size_t begin = 0;
    size_t end = std::min(lineText.find(u'='), lineText.size());
    while (begin < end && IsProfileSpace(lineText[begin])) ++begin;
    while (end > begin && IsProfileSpace(lineText[end - 1])) --end;
    uint32_t hash = 2166136261u;
    for (size_t i = begin; i < end; ++i) hash = (hash ^ AsciiLower(lineText[i])) * 16777619u;
    return hash;
}

void ListIndex::Note(uint64_t offset, uint32_t number, uint32_t foldedKeyHash) {
    const auto position = static_cast<uint32_t>(offsetLows_.size());
    if (number == kNoNumber) {
        // Hash 0xABCD0001 at position 5 becomes 0xABCD000100000005, so sorting groups equal hashes
        // and keeps file order within them.
        const uint64_t key = static_cast<uint64_t>(foldedKeyHash) << 32 | position;
        if (!otherKeys_.empty() && otherKeys_.back() > key) otherKeysSorted_ = false;
        otherKeys_.push_back(key);
        // One such line ends the direct use of positions: kNoNumber among the numbers would break
        // the search, and SortByNumber leaves these lines out.
        inNumberOrder_ = false;
    } else if (!numbers_.Empty() && numbers_.Back() > number) {
        inNumberOrder_ = false;
    }
    byNumberReady_ = false;
    while ((offset >> 32) > offsetHighSteps_.size()) offsetHighSteps_.push_back(position);
    offsetLows_.push_back(static_cast<uint32_t>(offset));
    numbers_.Push(number);
}

uint64_t ListIndex::OffsetOf(size_t k) const {
    uint64_t high = 0;
    // The steps at or below k give the high part: with steps {3}, position 2 gets 0 and position 3
    // gets 1.
    if (!offsetHighSteps_.empty())
        high = static_cast<uint64_t>(
            std::upper_bound(offsetHighSteps_.begin(), offsetHighSteps_.end(), k) -
            offsetHighSteps_.begin());
    return (high << 32) | offsetLows_[k];
}

void ListIndex::SortByNumber() {
    byNumber_.clear();
    for (uint32_t k = 0; k < numbers_.Size(); ++k)
        if (numbers_.At(k) != kNoNumber) byNumber_.push_back(k);
    // Stable, so lines with the same number stay in file order and the first one found is the
    // first in the file.
    std::stable_sort(byNumber_.begin(), byNumber_.end(),
                     [&](uint32_t a, uint32_t b) { return numbers_.At(a) < numbers_.At(b); });
    byNumberReady_ = true;
}

size_t ListIndex::FirstAtOrAbove(uint32_t number, size_t count) const {
    // A list parking wrote holds its numbers one after another: the line is
    // where its number says, found without a search.
    if (inNumberOrder_ && count != 0 && number >= numbers_.At(0)) {
        const size_t guess = number - numbers_.At(0);
        // With numbers 5, 7, 7, a search for 7 guesses position 2, but position 1 holds 7 too, so
        // the binary search runs and returns 1.
        if (guess < count && numbers_.At(guess) == number &&
            (guess == 0 || numbers_.At(guess - 1) < number))
            return guess;
    }
    size_t low = 0, high = count;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (numbers_.At(PositionByNumber(middle)) < number)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

size_t ListIndex::FindNumberLines(uint32_t number, size_t* linesLeft) {
    if (!inNumberOrder_ && !byNumberReady_) SortByNumber();
    const size_t count = inNumberOrder_ ? numbers_.Size() : byNumber_.size();
    size_t first = kNone;
    if (linesLeft != nullptr) *linesLeft = 0;
    // Equal numbers stand together in number order, so the walk ends at the first different one;
    // removed lines are passed over.
    for (size_t i = FirstAtOrAbove(number, count);
         i < count && numbers_.At(PositionByNumber(i)) == number; ++i) {
        const uint32_t k = PositionByNumber(i);
        if (numbers_.Removed(k)) continue;
        if (first == kNone) first = k;
        if (linesLeft == nullptr) break;
        ++*linesLeft;
    }
    return first;
}

std::vector<uint32_t> ListIndex::OtherKeyLines(const std::u16string& folded,
                                               const FoldedKeyAt& keyAt, size_t limit) {
    if (!otherKeysSorted_) {
        std::sort(otherKeys_.begin(), otherKeys_.end());
        otherKeysSorted_ = true;
    }
    std::vector<uint32_t> lines;
    const uint64_t hash = static_cast<uint64_t>(FoldedKeyHash(folded)) << 32;
    // The hash with position 0 sorts before every line that has it, so the search lands on the
    // first of them.
    for (auto at = std::lower_bound(otherKeys_.begin(), otherKeys_.end(), hash);
         at != otherKeys_.end() && (*at >> 32) == (hash >> 32) && lines.size() < limit; ++at) {
        const auto k = static_cast<uint32_t>(*at);
        // Different keys can share a hash, so the line's own key decides; removed lines are
        // skipped before anything is decoded.
        if (!numbers_.Removed(k) && keyAt(k) == folded) lines.push_back(k);
    }
    return lines;
}

size_t ListIndex::Find(const std::u16string& key, const FoldedKeyAt& keyAt) {
    // Only a key written as the list writes numbers goes by number: "7" does, while "007" is
    // looked up as text.
    const uint32_t number = NumberOfAnyKey(key);
    if (number != kNoNumber) return FindNumber(number);
    const std::vector<uint32_t> lines = OtherKeyLines(FoldProfileName(key), keyAt, 1);
    return lines.empty() ? kNone : lines.front();
}

bool ListIndex::Repeated(const std::u16string& key, const FoldedKeyAt& keyAt) {
    const uint32_t number = NumberOfAnyKey(key);
    if (number != kNoNumber) {
        size_t left = 0;
        FindNumberLines(number, &left);
        return left > 1;
    }
    // Two lines are enough to answer, so the search stops there.
    return OtherKeyLines(FoldProfileName(key), keyAt, 2).size() > 1;
}

} // namespace fw
