// POSIX implementation of the platform calls: only generic POSIX code (with
// Linux extensions behind feature checks) lives here. Each call mirrors the
// Windows function it stands for.
#include "fs/sys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/platform.h"
#include "fs/posix/posix_copy.h"
#include "fs/posix/posix_path.h"
#include "fs/posix/posix_status.h"
#include "fs/utf8.h"

namespace fw {

namespace {

// An absolute path without empty, "." or ".." parts is its own full form; the
// walk's paths all are, and probing them should not cost a rebuild.
bool IsAlreadyFullForm(const std::u16string& path) {
    if (path.empty() || path[0] != u'/') return false;
    size_t start = 1;
    while (start < path.size()) {
        size_t end = path.find(u'/', start);
        if (end == std::u16string::npos) end = path.size();
        size_t length = end - start;
        if (length == 0 && end != path.size()) return false;
        if (length == 1 && path[start] == u'.') return false;
        if (length == 2 && path[start] == u'.' && path[start + 1] == u'.') return false;
        start = end + 1;
    }
    return true;
}

} // namespace

uint32_t GetAttributes(const std::u16string& path) {
    if (CallRefused(SysCall::GetAttributes, path)) return kInvalidAttributes;
    struct stat status;
    if (lstat(NativePath(path).c_str(), &status) != 0) return kInvalidAttributes;
    return AttributesOfStatus(status);
}

std::u16string CallPathOf(const std::u16string& path) { return path; }

bool GetFullPathForm(const std::u16string& path, std::u16string& fullPath) {
    if (CallRefused(SysCall::GetFullPathForm, path)) return false;
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (IsAlreadyFullForm(path)) {
        fullPath = path;
        return true;
    }
    std::u16string absolute = path;
    if (path[0] != u'/') {
        std::vector<char> buffer(PATH_MAX);
        if (getcwd(buffer.data(), buffer.size()) == nullptr) return false;
        absolute = Utf8ToUtf16(buffer.data()) + u'/' + path;
    }
    // Resolve "." and ".." as text; symbolic links stay as they are.
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= absolute.size()) {
        size_t end = absolute.find(u'/', start);
        if (end == std::u16string::npos) end = absolute.size();
        std::u16string part = absolute.substr(start, end - start);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    fullPath.clear();
    for (const std::u16string& part : parts) fullPath += u'/' + part;
    if (fullPath.empty() || absolute.back() == u'/') fullPath += u'/';
    return true;
}

std::u16string GetModulePath() {
    // The running program's path is fixed for the life of the process; reading
    // the link again on every call would cost a system call per name-list
    // operation.
    static const std::u16string path = [] {
#if defined(__APPLE__)
        uint32_t size = 0;
        _NSGetExecutablePath(nullptr, &size);
        std::vector<char> buffer(size + 1, '\0');
        if (_NSGetExecutablePath(buffer.data(), &size) != 0) return std::u16string();
        return Utf8ToUtf16(buffer.data());
#else
        // Any length: a path cut short would name another folder as the program's.
        std::vector<char> buffer(PATH_MAX);
        for (;;) {
            ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (length < 0) return std::u16string();
            if (static_cast<size_t>(length) < buffer.size())
                return Utf8ToUtf16(std::string(buffer.data(), static_cast<size_t>(length)));
            buffer.resize(buffer.size() * 2);
        }
#endif
    }();
    return path;
}

bool GetSystemMessage(int32_t code, std::u16string& text) {
    const char* message = strerror(code);
    if (message == nullptr || strncmp(message, "Unknown error", 13) == 0) return false;
    text = Utf8ToUtf16(message);
    return true;
}

namespace {

bool IdentityOf(const std::string& path, bool followLink, FileIdentity& identity) {
    struct stat status;
    if ((followLink ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0)
        return false;
    identity = IdentityOfStatus(status);
    return true;
}

} // namespace

bool GetFileIdentity(const std::u16string& path, FileIdentity& identity) {
    if (CallRefused(SysCall::GetIdentity, path)) return false;
    return IdentityOf(NativePath(path), true, identity);
}

} // namespace fw
