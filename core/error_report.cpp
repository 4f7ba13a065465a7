#include "core/error_report.h"

#include "core/decimal_text.h"
#include "core/exit_status.h"
#include "core/output.h"
#include "core/run_state.h"
#include "core/visible_text.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

namespace {

// The part of the path below the folder, or false when the path does not lie below it.
bool PartBelow(const std::u16string& folder, const std::u16string& path, std::u16string& part) {
    if (folder.empty() || path.size() <= folder.size()) return false;
    if (path.compare(0, folder.size(), folder) != 0) return false;
    size_t start = folder.size();
    // The root of a drive or of the POSIX tree keeps its separator ("C:\", "/").
    if (folder.back() != kPathSeparator) {
        if (path[start] != kPathSeparator) return false; // a sibling such as root_old
        ++start;
    }
    if (start >= path.size()) return false;
    part = path.substr(start);
    return true;
}

// The system's text for the code, without the line end it may carry (Windows' texts end
// with CR LF).
std::u16string SystemMessageOf(int32_t code) {
    std::u16string message;
    if (!GetSystemMessage(code, message)) message = u"Unknown error";
    while (!message.empty() &&
           (message.back() == u'\n' || message.back() == u'\r' || message.back() == u' '))
        message.pop_back();
    return message;
}

} // namespace

std::u16string ComposeErrorLine(const std::u16string& label, int32_t code) {
    if (code == 0) return std::u16string();
    const std::u16string message = SystemMessageOf(code);
    std::u16string line = label;
    line.append(u": (").append(DecimalText(code)).append(u") ").append(message).append(u"\n");
    return line;
}

void PrintErrorLine(const std::u16string& label, int32_t code) {
    if (code == 0) return;
    PrintOutput(ComposeErrorLine(label, code));
}

namespace {

// Records the failure and prints its error lines, unless a hundred of its code were printed
// already; true when they were printed, and the lines that go with them are due.
bool ReportCounted(int32_t code) {
    RunState& run = Run();
    run.ExitStatus = ExitStatusOfCode(code);
    if (++run.ErrorsByCode[code] > kErrorsShownOfOneCode) return false;
    PrintErrorLine(u"Error Code", code);
    const ErrorCode lastError = GetLastErrorCode();
    if (lastError != code) PrintErrorLine(u"Last Error", lastError);
    return true;
}

} // namespace

void ReportError(int32_t code) {
    if (code != 0) ReportCounted(code);
}

void ReportError(int32_t code, const std::u16string& step) {
    if (code != 0 && ReportCounted(code)) PrintOutput(u"  " + VisibleText(step) + u"\n");
}

void ReportError(int32_t code, const std::u16string& step, const std::u16string& reason) {
    if (code != 0 && ReportCounted(code))
        PrintOutput(u"  " + VisibleText(step) + u": " + VisibleText(reason) + u"\n");
}

void ReportErrorsLeftOut() {
    for (const auto& [code, count] : Run().ErrorsByCode) {
        if (count <= kErrorsShownOfOneCode) continue;
        PrintOutput(u"Fernwick: " + GroupedDecimalText(count - kErrorsShownOfOneCode) +
                    u" more errors with code " + DecimalText(code) + u" (" + SystemMessageOf(code) +
                    u") were not shown.\n");
    }
}

void ReportLastError(int32_t fallback) {
    ErrorCode code = GetLastErrorCode();
    ReportError(code != 0 ? code : fallback);
}

void ReportLastError(int32_t fallback, const std::u16string& step) {
    ErrorCode code = GetLastErrorCode();
    ReportError(code != 0 ? code : fallback, step);
}

void ReportLastError(int32_t fallback, const std::u16string& step, const std::u16string& reason) {
    ErrorCode code = GetLastErrorCode();
    ReportError(code != 0 ? code : fallback, step, reason);
}

std::u16string DescribeStep(const std::u16string& verb, const std::u16string& path) {
    return verb + u" " + QuotedPath(path);
}

std::u16string DescribeStep(const std::u16string& verb, const std::u16string& from,
                            const std::u16string& to) {
    return DescribeStep(verb, from) + u" to " + QuotedPath(to);
}

std::u16string QuotedPath(const std::u16string& path) { return QuotedName(PathForReport(path)); }

std::u16string QuotedName(const std::u16string& name) { return u"'" + name + u"'"; }

std::u16string PathForReport(const std::u16string& path) {
    const RunState& run = Run();
    std::u16string part;
    // The walk yields paths below the full form; placeholders and targets are joined to the
    // root as it was given.
    if (PartBelow(run.RootFolderFullForm, path, part)) return part;
    if (PartBelow(run.RootFolder, path, part)) return part;
    return path;
}

} // namespace fw
