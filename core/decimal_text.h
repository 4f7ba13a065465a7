// Decimal text of numbers, as placeholders, list keys and messages print them.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

std::u16string DecimalText(int64_t value);

// Decimal text with a comma between groups of three digits, as counts are shown to people:
// "2,502".
std::u16string GroupedDecimalText(uint64_t value);

} // namespace fw
