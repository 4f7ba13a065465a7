// Error lines on standard output and the exit status they leave.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// Error lines of one code shown in a run; past them, failures of that code are only counted
// (ReportErrorsLeftOut), so a damaged list cannot make a run print without end.
constexpr uint64_t kErrorsShownOfOneCode = 100;

// One line "label: (code) text"; nothing when the code is 0.
void PrintErrorLine(const std::u16string& label, int32_t code);

// The error lines for a platform error code; records the code as the exit status. A second
// "Last Error" line follows when printing changed the platform's last error.
void ReportError(int32_t code);

// ReportError, then one line "  <step>" saying what was being done to which file, so a failure
// in a big tree can be found: "  moving docs\Résumé.txt to ~~~12". Nothing for code 0. The
// step's control characters are shown as escapes (VisibleText), so a name stays on its line.
void ReportError(int32_t code, const std::u16string& step);

// ReportError with a step, where the code alone says little to a user: the step line goes on
// to say why in words, "  <step>: <reason>". The reason is the program's own text, a phrase
// without a line end or final full stop ("the name list cannot hold a backslash").
void ReportError(int32_t code, const std::u16string& step, const std::u16string& reason);

// One line for each code whose failures outnumbered the lines shown of it: "Fernwick: 2,400
// more errors with code 2 (No such file or directory) were not shown." The driver prints them
// before the run's last line.
void ReportErrorsLeftOut();

// ReportError for the platform's current last error; a failed step that left none is
// reported with the fallback code instead.
void ReportLastError(int32_t fallback);
void ReportLastError(int32_t fallback, const std::u16string& step);
void ReportLastError(int32_t fallback, const std::u16string& step, const std::u16string& reason);

// The text of a step: "verb 'path'" and "verb 'from' to 'to'", each path quoted as QuotedPath
// gives it, so that a name with blanks stays apart from the words around it.
std::u16string DescribeStep(const std::u16string& verb, const std::u16string& path);
std::u16string DescribeStep(const std::u16string& verb, const std::u16string& from,
                            const std::u16string& to);

// A path as the user knows it: relative to the root folder (in the form given or in its full
// form) when it lies below it, else whole, as for the backup tree beside the root.
std::u16string PathForReport(const std::u16string& path);

// PathForReport in single quotes, as a step names a file: "'docs/Résumé.txt'". QuotedName
// quotes a name or relative path that is shown as it is.
std::u16string QuotedPath(const std::u16string& path);
std::u16string QuotedName(const std::u16string& name);

// The line PrintErrorLine prints, or empty for code 0. The system's text goes in without the
// line end it may carry (Windows' texts end with CR LF), so no blank line follows.
std::u16string ComposeErrorLine(const std::u16string& label, int32_t code);

} // namespace fw
