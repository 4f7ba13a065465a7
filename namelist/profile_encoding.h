// The bytes of a profile file and its text: how its encoding is recognized, how
// it is decoded, and how text is written back in the same encoding.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

enum class ProfileEncoding : uint8_t { Utf16Le, Utf16Be, Utf8, Windows1252 };

struct DecodedProfile {
    ProfileEncoding encoding = ProfileEncoding::Utf16Le;
    std::string byteOrderMark; // as the file began, kept when the file is written anew
    std::u16string text;
    bool endsInHalfUnit = false; // a UTF-16 file with an odd number of bytes; the last is dropped
};

// How the bytes of a profile file are read: the encoding and the length of its
// byte-order mark, by the rules of DecodeProfileBytes, without decoding
// anything.
ProfileEncoding SniffProfileEncoding(const std::string& bytes, size_t& markLength);

// The text of bytes [start, start + length) of a file in the encoding, after
// its mark.
std::u16string DecodeProfileRange(ProfileEncoding encoding, const std::string& bytes, size_t start,
                                  size_t length);

// UTF-16LE after FF FE (UTF-16BE after FE FF); UTF-8 after EF BB BF or when the
// bytes are valid UTF-8; Windows-1252 otherwise. Every byte sequence decodes,
// and the text of each line encodes back to the same bytes.
DecodedProfile DecodeProfileBytes(const std::string& bytes);

// The text in the encoding; false when it cannot hold the text so that it reads
// back unchanged (a character outside Windows-1252, or what would make a UTF-8
// file invalid).
bool EncodeProfileText(ProfileEncoding encoding, const std::u16string& text, std::string& bytes);

// Bytes that text decoded from the encoding takes in it.
uint64_t ProfileByteCount(ProfileEncoding encoding, const std::u16string& text);

// Bytes of one code unit of the encoding: 2 for UTF-16, 1 otherwise.
uint64_t ProfileUnitSize(ProfileEncoding encoding);

// The layout of the name list: FF FE, then the text in UTF-16LE.
std::string Utf16LeFileBytes(const std::u16string& text);

} // namespace fw
