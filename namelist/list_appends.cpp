/*
 * Collects encoded lines in memory and writes them in one go at the offset where the first
 * belongs. Add fills the buffer, Write empties it whether or not the write succeeds, and BlankLast
 * turns the newest line into spaces.
 */
#include "namelist/list_appends.h"

#include "namelist/list_bytes.h"
#include "namelist/profile_encoding.h"

namespace fw {

uint64_t ListAppends::Add(uint32_t number, const std::u16string& line, uint64_t end) {
    std::string& encoded = lineBytes_;
    EncodeProfileText(ProfileEncoding::Utf16Le, line, encoded);
    if (pending_.empty()) {
        pendingFrom_ = end;
        pendingEntries_ = 0;
        highestBeforePending_ = highestNumber_;
    }
    pending_ += encoded;
    ++pendingEntries_;
    lastOffset_ = end;
    // The four bytes left out are CR LF in UTF-16LE, so that blanking keeps the line end.
    lastBytes_.assign(encoded, 0, encoded.size() - 4);
    lastNumber_ = highestNumber_ = number;
    hasLastLine_ = true;
    return encoded.size();
}

bool ListAppends::Write(OpenFile& file, uint64_t& end, size_t& entries) {
    if (pending_.empty()) return true;
    if (AppendFileAt(file, pendingFrom_, pending_)) {
        pending_.clear();
        return true;
    }
    // The file is cut back to where the entries were to go: they were never added, and the
    // next flush says so, since files may be waiting for it to move.
    pendingError_ = GetLastErrorCode();
    end = pendingFrom_;
    entries = pendingEntries_;
    highestNumber_ = highestBeforePending_;
    // A last line at or behind pendingFrom_ was lost with the buffer.
    if (lastOffset_ >= pendingFrom_) hasLastLine_ = false;
    pending_.clear();
    SetLastErrorCode(pendingError_);
    return false;
}

ErrorCode ListAppends::TakeError() {
    const ErrorCode error = pendingError_;
    pendingError_ = 0;
    return error;
}

bool ListAppends::BlankLast(OpenFile& file) {
    std::string& blanks = blankBytes_;
    SpaceBytes(ProfileEncoding::Utf16Le, lastBytes_.size(), blanks);
    // A waiting line is blanked in the buffer: with pendingFrom_ 100 and lastOffset_ 140, at
    // position 40.
    if (!pending_.empty() && lastOffset_ >= pendingFrom_)
        pending_.replace(static_cast<size_t>(lastOffset_ - pendingFrom_), blanks.size(), blanks);
    else if (!OverwriteFileAt(file, lastOffset_, blanks, lastBytes_))
        return false;
    hasLastLine_ = false;
    return true;
}

} // namespace fw
