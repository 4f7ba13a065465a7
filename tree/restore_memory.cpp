/*
 * Records placeholder numbers and repeated targets in memory, so later questions about them are
 * answered without a search of the list. Numbers from 1 to kMaxNumberBit index bit vectors that
 * grow on demand; a met number outside that range goes to an open-addressed hash set, while a root
 * number outside it is turned down. Noting and asking choose between bits and set by the same
 * range test, which must stay identical in both.
 */
#include "tree/restore_memory.h"

#include <algorithm>

namespace fw {

namespace {

// Gives the slot holding value, or the zero slot where it would go, by linear probing. The mask
// needs a nonempty array whose size is a power of two, and the loop ends for an absent value only
// because a zero slot remains.
template <typename Set>
size_t SlotOf(const Set& set, uint64_t value) {
    size_t mask = set.slots.size() - 1;
    size_t slot = static_cast<size_t>(value ^ (value >> 29)) & mask;
    while (set.slots[slot] != 0 && set.slots[slot] != value) slot = (slot + 1) & mask;
    return slot;
}

template <typename Set>
void Insert(Set& set, uint64_t value) {
    // Grows before probing: 64 slots take 48 values, and the next insert doubles them to 128.
    if ((set.count + 1) * 4 > set.slots.size() * 3) {
        std::vector<uint64_t> old;
        old.swap(set.slots);
        set.slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        // The mask changed with the size, so every value is placed anew.
        for (uint64_t v : old)
            if (v != 0) set.slots[SlotOf(set, v)] = v;
    }
    size_t slot = SlotOf(set, value);
    if (set.slots[slot] == 0) {
        set.slots[slot] = value;
        ++set.count;
    }
}

template <typename Set>
bool Contains(const Set& set, uint64_t value) {
    return !set.slots.empty() && set.slots[SlotOf(set, value)] == value;
}

// Parking hands out numbers from 1 upward, so a bit per number covers the usual
// list; a crafted list's far-off numbers go to the set instead of growing the
// bits.
constexpr int32_t kMaxNumberBit = 1 << 26;

// The low bit keeps the value nonzero, since zero marks a free slot: 0 becomes 1, 5 becomes 11.
uint64_t NumberValue(int32_t number) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 1) | 1;
}

} // namespace

void RestoreMemory::NotePlaceholderMet(int32_t number) {
    if (number > 0 && number <= kMaxNumberBit) {
        size_t index = static_cast<size_t>(number);
        // Doubling needs an index of at least 1: number 100 makes 200 bits, enough up to 199.
        if (metNumbers_.size() <= index) metNumbers_.resize(index * 2, false);
        metNumbers_[index] = true;
    } else {
        Insert(otherMetNumbers_, NumberValue(number));
    }
}

bool RestoreMemory::PlaceholderMet(int32_t number) const {
    if (number > 0 && number <= kMaxNumberBit) {
        size_t index = static_cast<size_t>(number);
        return index < metNumbers_.size() && metNumbers_[index];
    }
    return Contains(otherMetNumbers_, NumberValue(number));
}

bool RestoreMemory::NoteRootPlaceholder(int32_t number) {
    if (number <= 0 || number > kMaxNumberBit) return false;
    const size_t index = static_cast<size_t>(number);
    if (rootNumbers_.size() <= index) rootNumbers_.resize(index * 2, false);
    rootNumbers_[index] = true;
    return true;
}

void RestoreMemory::VisitRootPlaceholders(const std::function<bool(int32_t number)>& visit) const {
    for (size_t index = 1; index < rootNumbers_.size(); ++index)
        if (rootNumbers_[index] && !visit(static_cast<int32_t>(index))) return;
}

void RestoreMemory::NoteRepeatedTarget(const std::u16string& relativePath) {
    repeatedTargets_.insert(relativePath);
}

bool RestoreMemory::TargetRepeated(const std::u16string& relativePath) const {
    return !repeatedTargets_.empty() && repeatedTargets_.count(relativePath) != 0;
}

uint64_t TargetTextHash(const std::u16string& relativePath) {
    uint64_t hash = 14695981039346656037ULL;
    for (char16_t c : relativePath) hash = (hash ^ c) * 1099511628211ULL;
    // Folds high bits into the low ones; different paths can still share a hash.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    return hash ^ (hash >> 33);
}

} // namespace fw
