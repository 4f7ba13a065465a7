#include "core/output.h"

#include "fs/console.h"

namespace fw {

namespace {
std::u16string* g_sink = nullptr;
std::u16string* g_noteSink = nullptr;
} // namespace

void PrintOutput(const std::u16string& text) {
    if (g_sink != nullptr)
        g_sink->append(text);
    else
        WriteOutput(text);
}

void PrintNote(const std::u16string& text) {
    if (g_noteSink != nullptr)
        g_noteSink->append(text);
    else
        WriteErrorOutput(text);
}

void CaptureOutputForTest(std::u16string* sink) { g_sink = sink; }

void CaptureNotesForTest(std::u16string* sink) { g_noteSink = sink; }

} // namespace fw
