// POSIX half of the test-support library (child processes, scratch folders, links): only POSIX
// calls live here.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "fs/posix/posix_path.h"

namespace fw {

// Starts the child with separate pipes for output and errors and an empty standard input. The
// caller gets the read ends and must pass them to WaitForProcess, which closes them and collects
// the child. A program that cannot be executed still counts as started and shows up as exit code
// 127.
bool StartProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                  const std::u16string& workingFolder, StartedProcess& started) {
    std::vector<std::string> nativeArguments;
    nativeArguments.push_back(NativePath(program));
    for (const std::u16string& argument : arguments)
        nativeArguments.push_back(NativePath(argument));
    std::vector<char*> argv;
    // The pointers lead into the strings of nativeArguments, so they are taken only after that
    // list is complete; growing it later could leave them dangling.
    for (std::string& argument : nativeArguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string folder = NativePath(workingFolder);

    int outputEnds[2];
    int errorEnds[2];
    if (pipe(outputEnds) != 0) return false;
    if (pipe(errorEnds) != 0) {
        close(outputEnds[0]);
        close(outputEnds[1]);
        return false;
    }
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        int input = open("/dev/null", O_RDONLY);
        if (input >= 0) dup2(input, STDIN_FILENO);
        dup2(outputEnds[1], STDOUT_FILENO);
        dup2(errorEnds[1], STDERR_FILENO);
        // The duplicates on 0 to 2 stay open, while the originals are closed so that the new
        // program does not inherit spare pipe ends. A failed open gives -1, which the check skips.
        for (int fd : {outputEnds[0], outputEnds[1], errorEnds[0], errorEnds[1], input})
            if (fd > STDERR_FILENO) close(fd);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        // _exit leaves out the exit handlers and the buffered output copied from the parent, which
        // would otherwise run or be written twice.
        _exit(127);
    }
    // As long as the parent held a write end, its reads would never see the end of the output and
    // the wait would not finish.
    close(outputEnds[1]);
    close(errorEnds[1]);
    started.process = child;
    started.output = outputEnds[0];
    started.errors = errorEnds[0];
    started.id = static_cast<unsigned long>(child);
    return true;
}

bool InterruptProcess(const StartedProcess& started) {
    // A process id of 0 or below would make kill address a whole group of processes, hence the
    // check.
    return started.process > 0 && kill(static_cast<pid_t>(started.process), SIGINT) == 0;
}

// Reads both pipes as data arrives. Emptying one before the other could block forever, with the
// child stuck writing to the full second pipe.
bool WaitForProcess(StartedProcess& started, ProcessResult& result) {
    if (started.process <= 0) return false;
    result.output.clear();
    result.errorOutput.clear();
    struct pollfd pipes[2] = {{static_cast<int>(started.output), POLLIN, 0},
                              {static_cast<int>(started.errors), POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errorOutput};
    int open = 2;
    while (open > 0) {
        if (poll(pipes, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Poll ignores a negative descriptor, which is how a finished pipe is marked. Other
            // events than data, such as a hang-up, also lead to the read, which then reports the
            // end.
            if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
            char buffer[4096];
            ssize_t got = read(pipes[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                close(pipes[i].fd);
                pipes[i].fd = -1;
                --open;
                continue;
            }
            sinks[i]->append(buffer, static_cast<size_t>(got));
        }
    }
    // Closes what is still open if poll failed and broke off the loop.
    for (const struct pollfd& end : pipes)
        if (end.fd >= 0) close(end.fd);
    int status = 0;
    while (waitpid(static_cast<pid_t>(started.process), &status, 0) < 0 && errno == EINTR) {}
    // The id is forgotten because the system may reuse it once the child has been waited for.
    started = StartedProcess();
    // A child ended by a signal has no exit code and gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool RunProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                const std::u16string& workingFolder, ProcessResult& result) {
    StartedProcess started;
    return StartProcess(program, arguments, workingFolder, started) &&
           WaitForProcess(started, result);
}

std::u16string GetCurrentFolder() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return std::u16string();
    return Utf8ToUtf16(buffer);
}

bool SetCurrentFolder(const std::u16string& path) { return chdir(NativePath(path).c_str()) == 0; }

std::u16string GetTempFolder() {
    const char* folder = getenv("TMPDIR");
    // An empty TMPDIR is treated like one that is not set.
    return Utf8ToUtf16(folder != nullptr && *folder != '\0' ? folder : "/tmp");
}

bool CreateSymbolicLink(const std::u16string& target, const std::u16string& link, bool) {
    return symlink(NativePath(target).c_str(), NativePath(link).c_str()) == 0;
}

bool MakeHardLink(const std::u16string& existing, const std::u16string& link) {
    // The leading :: is needed because the parameter hides the system call of the same name.
    return ::link(NativePath(existing).c_str(), NativePath(link).c_str()) == 0;
}

// Reports false on POSIX without trying anything, so callers must handle the refusal.
bool HoldFileWithoutSharing(const std::u16string&, const std::u16string&, unsigned) {
    return false;
}

bool MakeTestFolder(const std::u16string& path) {
    // The process's umask still takes bits away from this mode.
    return mkdir(NativePath(path).c_str(), 0777) == 0;
}

bool RemoveEmptyTestFolder(const std::u16string& path) {
    return rmdir(NativePath(path).c_str()) == 0;
}

bool MoveTestEntry(const std::u16string& from, const std::u16string& to) {
    return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

// Opens nothing here: it only tells whether the entry exists, and a link with a missing target
// counts.
bool OpenEntryForDeletion(const std::u16string& path) {
    struct stat status;
    return lstat(NativePath(path).c_str(), &status) == 0;
}

bool MakeNamedPipe(const std::u16string& path) {
    return mkfifo(NativePath(path).c_str(), 0644) == 0;
}

bool SetPermissions(const std::u16string& path, unsigned mode) {
    return chmod(NativePath(path).c_str(), static_cast<mode_t>(mode)) == 0;
}

// Root is not held back by permission bits, so a test that expects a refused access cannot rely on
// them.
bool RunsWithFileAccessOverride() { return geteuid() == 0; }

unsigned long GetProcessNumber() { return static_cast<unsigned long>(getpid()); }

} // namespace fw
