// Where the run's section stands in the name list, found as the list's lines are read in
// file order: whether it exists and is the file's last, where a new key goes, which lines
// are not its entries, and where every section begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "namelist/list_bytes.h"
#include "namelist/profile_text.h"

namespace fw {

class SectionScan {
public:
    struct Head {
        std::u16string folded;
        uint64_t offset = 0;
    };

    // Starts again for the section of this folded name; the known sections stay.
    void Start(const std::u16string& foldedSection);
    // The section as a list this run created holds it: found, and the file's last.
    void StartCreated();
    // A section header, with its name as written.
    void Header(const std::u16string& name, const ByteLine& line);
    // Any other line that is not blank; true when it belongs to the section.
    bool Line(const ByteLine& line, ProfileLineKind kind);

    bool Found() const { return found_; }
    bool IsLast() const { return isLast_; }
    // Where a new key of the section goes: after its last line, or at the end.
    uint64_t InsertAt() const { return insertAt_; }
    size_t ForeignLines() const { return foreignLines_; }
    const std::u16string& ForeignSection() const { return foreignSection_; }
    // Every section header in file order: another section's lines are read from its headers
    // on instead of going through the whole list.
    const std::vector<Head>& Heads() const { return heads_; }

    // Other sections the run reads and writes itself, folded; their lines are not foreign.
    const std::vector<std::u16string>& Known() const { return known_; }
    void SetKnown(std::vector<std::u16string> foldedNames) { known_ = std::move(foldedNames); }

private:
    std::u16string folded_;
    bool found_ = false;
    bool isLast_ = false;
    bool inSection_ = false;        // the lines read last belong to the section
    bool inKnownSection_ = false;   // they belong to another section the run knows
    std::u16string currentSection_; // the other section they belong to, as written
    size_t foreignLines_ = 0;
    std::u16string foreignSection_;
    std::vector<Head> heads_;
    uint64_t insertAt_ = ListEdit::kAtEnd;
    std::vector<std::u16string> known_;
};

// The entries of one other section, counted once and kept up to date.
struct SectionCount {
    bool counted = false;
    std::u16string folded;
    size_t entries = 0;

    bool Holds(const std::u16string& section) const {
        return counted && folded == FoldProfileName(section);
    }
};

} // namespace fw
