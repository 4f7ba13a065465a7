// Reading a placeholder number, compared with the C library's reading of the same text.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tree/restore.h"

namespace {

// strtoll reads what formatted input reads: C-locale white space, a sign, decimal digits.
// Units outside ASCII, and U+0000 (which would end the C string), read as a non-digit.
bool ReferenceNumber(const std::u16string& name, int32_t& number) {
    if (name.compare(0, 3, u"~~~") != 0) return false;
    std::string narrow;
    for (size_t i = 3; i < name.size(); ++i)
        narrow += (name[i] == 0 || name[i] > 0x7F) ? 'x' : static_cast<char>(name[i]);
    const char* start = narrow.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE) return false;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    number = static_cast<int32_t>(value);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bytes are UTF-16LE units behind the "~~~" that every interesting name starts with; a
    // first byte of 0xFF keeps the input's own first units instead.
    std::u16string name;
    size_t i = 0;
    if (size > 0 && data[0] == 0xFF) {
        i = 1;
    } else {
        name = u"~~~";
    }
    for (; i + 1 < size; i += 2) name += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    int32_t expected = 0, got = 0;
    bool expectedRead = ReferenceNumber(name, expected);
    bool read = fw::ReadPlaceholderNumber(name, got);
    if (read != expectedRead || (read && got != expected)) __builtin_trap();
    return 0;
}
