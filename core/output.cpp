/*
 * Text goes to the installed target, or to the console while there is none; the flags and the
 * target are shared by the whole process.
 */
#include "core/output.h"

#include "fs/console.h"

namespace fw {

namespace {
// Not owned: the target must stay alive until another or null replaces it.
OutputTarget* g_target = nullptr;
bool g_quiet = false;
bool g_listing = false;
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

void PrintInfo(const std::u16string& text) {
    // Quiet is tested only here, so PrintOutput and direct PrintNote calls still print.
    if (!g_quiet) PrintNote(text);
}

void SetQuiet(bool quiet) { g_quiet = quiet; }

bool IsQuiet() { return g_quiet; }

void SetListing(bool listing) { g_listing = listing; }

bool IsListing() { return g_listing; }

void SetOutputTarget(OutputTarget* target) { g_target = target; }

} // namespace fw
