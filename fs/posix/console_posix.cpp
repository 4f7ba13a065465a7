// POSIX implementation of program output and arguments: text is UTF-8 at this edge.
#include "fs/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "fs/utf8.h"

namespace fw {

void PrepareStandardStreams() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() hands out the lowest free number, which is this one.
        int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

void WriteOutput(const std::u16string& text) {
    int saved = errno; // printing must not disturb the last error that follows it
    std::string bytes = Utf16ToUtf8(text);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(written);
    }
    errno = saved;
}

std::vector<std::u16string> GetCommandLineArguments(int argc, char** argv) {
    std::vector<std::u16string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(Utf8ToUtf16(argv[i]));
    return arguments;
}

} // namespace fw
