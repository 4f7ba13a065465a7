#include "namelist/section_scan.h"

#include <algorithm>

namespace fw {

void SectionScan::Start(const std::u16string& foldedSection) {
    std::vector<std::u16string> known = std::move(known_);
    *this = SectionScan();
    known_ = std::move(known);
    folded_ = foldedSection;
}

void SectionScan::StartCreated() { found_ = isLast_ = true; }

void SectionScan::Header(const std::u16string& name, const ByteLine& line) {
    if (found_) isLast_ = false;
    std::u16string folded = FoldProfileName(name);
    inSection_ = !found_ && folded == folded_;
    inKnownSection_ = std::find(known_.begin(), known_.end(), folded) != known_.end();
    currentSection_ = name;
    if (inSection_) {
        found_ = isLast_ = true;
        insertAt_ = line.offset + line.textBytes + line.endBytes;
    }
    heads_.push_back(Head{std::move(folded), line.offset});
}

bool SectionScan::Line(const ByteLine& line, ProfileLineKind kind) {
    if (!inSection_) {
        if (!inKnownSection_) {
            ++foreignLines_;
            if (foreignSection_.empty()) foreignSection_ = currentSection_;
        }
        return false;
    }
    if (kind == ProfileLineKind::Comment) ++foreignLines_;
    insertAt_ = line.offset + line.textBytes + line.endBytes;
    return true;
}

} // namespace fw
