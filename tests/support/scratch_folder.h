// A fresh folder on the real disk for one test: removed when the test passes, kept (and its
// path printed) when it fails, so the tree that made it fail can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace fwtest {

// Relative paths given to and returned by this class use '/' between their parts; it is
// turned into the platform's separator, so the same test text works on both platforms.
class ScratchFolder {
public:
    // Creates <temp folder>/fw-<process>-<number>. A failure to create it fails the test.
    ScratchFolder();
    // Clears injected faults, then removes the tree unless the current test has failed.
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder itself, in the form GetTempFolder gave, without a trailing separator.
    const std::u16string& Path() const { return path_; }

    // Path() + separator + relative, '/' turned into the separator; Path() for "".
    std::u16string PathOf(const std::u16string& relative) const;

    // PathOf in the form without Windows' length limits ("\\?\" before the full path), so a
    // test can set up and inspect paths that Windows without long-path support refuses
    // (files past 259 code units, folders past 248) and Wine accepts. The same on POSIX.
    std::u16string LongPathOf(const std::u16string& relative) const;

    // The methods below work through LongPathOf, so they reach paths of any length.

    // Creates (or replaces) a file with the bytes, creating missing folders above it.
    // Adds a test failure and returns false when that cannot be done.
    bool AddFile(const std::u16string& relative, const std::string& bytes = std::string());

    // Creates the folder and missing folders above it; true when it exists afterwards.
    bool AddFolder(const std::u16string& relative);

    // The file's bytes; adds a test failure and returns "" when it cannot be read.
    std::string ReadBytes(const std::u16string& relative) const;

    bool Exists(const std::u16string& relative) const;
    bool IsFolder(const std::u16string& relative) const;

    // Every entry below the folder, as relative paths; folders end in '/'. Symbolic links
    // are listed but not followed.
    std::set<std::u16string> ListTree() const;

private:
    void ListFolder(const std::u16string& relative, std::set<std::u16string>& entries) const;

    std::u16string path_;
};

// Base for tests that want one scratch folder each.
class ScratchTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
};

// Puts the current folder back when a test that changed it ends; a scratch folder that is
// still the current folder cannot be removed on Windows.
class CurrentFolderGuard {
public:
    CurrentFolderGuard();
    ~CurrentFolderGuard();
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    std::u16string saved_;
};

// UTF-8 text of a UTF-16 string, for failure messages.
std::string Printable(const std::u16string& text);

// Removes a tree without following symbolic links; read-only entries are made writable first.
bool RemoveTree(const std::u16string& path);

} // namespace fwtest
