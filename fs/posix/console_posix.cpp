// POSIX implementation of program output, arguments and interrupts: text is UTF-8 at this edge.
#include "fs/console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "fs/utf8.h"

namespace fw {

const int32_t kInterruptedExitStatus = 128 + SIGINT;
const bool kConsoleTakesC1Controls = false;
const bool kNamesCarryRawBytes = true;

namespace {

volatile sig_atomic_t g_interrupted = 0; // the first interrupt's signal number

void WriteBytes(int fd, const std::u16string& text) {
    int saved = errno; // printing must not disturb the last error that follows it
    std::string bytes = Utf16ToUtf8(text);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(written);
    }
    errno = saved;
}

// The first signal asks the run to stop at its next safe point; a second one finds the flag
// set and ends the process the way the signal would have without a handler.
void OnInterrupt(int signalNumber) {
    if (g_interrupted) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    g_interrupted = signalNumber;
}

} // namespace

void PrepareStandardStreams() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() hands out the lowest free number, which is this one.
        int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

void WriteOutput(const std::u16string& text) { WriteBytes(STDOUT_FILENO, text); }

void WriteErrorOutput(const std::u16string& text) { WriteBytes(STDERR_FILENO, text); }

bool OutputIsTerminal() {
    int saved = errno;
    bool terminal = isatty(STDOUT_FILENO) == 1;
    errno = saved;
    return terminal;
}

bool ErrorOutputIsTerminal() {
    int saved = errno;
    bool terminal = isatty(STDERR_FILENO) == 1;
    errno = saved;
    return terminal;
}

std::vector<std::u16string> GetCommandLineArguments(int argc, char** argv) {
    std::vector<std::u16string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(Utf8ToUtf16(argv[i]));
    return arguments;
}

void CatchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Calls under way finish: the run looks at the flag between two files.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored from the start (a background job of a script) stays ignored, so
        // a Ctrl-C meant for the terminal's foreground never stops such a run.
        struct sigaction previous;
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

bool InterruptRequested() { return g_interrupted != 0; }

int32_t InterruptExitStatus() {
    return g_interrupted != 0 ? 128 + g_interrupted : kInterruptedExitStatus;
}

bool IsInterruptExitStatus(int32_t status) {
    return status == 128 + SIGINT || status == 128 + SIGTERM || status == 128 + SIGHUP;
}

int ErrorOutputColumns() {
    int saved = errno;
    struct winsize size = {};
    int columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    errno = saved;
    return columns;
}

uint64_t MonotonicMilliseconds() {
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace fw
