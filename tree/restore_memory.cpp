#include "tree/restore_memory.h"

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

// FNV-1a over the folded code units; never 0, which marks an empty slot.
uint64_t FoldedHash(const std::u16string& text) {
    uint64_t hash = 14695981039346656037ULL;
    for (char16_t c : text) {
        char16_t folded = FoldLetterCase(c);
        hash = (hash ^ (folded & 0xFF)) * 1099511628211ULL;
        hash = (hash ^ (folded >> 8)) * 1099511628211ULL;
    }
    return hash == 0 ? 1 : hash;
}

// Parking hands out numbers from 1 upward, so a bit per number covers the usual
// list; a crafted list's far-off numbers go to the set instead of growing the
// bits.
constexpr int32_t kMaxNumberBit = 1 << 26;

struct RestoreMemory {
    bool everyFolderEnumerated = true;
    std::vector<bool> metNumbers;
    HashSet otherMetNumbers;
    HashSet restoredTargets;
    HashSet foldersFreeOfLinks;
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

void NoteTargetRestored(const std::u16string& target) {
    Insert(Memory().restoredTargets, FoldedHash(target));
}

bool TargetRestoredThisRun(const std::u16string& target) {
    return Contains(Memory().restoredTargets, FoldedHash(target));
}

void NoteFolderFreeOfLinks(uint64_t folderHash) {
    Insert(Memory().foldersFreeOfLinks, folderHash | 1);
}

bool FolderKnownFreeOfLinks(uint64_t folderHash) {
    return Contains(Memory().foldersFreeOfLinks, folderHash | 1);
}

char16_t FoldLetterCase(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (c == 0x178) return 0xFF;
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c % 2 == (oddUpper ? 1 : 0)) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return c % 2 == 0 ? c + 1 : c;
    return c;
}

} // namespace fw
