#include "core/output.h"

#include "fs/console.h"

namespace fw {

namespace {
OutputTarget* g_target = nullptr;
} // namespace

void PrintOutput(const std::u16string& text) {
    if (g_target != nullptr)
        g_target->Print(text);
    else
        WriteOutput(text);
}

void PrintNote(const std::u16string& text) {
    if (g_target != nullptr)
        g_target->Note(text);
    else
        WriteErrorOutput(text);
}

void SetOutputTarget(OutputTarget* target) { g_target = target; }

} // namespace fw
