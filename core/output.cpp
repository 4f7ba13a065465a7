#include "core/output.h"

#include "fs/console.h"

namespace fw {

namespace {
std::u16string* g_sink = nullptr;
}

void PrintOutput(const std::u16string& text) {
    if (g_sink != nullptr)
        g_sink->append(text);
    else
        WriteOutput(text);
}

void CaptureOutputForTest(std::u16string* sink) { g_sink = sink; }

} // namespace fw
