// Lossless conversion between UTF-16 code units and UTF-8 bytes for the POSIX edge.
// Every byte that is not part of valid UTF-8 maps to U+DC80 + byte and back.
#pragma once

#include <string>

namespace fw {

std::u16string Utf8ToUtf16(const std::string& bytes);
std::string Utf16ToUtf8(const std::u16string& text);
bool IsValidUtf8(const std::string& bytes);

} // namespace fw
