// Lossless conversion between UTF-16 code units and UTF-8 bytes for the POSIX edge.
// Every byte that is not part of valid UTF-8 maps to U+DC80 + byte and back. Any other
// unpaired surrogate is written in the generalized 3-byte form (ED A0 80 .. ED BF BF) and
// read back as itself. Bytes -> text -> bytes is exact for every byte string; text -> bytes
// -> text is exact for every text that HasExactUtf8Form accepts.
#pragma once

#include <cstddef>
#include <string>

namespace fw {

std::u16string Utf8ToUtf16(const std::string& bytes);
std::string Utf16ToUtf8(const std::u16string& text);
// The same conversions into a string the caller keeps, so that converting name
// after name reuses its memory.
void Utf8ToUtf16(const char* bytes, size_t length, std::u16string& text);
void Utf16ToUtf8(const std::u16string& text, std::string& bytes);
// True when the text is strict UTF-8 (no surrogate forms, no overlong forms).
bool IsValidUtf8(const std::string& bytes);

// False only for text holding byte escapes (U+DC80..U+DCFF) whose bytes, written next to
// their neighbours, read back as other text (U+DCC3 U+DCA9 is written C3 A9, which reads as
// U+00E9). Text that reading a byte string produced always has its exact form.
bool HasExactUtf8Form(const std::u16string& text);

} // namespace fw
