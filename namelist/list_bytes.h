// Lines of a profile file found in its bytes without decoding the file, and
// files composed from such bytes: the name list is kept as the bytes it was
// read as, and a line is decoded only when it is asked for.
#pragma once

#include <cstdint>
#include <string>

#include "namelist/profile_encoding.h"

namespace fw {

struct ByteLine {
    uint64_t offset = 0;    // where the line starts
    uint64_t textBytes = 0; // its bytes without the line end
    uint64_t endBytes = 0;  // bytes of its line end: CR LF, LF, CR or none
};

// Walks the lines of bytes [from, to), to being the end of the file's whole
// units.
class ByteLineReader {
public:
    ByteLineReader(const std::string& bytes, ProfileEncoding encoding, uint64_t from, uint64_t to);
    bool Next(ByteLine& line);

private:
    uint64_t LineEndFrom(uint64_t i) const;

    const std::string& bytes_;
    ProfileEncoding encoding_;
    uint64_t unit_;
    uint64_t at_;
    uint64_t to_;
};

// The unit at the offset: a UTF-16 code unit, or one byte of an 8-bit file.
char16_t UnitAt(const std::string& bytes, ProfileEncoding encoding, uint64_t offset);

// The line's text, without its line end.
std::u16string TextOfLine(const std::string& bytes, ProfileEncoding encoding, const ByteLine& line);

// Spaces in the encoding that fill byteCount bytes, a whole number of its units.
void SpaceBytes(ProfileEncoding encoding, uint64_t byteCount, std::string& out);

// Keys of this value and above are not held as numbers.
constexpr uint32_t kNoNumber = 0x7FFFFFFF;

enum class LineKey : uint8_t {
    Blank,   // white space only
    Number,  // an entry whose key is a number written as the list writes it
    Other,   // any other entry or comment: its key is read from the decoded text
    Section, // a section header, or what may be one: decode the line to tell
};

// The key of a line, read from its bytes; number is set for LineKey::Number.
LineKey ReadLineKey(const std::string& bytes, ProfileEncoding encoding, const ByteLine& line,
                    uint32_t& number);

// The number a key stands for when it is written as the list writes numbers
// ("0", or digits without a leading zero, below kNoNumber); kNoNumber
// otherwise. The key is folded already.
uint32_t NumberOfKey(const std::u16string& foldedKey);
// The number any key names once folded; a key of digits alone, the usual one, is its own
// folded form and is read without folding.
uint32_t NumberOfAnyKey(const std::u16string& key);

// What decides how an 8-bit file without a mark reads: a line that is not valid
// UTF-8 keeps it Windows-1252, and while it has none, a line with a byte above
// 0x7F reads as UTF-8.
struct EightBitCounts {
    size_t invalid = 0; // lines that are not valid UTF-8
    size_t high = 0;    // lines with a byte above 0x7F
};

// The counts for the lines of 8-bit text, split at CR and LF.
EightBitCounts CountEightBitLines(const std::string& bytes);

// One change made while a file is written anew.
struct ListEdit {
    static constexpr uint64_t kAtEnd = UINT64_MAX;
    uint64_t at = kAtEnd; // offset of the line replaced or inserted before
    bool replace = false;
    std::u16string text; // complete lines, each with its line end
};

// The file [0, end) written anew without its blank lines and with the edit, in
// the target encoding: the file's own (with its mark) or UTF-16LE (with FF FE).
// A last line without a line end gets CR LF when text follows it. False when
// the target cannot hold the text.
bool ComposeListBytes(const std::string& bytes, ProfileEncoding encoding, size_t markLength,
                      uint64_t end, ProfileEncoding target, const ListEdit& edit, std::string& out);

} // namespace fw
