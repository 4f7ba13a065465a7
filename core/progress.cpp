#include "core/progress.h"

#include "core/decimal_text.h"
#include "core/output.h"
#include "core/run_summary.h"
#include "fs/console.h"

namespace fw {

namespace {

// A few redraws a second: enough to show the run is alive, few enough to cost nothing.
constexpr uint64_t kRedrawInterval = 250;

// Columns the line leaves free at the terminal's right edge: a line that reaches the edge
// wraps, and "\r" then goes back only to the start of its last row; the terminal echoes
// Ctrl-C as "^C" behind the line.
constexpr size_t kEchoRoom = 3;

// The width the line may take now; 0 for any.
size_t LineWidth() {
    const int columns = ErrorOutputColumns();
    if (columns <= 0) return 0;
    return static_cast<size_t>(columns) > kEchoRoom ? static_cast<size_t>(columns) - kEchoRoom : 1;
}

struct Progress {
    bool shown = false; // a line is drawn on a terminal
    bool parking = true;
    uint64_t start = 0;
    uint64_t nextRedraw = 0;
    size_t drawnLength = 0; // code units of the line on the screen
};

Progress g_progress;

std::u16string TwoDigits(uint64_t value) {
    return std::u16string(1, static_cast<char16_t>(u'0' + value / 10 % 10)) +
           static_cast<char16_t>(u'0' + value % 10);
}

void Redraw(uint64_t now) {
    const size_t width = LineWidth();
    std::u16string line = FittedProgressLine(g_progress.parking, Run(), now - g_progress.start,
                                             width);
    std::u16string text = u"\r" + line;
    // A shorter line than the last leaves no old characters behind, and the blanks stay
    // within the width too.
    size_t cover = g_progress.drawnLength;
    if (width > 0 && cover > width) cover = width;
    if (line.size() < cover) text.append(cover - line.size(), u' ');
    WriteErrorOutput(text);
    g_progress.drawnLength = line.size();
}

} // namespace

void StartProgress(bool parking) {
    g_progress = Progress();
    g_progress.parking = parking;
    g_progress.start = MonotonicMilliseconds();
    g_progress.nextRedraw = g_progress.start; // the first file draws the line
    g_progress.shown = !Run().TestMode && !IsQuiet() && !IsListing() && ErrorOutputIsTerminal();
}

void NoteFileLookedAt() {
    ++Run().FilesLookedAt;
    NoteProgress();
}

void NoteProgress() {
    if (!g_progress.shown) return;
    uint64_t now = MonotonicMilliseconds();
    if (now < g_progress.nextRedraw) return;
    g_progress.nextRedraw = now + kRedrawInterval;
    Redraw(now);
}

bool WalkInterrupted() {
    if (!Run().Interrupted && InterruptRequested()) Run().Interrupted = true;
    return Run().Interrupted;
}

void EndProgress() {
    size_t erased = g_progress.drawnLength;
    if (g_progress.shown && InterruptRequested()) erased += 2; // the "^C" the terminal echoed
    if (erased > 0) WriteErrorOutput(u"\r" + std::u16string(erased, u' ') + u"\r");
    g_progress = Progress();
}

std::u16string ProgressLine(bool parking, const RunState& run, uint64_t elapsedMilliseconds) {
    return std::u16string(parking ? u"Parking: " : u"Restoring: ") +
           Counted(run.FilesLookedAt, u"file", u"files") + u" looked at, " +
           GroupedDecimalText(parking ? run.FilesParked : run.FilesRestored) +
           (parking ? u" moved, " : u" moved back, ") + ElapsedText(elapsedMilliseconds);
}

std::u16string FittedProgressLine(bool parking, const RunState& run, uint64_t elapsedMilliseconds,
                                  size_t width) {
    std::u16string line = ProgressLine(parking, run, elapsedMilliseconds);
    if (width == 0 || line.size() <= width) return line;
    line = std::u16string(parking ? u"Parking: " : u"Restoring: ") +
           GroupedDecimalText(parking ? run.FilesParked : run.FilesRestored) + u" moved, " +
           ElapsedText(elapsedMilliseconds);
    if (line.size() > width) line.resize(width);
    return line;
}

std::u16string ElapsedText(uint64_t milliseconds) {
    uint64_t seconds = milliseconds / 1000;
    uint64_t hours = seconds / 3600;
    uint64_t minutes = seconds / 60 % 60;
    std::u16string text = hours > 0
                              ? DecimalText(static_cast<int64_t>(hours)) + u":" + TwoDigits(minutes)
                              : DecimalText(static_cast<int64_t>(minutes));
    return text + u":" + TwoDigits(seconds % 60);
}

} // namespace fw
