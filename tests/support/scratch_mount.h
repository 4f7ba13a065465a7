// Test support: a small memory file system mounted on a folder of a scratch tree, so that a
// tree holds a second file system, and unmounted when the object goes (before the scratch
// folder is removed, when declared after it). Mounting needs a POSIX system and the right to
// mount (root); elsewhere the object says why not, and the test skips.
#pragma once

#include <string>

namespace fwtest {

class ScratchMount {
public:
    // Mounts on the existing empty folder at path.
    explicit ScratchMount(const std::u16string& path);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool IsMounted() const { return mounted_; }
    // Why the mount could not be made, for the skip message.
    const std::string& WhyNot() const { return whyNot_; }

private:
    std::string path_;
    bool mounted_ = false;
    std::string whyNot_;
};

} // namespace fwtest
