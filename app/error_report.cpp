#include "app/error_report.h"

#include "app/decimal_text.h"
#include "app/run_state.h"
#include "app/output.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

std::u16string ComposeErrorLine(const std::u16string& label, int32_t code) {
    if (code == 0) return std::u16string();
    std::u16string message;
    if (!GetSystemMessage(code, message)) message = u"Unknown error";
    // The system's text goes in unchanged, with any line end it carries itself.
    std::u16string line = label;
    line.append(u": (").append(DecimalText(code)).append(u") ").append(message).append(u"\n");
    return line;
}

void PrintErrorLine(const std::u16string& label, int32_t code) {
    if (code == 0) return;
    PrintOutput(ComposeErrorLine(label, code));
}

void ReportError(int32_t code) {
    if (code == 0) return;
    PrintErrorLine(u"Error Code", code);
    ErrorCode lastError = GetLastErrorCode();
    if (lastError != code) PrintErrorLine(u"Last Error", lastError);
    Run().ExitStatus = code;
}

void ReportLastError(int32_t fallback) {
    ErrorCode code = GetLastErrorCode();
    ReportError(code != 0 ? code : fallback);
}

} // namespace fw
