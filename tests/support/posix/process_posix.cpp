// POSIX half of the test-support library (child processes, scratch folders, links): only POSIX
// calls live here.
#include "tests/support/process.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "fs/posix/posix_path.h"

namespace fw {

bool RunProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                const std::u16string& workingFolder, ProcessResult& result) {
    std::vector<std::string> nativeArguments;
    nativeArguments.push_back(NativePath(program));
    for (const std::u16string& argument : arguments)
        nativeArguments.push_back(NativePath(argument));
    std::vector<char*> argv;
    for (std::string& argument : nativeArguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string folder = NativePath(workingFolder);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    result.output.clear();
    char buffer[4096];
    for (;;) {
        ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

std::u16string GetCurrentFolder() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return std::u16string();
    return Utf8ToUtf16(buffer);
}

bool SetCurrentFolder(const std::u16string& path) { return chdir(NativePath(path).c_str()) == 0; }

std::u16string GetTempFolder() {
    const char* folder = getenv("TMPDIR");
    return Utf8ToUtf16(folder != nullptr && *folder != '\0' ? folder : "/tmp");
}

bool CreateSymbolicLink(const std::u16string& target, const std::u16string& link, bool) {
    return symlink(NativePath(target).c_str(), NativePath(link).c_str()) == 0;
}

bool MakeNamedPipe(const std::u16string& path) {
    return mkfifo(NativePath(path).c_str(), 0644) == 0;
}

bool SetPermissions(const std::u16string& path, unsigned mode) {
    return chmod(NativePath(path).c_str(), static_cast<mode_t>(mode)) == 0;
}

bool RunsWithFileAccessOverride() { return geteuid() == 0; }

unsigned long GetProcessNumber() { return static_cast<unsigned long>(getpid()); }

} // namespace fw
