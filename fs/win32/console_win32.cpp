// Win32 implementation of program output, arguments and interrupts: only code that needs
// <windows.h> lives here.
#include "fs/console.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "fs/win32/wide.h"

namespace fw {

const int32_t kInterruptedExitStatus = ERROR_OPERATION_ABORTED;
const bool kConsoleTakesC1Controls = true;
const bool kNamesCarryRawBytes = false;

namespace {

constexpr size_t kChunk = 1u << 15;

volatile LONG g_interrupted = 0;

// Every line ends with CR LF; a line end the text already writes as CR LF (a system message
// may hold one) stays as it is.
std::u16string WithWindowsLineEnds(const std::u16string& text) {
    std::u16string converted;
    converted.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) converted.push_back(u'\r');
        converted.push_back(text[i]);
    }
    return converted;
}

void WriteToConsole(HANDLE console, const std::u16string& text) {
    size_t done = 0;
    while (done < text.size()) {
        DWORD chunk = static_cast<DWORD>(std::min(text.size() - done, kChunk));
        DWORD written = 0;
        if (!::WriteConsoleW(console, Wide(text) + done, chunk, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

// A file or pipe gets UTF-8; an unpaired surrogate becomes U+FFFD there, which is
// acceptable for output that only people and tests read.
void WriteUtf8(HANDLE output, const std::u16string& text) {
    int length = ::WideCharToMultiByte(CP_UTF8, 0, Wide(text), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
    if (length <= 0) return;
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Wide(text), static_cast<int>(text.size()), &bytes[0], length,
                          nullptr, nullptr);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - done, kChunk));
        DWORD written = 0;
        if (!::WriteFile(output, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

void WriteTo(DWORD which, const std::u16string& text) {
    if (text.empty()) return;
    DWORD saved = ::GetLastError(); // printing must not disturb the last error that follows it
    HANDLE output = ::GetStdHandle(which);
    if (output != nullptr && output != INVALID_HANDLE_VALUE) {
        DWORD mode;
        if (::GetConsoleMode(output, &mode))
            WriteToConsole(output, WithWindowsLineEnds(text));
        else
            WriteUtf8(output, WithWindowsLineEnds(text));
    }
    ::SetLastError(saved);
}

bool IsConsole(DWORD which) {
    DWORD saved = ::GetLastError();
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode;
    bool console = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                   ::GetConsoleMode(handle, &mode) != FALSE;
    ::SetLastError(saved);
    return console;
}

// Runs on a thread of its own that the system starts. The first Ctrl-C or Ctrl-Break is
// taken; a second one, or closing the console, goes on to the default handler, which ends
// the process.
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    return ::InterlockedExchange(&g_interrupted, 1) == 0 ? TRUE : FALSE;
}

} // namespace

// Windows sends no signal for a broken pipe, and a missing standard handle is checked at each
// write.
void PrepareStandardStreams() {}

void WriteOutput(const std::u16string& text) { WriteTo(STD_OUTPUT_HANDLE, text); }

void WriteErrorOutput(const std::u16string& text) { WriteTo(STD_ERROR_HANDLE, text); }

bool OutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool ErrorOutputIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

// The command line comes from the platform as UTF-16; argc and argv hold it only in the
// ANSI code page, which loses names.
std::vector<std::u16string> GetCommandLineArguments(int, char**) {
    std::vector<std::u16string> arguments;
    int count = 0;
    wchar_t** vector = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (vector == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(FromWide(vector[i]));
    ::LocalFree(vector);
    return arguments;
}

void CatchInterrupts() {
    DWORD saved = ::GetLastError();
    // A process started with Ctrl-C ignored (CREATE_NEW_PROCESS_GROUP) takes it again.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    ::SetLastError(saved);
}

bool InterruptRequested() { return ::InterlockedCompareExchange(&g_interrupted, 0, 0) != 0; }

int32_t InterruptExitStatus() { return kInterruptedExitStatus; }

bool IsInterruptExitStatus(int32_t status) { return status == kInterruptedExitStatus; }

// The buffer's width, not the window's: a line wraps at the buffer's edge.
int ErrorOutputColumns() {
    DWORD saved = ::GetLastError();
    CONSOLE_SCREEN_BUFFER_INFO info;
    int columns = ::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)
                      ? info.dwSize.X
                      : 0;
    ::SetLastError(saved);
    return columns;
}

uint64_t MonotonicMilliseconds() { return ::GetTickCount64(); }

} // namespace fw
