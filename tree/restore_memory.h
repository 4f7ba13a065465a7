// What a restoring run remembers from one file to the next: the placeholder
// numbers it met and those the root holds, the targets more than one entry names, and whether the
// walk could enumerate every folder. Kept small: a bit per placeholder number, not its path.
// Nothing here stands in for a look at the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace fw {

class RestoreMemory {
public:
    void NoteFolderNotEnumerated() { everyFolderEnumerated_ = false; }
    bool EveryFolderEnumerated() const { return everyFolderEnumerated_; }

    void NotePlaceholderMet(int32_t number);
    bool PlaceholderMet(int32_t number) const;

    // A root placeholder "~~~N" put off until the root's listing is done. False, and nothing
    // noted, for a number the bits do not cover (below 1 or far above what parking hands
    // out): such a placeholder is restored at once.
    bool NoteRootPlaceholder(int32_t number);
    // The noted numbers in ascending order, until visit returns false.
    void VisitRootPlaceholders(const std::function<bool(int32_t number)>& visit) const;

    // Targets named by more than one entry of the list, as exact relative paths in the
    // walk's form: every such entry is refused for as long as the others are in the list.
    void NoteRepeatedTarget(const std::u16string& relativePath);
    bool TargetRepeated(const std::u16string& relativePath) const;

private:
    // A set of nonzero 64-bit values in one array, at most three quarters full: 8 to 16
    // bytes per value, where a node-based set takes 40 or more.
    struct NumberSet {
        std::vector<uint64_t> slots;
        size_t count = 0;
    };

    bool everyFolderEnumerated_ = true;
    std::vector<bool> metNumbers_;
    std::vector<bool> rootNumbers_; // root placeholders waiting for the listing's end
    NumberSet otherMetNumbers_;
    // Targets that two or more entries name, exactly; usually none.
    std::unordered_set<std::u16string> repeatedTargets_;
};

// A hash of a relative path's text, for finding the repeated ones among all entries.
uint64_t TargetTextHash(const std::u16string& relativePath);

} // namespace fw
