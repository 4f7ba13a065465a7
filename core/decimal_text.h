// Decimal text of numbers, as placeholders, list keys and messages print them.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

std::u16string DecimalText(int64_t value);

} // namespace fw
