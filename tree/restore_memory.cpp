#include "tree/restore_memory.h"

#include <algorithm>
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

// FNV-1a over the folded code units, a unit at a time, then mixed so that both
// halves of the hash depend on every unit.
uint64_t FoldedHash(const std::u16string& text) {
    uint64_t hash = 14695981039346656037ULL;
    for (char16_t c : text) hash = (hash ^ FoldLetterCase(c)) * 1099511628211ULL;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    return hash ^ (hash >> 33);
}

// Restored targets, one 32-bit fingerprint each (4 to 6 bytes per target). The
// slot a target's probe starts from comes from the other half of its hash, so
// two targets are confused only when their fingerprints match and their probes
// meet: about one lookup in 2^32 among the few slots probed, where a set of whole
// 32-bit hashes would confuse one in 2^32 / (targets restored). Tables are sized
// for the count expected; when one fills up, a new one twice its size takes the
// further targets, and the full ones stay as they are.
struct FingerprintTable {
    std::vector<uint32_t> slots;
    size_t count = 0;
};

struct FingerprintSet {
    std::vector<FingerprintTable> tables;
};

uint32_t FingerprintOf(uint64_t hash) {
    uint32_t fingerprint = static_cast<uint32_t>(hash);
    return fingerprint == 0 ? 1 : fingerprint; // 0 marks an empty slot
}

// The slot a probe starts from: the hash's upper half scaled onto the table.
size_t StartSlotOf(const FingerprintTable& table, uint64_t hash) {
    return static_cast<size_t>(((hash >> 32) * table.slots.size()) >> 32);
}

// The slot that holds the fingerprint, or the empty slot where it goes.
size_t SlotOf(const FingerprintTable& table, uint64_t hash) {
    const uint32_t fingerprint = FingerprintOf(hash);
    size_t slot = StartSlotOf(table, hash);
    while (table.slots[slot] != 0 && table.slots[slot] != fingerprint)
        if (++slot == table.slots.size()) slot = 0;
    return slot;
}

void AddTable(FingerprintSet& set, size_t expected) {
    FingerprintTable table;
    table.slots.assign(std::max<size_t>(expected + expected / 3 + 1, 64), 0);
    set.tables.push_back(std::move(table));
}

void Insert(FingerprintSet& set, uint64_t hash) {
    if (set.tables.empty()) AddTable(set, 0);
    if ((set.tables.back().count + 1) * 4 > set.tables.back().slots.size() * 3)
        AddTable(set, set.tables.back().slots.size() * 3 / 2);
    FingerprintTable& table = set.tables.back();
    const size_t slot = SlotOf(table, hash);
    if (table.slots[slot] == 0) {
        table.slots[slot] = FingerprintOf(hash);
        ++table.count;
    }
}

bool Contains(const FingerprintSet& set, uint64_t hash) {
    for (const FingerprintTable& table : set.tables)
        if (table.slots[SlotOf(table, hash)] != 0) return true;
    return false;
}

// Parking hands out numbers from 1 upward, so a bit per number covers the usual
// list; a crafted list's far-off numbers go to the set instead of growing the
// bits.
constexpr int32_t kMaxNumberBit = 1 << 26;

struct RestoreMemory {
    bool everyFolderEnumerated = true;
    std::vector<bool> metNumbers;
    HashSet otherMetNumbers;
    FingerprintSet restoredTargets;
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

void ExpectTargetsRestored(size_t count) {
    RestoreMemory& memory = Memory();
    if (memory.restoredTargets.tables.empty()) AddTable(memory.restoredTargets, count);
}

bool TargetsExpected() { return !Memory().restoredTargets.tables.empty(); }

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
