// Entries appended to a list this run created and has not read since: they wait in
// memory and reach the file in one write with the next flush, load or other append.
// The last line appended is remembered, since a failed move removes its entry again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/file_io.h"
#include "fs/platform.h"

namespace fw {

class ListAppends {
public:
    // The highest number appended: a higher one cannot be in the list yet.
    uint32_t Highest() const { return highestNumber_; }
    // Keeps the line (with its line end) of the entry with this number, for the
    // offset end, the file's size with the lines waiting; returns its size in bytes.
    uint64_t Add(uint32_t number, const std::u16string& line, uint64_t end);
    // Writes the lines waiting. On failure they are gone: the file ends at end again,
    // entries were never added, and TakeError gives the write's error until it is taken.
    bool Write(OpenFile& file, uint64_t& end, size_t& entries);
    // The error of a write of waiting lines that failed since the last call, or 0.
    ErrorCode TakeError();

    // True when the last line appended, still in the list, holds this number.
    bool IsLast(uint32_t number) const { return hasLastLine_ && number == lastNumber_; }
    // Blanks the last line appended, waiting or written, in place.
    bool BlankLast(OpenFile& file);
    // The last line is no longer where it was appended.
    void ForgetLast() { hasLastLine_ = false; }

private:
    uint32_t highestNumber_ = 0;
    bool hasLastLine_ = false;
    uint32_t lastNumber_ = 0;
    uint64_t lastOffset_ = 0;
    std::string lastBytes_; // without its line end
    // Lines appended since the last write, for the bytes from pendingFrom_ on.
    std::string pending_;
    uint64_t pendingFrom_ = 0;
    size_t pendingEntries_ = 0;
    uint32_t highestBeforePending_ = 0;
    ErrorCode pendingError_ = 0;
    // Kept: one append, and one blanking in a restoring run, for every file.
    std::string lineBytes_;
    std::string blankBytes_;
};

} // namespace fw
