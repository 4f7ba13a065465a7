// Error lines on standard output and the exit status they leave.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// One line "label: (code) text"; nothing when the code is 0.
void PrintErrorLine(const std::u16string& label, int32_t code);

// The error lines for a platform error code; records the code as the exit status. A second
// "Last Error" line follows when printing changed the platform's last error.
void ReportError(int32_t code);

// ReportError for the platform's current last error; a failed step that left none is
// reported with the fallback code instead.
void ReportLastError(int32_t fallback);

// The line PrintErrorLine prints, or empty for code 0.
std::u16string ComposeErrorLine(const std::u16string& label, int32_t code);

} // namespace fw
