// Win32 half of the test-support library (child processes, scratch folders, links): only code that
// needs <windows.h> lives here.
#include <windows.h>

// <windows.h> maps this name onto CreateSymbolicLinkW; ours must keep its own name.
#undef CreateSymbolicLink

#include "fs/sys.h"
#include "fs/win32/wide.h"
#include "tests/support/process.h"

namespace fw {

namespace {

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

// One argument as the C runtime's argv parser (and CommandLineToArgvW) reads it back:
// quotes are escaped with a backslash, and backslashes are doubled only where they stand
// before a quote, including the closing one.
std::u16string QuoteArgument(const std::u16string& argument) {
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string::npos)
        return argument;
    std::u16string quoted = u"\"";
    size_t i = 0;
    for (;;) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == u'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            quoted.append(backslashes * 2, u'\\');
            break;
        }
        if (argument[i] == u'"')
            quoted.append(backslashes * 2 + 1, u'\\');
        else
            quoted.append(backslashes, u'\\');
        quoted.push_back(argument[i]);
        ++i;
    }
    quoted.push_back(u'"');
    return quoted;
}

// The program name is read up to the next quote, backslashes and all.
std::u16string BuildCommandLine(const std::u16string& program,
                                const std::vector<std::u16string>& arguments) {
    std::u16string line = u"\"" + program + u"\"";
    for (const std::u16string& argument : arguments) line += u" " + QuoteArgument(argument);
    return line;
}

void CloseIfOpen(HANDLE handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

// Appends whatever the pipe holds now, without waiting for more.
void DrainAvailableOutput(HANDLE readEnd, std::string& output) {
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) || available == 0)
            return;
        DWORD got = 0;
        DWORD wanted = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
        if (!::ReadFile(readEnd, buffer, wanted, &got, nullptr) || got == 0) return;
        output.append(buffer, got);
    }
}

// A console's Ctrl-Break reaches only processes attached to that console. A test program
// started without one (under ctest its output is a pipe) makes one first, keeping its own
// standard handles, and the child is started attached to it.
void EnsureConsole() {
    static bool tried = false;
    if (tried) return;
    tried = true;
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
    // Fails, changing nothing, when the process has a console already.
    if (!::AllocConsole()) return;
    ::SetStdHandle(STD_INPUT_HANDLE, input);
    ::SetStdHandle(STD_OUTPUT_HANDLE, output);
    ::SetStdHandle(STD_ERROR_HANDLE, errors);
}

} // namespace

bool StartProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                  const std::u16string& workingFolder, StartedProcess& started) {
    EnsureConsole();
    SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outputRead = nullptr, outputWrite = nullptr, errorRead = nullptr, errorWrite = nullptr;
    if (!::CreatePipe(&outputRead, &outputWrite, &inheritable, 0)) return false;
    if (!::CreatePipe(&errorRead, &errorWrite, &inheritable, 0)) {
        ::CloseHandle(outputRead);
        ::CloseHandle(outputWrite);
        return false;
    }
    ::SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = outputWrite;
    startup.hStdError = errorWrite;
    PROCESS_INFORMATION child = {};
    std::u16string line = BuildCommandLine(program, arguments);
    BOOL created = ::CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(&line[0]), nullptr, nullptr,
                                    TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                                    workingFolder.empty() ? nullptr : Wide(workingFolder), &startup,
                                    &child);
    DWORD startError = ::GetLastError();
    // Only the child may hold the write ends, or reading would never see the end of the pipes.
    CloseIfOpen(outputWrite);
    CloseIfOpen(errorWrite);
    CloseIfOpen(input);
    if (!created) {
        ::CloseHandle(outputRead);
        ::CloseHandle(errorRead);
        ::SetLastError(startError);
        return false;
    }
    ::CloseHandle(child.hThread);
    started.process = reinterpret_cast<intptr_t>(child.hProcess);
    started.output = reinterpret_cast<intptr_t>(outputRead);
    started.errors = reinterpret_cast<intptr_t>(errorRead);
    started.id = child.dwProcessId;
    return true;
}

bool InterruptProcess(const StartedProcess& started) {
    return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, started.id) != FALSE;
}

bool WaitForProcess(StartedProcess& started, ProcessResult& result) {
    HANDLE process = reinterpret_cast<HANDLE>(started.process);
    HANDLE output = reinterpret_cast<HANDLE>(started.output);
    HANDLE errors = reinterpret_cast<HANDLE>(started.errors);
    if (started.process == -1) return false;
    // Read while the child runs and drain what is left once it has ended. Waiting for the end
    // of the pipes instead would hang whenever some other process (under Wine, a service the
    // child's start brought up) holds a copy of a write end.
    result.output.clear();
    result.errorOutput.clear();
    const DWORD kGiveUpAfterMs = 240000;
    DWORD waited = 0;
    for (;;) {
        DrainAvailableOutput(output, result.output);
        DrainAvailableOutput(errors, result.errorOutput);
        DWORD state = ::WaitForSingleObject(process, 10);
        if (state != WAIT_TIMEOUT) break;
        waited += 10;
        if (waited >= kGiveUpAfterMs) {
            ::TerminateProcess(process, 259);
            break;
        }
    }
    DrainAvailableOutput(output, result.output);
    DrainAvailableOutput(errors, result.errorOutput);
    ::CloseHandle(output);
    ::CloseHandle(errors);

    ::WaitForSingleObject(process, INFINITE);
    DWORD exitCode = 0;
    bool ok = ::GetExitCodeProcess(process, &exitCode) != FALSE;
    ::CloseHandle(process);
    started = StartedProcess();
    result.exitCode = static_cast<int>(exitCode);
    return ok;
}

bool RunProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                const std::u16string& workingFolder, ProcessResult& result) {
    StartedProcess started;
    return StartProcess(program, arguments, workingFolder, started) &&
           WaitForProcess(started, result);
}

std::u16string GetCurrentFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), &buffer[0]);
        if (length == 0) return std::u16string();
        if (length < buffer.size()) return FromWide(buffer.data(), length);
        buffer.assign(length, L'\0');
    }
}

bool SetCurrentFolder(const std::u16string& path) {
    return ::SetCurrentDirectoryW(Wide(path)) != FALSE;
}

// Without its trailing backslash, unless that would leave a bare drive ("C:").
std::u16string GetTempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return std::u16string();
    std::u16string folder = FromWide(buffer, length);
    while (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    return folder;
}

bool MakeHardLink(const std::u16string& existing, const std::u16string& link) {
    return ::CreateHardLinkW(Wide(link), Wide(existing), nullptr) != FALSE;
}

// Windows 10 in developer mode lets an ordinary user create links with the extra flag; older
// versions reject that flag as an invalid parameter, so it is retried without it. Wine 8
// reports success without creating anything, so the link is looked for afterwards.
bool CreateSymbolicLink(const std::u16string& target, const std::u16string& link, bool isFolder) {
    DWORD flags = isFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    BOOLEAN created = ::CreateSymbolicLinkW(Wide(link), Wide(target),
                                            flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (!created && ::GetLastError() == ERROR_INVALID_PARAMETER)
        created = ::CreateSymbolicLinkW(Wide(link), Wide(target), flags);
    if (!created) return false;
    if (::GetFileAttributesW(Wide(link)) == INVALID_FILE_ATTRIBUTES) {
        ::SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

bool HoldFileWithoutSharing(const std::u16string& path, const std::u16string& marker,
                            unsigned milliseconds) {
    HANDLE file = ::CreateFileW(Wide(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    HANDLE mark = ::CreateFileW(Wide(marker), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (mark != INVALID_HANDLE_VALUE) ::CloseHandle(mark);
    ::Sleep(milliseconds);
    ::CloseHandle(file);
    return mark != INVALID_HANDLE_VALUE;
}

bool MakeTestFolder(const std::u16string& path) {
    return ::CreateDirectoryW(Wide(CallPathOf(path)), nullptr) != FALSE;
}

bool RemoveEmptyTestFolder(const std::u16string& path) {
    return ::RemoveDirectoryW(Wide(CallPathOf(path))) != FALSE;
}

bool MoveTestEntry(const std::u16string& from, const std::u16string& to) {
    return ::MoveFileW(Wide(CallPathOf(from)), Wide(CallPathOf(to))) != FALSE;
}

bool OpenEntryForDeletion(const std::u16string& path) {
    HANDLE entry = ::CreateFileW(Wide(CallPathOf(path)), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(entry);
    return true;
}

bool MakeNamedPipe(const std::u16string&) { return false; }

bool SetPermissions(const std::u16string&, unsigned) { return false; }

bool RunsWithFileAccessOverride() { return false; }

unsigned long GetProcessNumber() { return ::GetCurrentProcessId(); }

} // namespace fw
