// Equality of two texts, decided by one comparison of their bytes: what
// operator== gives, which compares UTF-16 text a code unit at a time.
#pragma once

#include <cstring>
#include <string>

namespace fw {

inline bool SameText(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

} // namespace fw
