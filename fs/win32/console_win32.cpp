// Win32 implementation of program output and arguments: only code that needs <windows.h> lives
// here.
#include "fs/console.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "fs/win32/wide.h"

namespace fw {

namespace {

constexpr size_t kChunk = 1u << 15;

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

} // namespace

// Windows sends no signal for a broken pipe, and a missing standard handle is checked at each
// write.
void PrepareStandardStreams() {}

void WriteOutput(const std::u16string& text) {
    if (text.empty()) return;
    DWORD saved = ::GetLastError(); // printing must not disturb the last error that follows it
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE) {
        DWORD mode;
        if (::GetConsoleMode(output, &mode))
            WriteToConsole(output, text);
        else
            WriteUtf8(output, text);
    }
    ::SetLastError(saved);
}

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

} // namespace fw
