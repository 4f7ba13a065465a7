// The numbers of the name list's keyed lines, in file order, each with a mark
// once its line was removed. A list that parking wrote numbers its lines one
// after another; such a run of numbers is kept as its first number and a bit per
// line, and only a list that breaks the run costs four bytes a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

class LineNumbers {
public:
    void Clear();
    void Reserve(size_t lines);
    void Push(uint32_t number);

    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // The number of the line at this position, removed or not.
    uint32_t At(size_t k) const {
        return explicit_.empty() ? first_ + static_cast<uint32_t>(k) : explicit_[k];
    }
    uint32_t Back() const { return At(size_ - 1); }
    bool Removed(size_t k) const { return removed_[k]; }
    void MarkRemoved(size_t k) { removed_[k] = true; }

private:
    uint32_t first_ = 0;
    size_t size_ = 0;
    std::vector<uint32_t> explicit_; // empty while the numbers run on one by one
    std::vector<bool> removed_;
};

} // namespace fw
