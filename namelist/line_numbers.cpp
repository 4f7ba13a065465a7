/*
 * Stores line numbers as a start and a length while they rise by one, and as a full list from the
 * first number that breaks the run.
 */
#include "namelist/line_numbers.h"

#include <utility>

#include "namelist/list_bytes.h"

namespace fw {

void LineNumbers::Clear() {
    // Swapped out, so that the memory is given back.
    LineNumbers fresh;
    std::swap(*this, fresh);
}

void LineNumbers::Reserve(size_t lines) { removed_.reserve(lines); }

void LineNumbers::Push(uint32_t number) {
    // After 7 and 8, a 10 ends the run, and explicit_ is filled with 7 and 8 before it.
    const bool continuesRun = explicit_.empty() && number != kNoNumber &&
                              (size_ == 0 || static_cast<uint64_t>(first_) + size_ == number);
    if (continuesRun) {
        if (size_ == 0) first_ = number;
    } else {
        if (explicit_.empty()) {
            explicit_.reserve(removed_.capacity() > size_ ? removed_.capacity() : size_ + 1);
            for (size_t k = 0; k < size_; ++k)
                explicit_.push_back(first_ + static_cast<uint32_t>(k));
        }
        explicit_.push_back(number);
    }
    removed_.push_back(false);
    ++size_;
}

} // namespace fw
