// The name list's bytes as read, and what decides how they read. The list is kept as
// the bytes it was read as, and a line is decoded only when it is asked for. A list this
// run created and only appended to is not loaded: of its bytes only the size is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "namelist/list_bytes.h"
#include "namelist/profile_encoding.h"

namespace fw {

struct ListText {
    bool loaded = false;
    std::string bytes;
    ProfileEncoding encoding = ProfileEncoding::Utf16Le;
    size_t markLength = 2;
    uint64_t size = 0;     // the file's size
    uint64_t unitsEnd = 0; // end of its whole units; below size when half a UTF-16 unit ends it
    bool endsWithLineEnd = true;
    // A last line that is not blank and has no line end: a write cut short (a power cut, a
    // full disk) leaves one. It is no entry, however it reads; cutLine is where it starts.
    bool endsInCutLine = false;
    uint64_t cutLine = 0;
    size_t blankLines = 0;
    // Windows-1252 lists must never come to read as UTF-8: lines that are not
    // valid UTF-8, and lines with a byte above 0x7F.
    size_t invalidUtf8Lines = 0;
    size_t highLines = 0;

    // Takes the file's bytes as read, in the encoding they are sniffed as.
    void TakeRead(std::string& read);
    // Takes bytes written anew in this encoding, with a mark of that length.
    void TakeWritten(std::string& written, ProfileEncoding writtenIn, size_t writtenMark);
    // Starts the counts again, before every line is counted.
    void StartCounts();
    // Counts a line, in file order: its line end, blank lines, and a last line cut short.
    void CountLine(const ByteLine& line, bool blank);

    // New lines can go at the end: the last line has its line end, and no half unit follows.
    bool Appendable() const { return endsWithLineEnd && unitsEnd == size; }
    size_t CountLines() const;
    ByteLine LineAt(uint64_t offset) const;
    std::u16string TextOf(const ByteLine& line) const;

    // Whether the file still reads in its encoding once newBytes replace oldBytes
    // at offset; after: the counts it then has.
    bool ReadsAsBefore(uint64_t offset, const std::string& oldBytes, const std::string& newBytes,
                       EightBitCounts& after) const;
    // Puts newBytes over the bytes at offset, with the counts ReadsAsBefore gave.
    void Overwrite(uint64_t offset, const std::string& newBytes, const EightBitCounts& after);
};

// Whether bytes written anew read in the target encoding with a mark of that length.
bool ReadsAsWritten(const std::string& bytes, ProfileEncoding target, size_t targetMark);

} // namespace fw
