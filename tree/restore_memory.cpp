#include "tree/restore_memory.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace fw {

namespace {

// A set of nonzero 64-bit values in one array, at most three quarters full:
// 8 to 16 bytes per value, where a node-based set takes 40 or more.
struct HashSet {
    std::vector<uint64_t> slots;
    size_t count = 0;
};

size_t SlotOf(const HashSet& set, uint64_t value) {
    size_t mask = set.slots.size() - 1;
    size_t slot = static_cast<size_t>(value ^ (value >> 29)) & mask;
    while (set.slots[slot] != 0 && set.slots[slot] != value) slot = (slot + 1) & mask;
    return slot;
}

void Insert(HashSet& set, uint64_t value) {
    if ((set.count + 1) * 4 > set.slots.size() * 3) {
        std::vector<uint64_t> old;
        old.swap(set.slots);
        set.slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        for (uint64_t v : old)
            if (v != 0) set.slots[SlotOf(set, v)] = v;
    }
    size_t slot = SlotOf(set, value);
    if (set.slots[slot] == 0) {
        set.slots[slot] = value;
        ++set.count;
    }
}

bool Contains(const HashSet& set, uint64_t value) {
    return !set.slots.empty() && set.slots[SlotOf(set, value)] == value;
}

// Parking hands out numbers from 1 upward, so a bit per number covers the usual
// list; a crafted list's far-off numbers go to the set instead of growing the
// bits.
constexpr int32_t kMaxNumberBit = 1 << 26;

struct RestoreMemory {
    bool everyFolderEnumerated = true;
    std::vector<bool> metNumbers;
    std::vector<bool> rootNumbers; // root placeholders waiting for the listing's end
    HashSet otherMetNumbers;
    // Targets that two or more entries name, exactly; usually none.
    std::unordered_set<std::u16string> repeatedTargets;
};

RestoreMemory& Memory() {
    static RestoreMemory memory;
    return memory;
}

uint64_t NumberValue(int32_t number) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 1) | 1;
}

} // namespace

void StartRestoreMemory() { Memory() = RestoreMemory(); }

void NoteFolderNotEnumerated() { Memory().everyFolderEnumerated = false; }

bool EveryFolderEnumerated() { return Memory().everyFolderEnumerated; }

void NotePlaceholderMet(int32_t number) {
    RestoreMemory& memory = Memory();
    if (number > 0 && number <= kMaxNumberBit) {
        size_t index = static_cast<size_t>(number);
        if (memory.metNumbers.size() <= index) memory.metNumbers.resize(index * 2, false);
        memory.metNumbers[index] = true;
    } else {
        Insert(memory.otherMetNumbers, NumberValue(number));
    }
}

bool PlaceholderMet(int32_t number) {
    const RestoreMemory& memory = Memory();
    if (number > 0 && number <= kMaxNumberBit) {
        size_t index = static_cast<size_t>(number);
        return index < memory.metNumbers.size() && memory.metNumbers[index];
    }
    return Contains(memory.otherMetNumbers, NumberValue(number));
}

bool NoteRootPlaceholder(int32_t number) {
    if (number <= 0 || number > kMaxNumberBit) return false;
    std::vector<bool>& bits = Memory().rootNumbers;
    const size_t index = static_cast<size_t>(number);
    if (bits.size() <= index) bits.resize(index * 2, false);
    bits[index] = true;
    return true;
}

void VisitRootPlaceholders(const std::function<bool(int32_t number)>& visit) {
    const std::vector<bool>& bits = Memory().rootNumbers;
    for (size_t index = 1; index < bits.size(); ++index)
        if (bits[index] && !visit(static_cast<int32_t>(index))) return;
}

void NoteRepeatedTarget(const std::u16string& relativePath) {
    Memory().repeatedTargets.insert(relativePath);
}

bool TargetRepeated(const std::u16string& relativePath) {
    const RestoreMemory& memory = Memory();
    return !memory.repeatedTargets.empty() && memory.repeatedTargets.count(relativePath) != 0;
}

uint64_t TargetTextHash(const std::u16string& relativePath) {
    uint64_t hash = 14695981039346656037ULL;
    for (char16_t c : relativePath) hash = (hash ^ c) * 1099511628211ULL;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    return hash ^ (hash >> 33);
}

} // namespace fw
