// POSIX implementation of the installed-programs folder probe.
#include "fs/installed_folder.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "fs/posix/posix_path.h"

namespace fw {

namespace {

// The folder with every link resolved; empty when it cannot be resolved.
std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return std::string();
    return resolved;
}

bool IsOnSearchPath(const std::string& folder) {
    const char* variable = getenv("PATH");
    if (variable == nullptr) return false;
    const std::string searchPath = variable;
    size_t start = 0;
    for (;;) {
        size_t end = searchPath.find(':', start);
        std::string entry = searchPath.substr(start, end == std::string::npos ? end : end - start);
        // An empty entry names the current folder, which is where a user's tree often is.
        if (!entry.empty() && entry[0] == '/' && Resolved(entry) == folder) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

} // namespace

bool IsInstalledProgramsFolder(const std::u16string& folder) {
    int saved = errno;
    const std::string native = NativePath(folder);
    std::string resolved = Resolved(native);
    if (resolved.empty()) resolved = native;
    bool installed = access(native.c_str(), W_OK) != 0 || resolved == "/usr" ||
                     resolved.compare(0, 5, "/usr/") == 0 || IsOnSearchPath(resolved);
    errno = saved;
    return installed;
}

} // namespace fw
