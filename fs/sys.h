// The platform calls by path text, each standing for the Windows file function it names: for
// the root and the program's own file, which the run reaches by path; below the root the
// calls of held_folder.h act. Each reports success as a boolean and leaves the platform's
// last error on failure. Every call first passes the gate of call_gate.h: tests can make it
// fail, and no path holding U+0000 reaches the platform.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// GetFileAttributesW; kInvalidAttributes when the entry cannot be read. The
// reparse-point bit is kept only for links. Never follows a final symbolic link
// on POSIX.
uint32_t GetAttributes(const std::u16string& path);

// GetFullPathNameW: the absolute form with "." and ".." resolved as text. On
// POSIX the current folder is prepended to a relative path and symbolic links
// are not resolved. On Windows a path that CallPathOf hands over in its long form
// is its own full form: its names are taken as written.
bool GetFullPathForm(const std::u16string& path, std::u16string& fullPath);

// The text the platform's file calls are handed for a path. On Windows a full path that the
// platform could only take as written ("X:\\..." or "\\\\server\\share\\..." with '\\'
// between parts, none of them empty, "." or "..") in its long form, "\\\\?\\X:\\..." or
// "\\\\?\\UNC\\server\\share\\...": the platform then neither rewrites a name (a
// trailing dot or space stays part of it, a device name is a file's name) nor limits the path
// to 260 code units. Any other text (relative, "X:folder", holding '/' or a "." part, already
// long) is handed as it is, to be read by the platform's usual rules. On POSIX the path itself.
std::u16string CallPathOf(const std::u16string& path);

// GetModuleFileNameW for the running program; empty on failure. On Windows it is
// limited to 259 code units as a 260-character buffer would be; on POSIX it is
// never cut.
std::u16string GetModulePath();

// FormatMessageW (FROM_SYSTEM | IGNORE_INSERTS) on Windows, strerror on POSIX.
// False when the platform has no text for the code.
bool GetSystemMessage(int32_t code, std::u16string& text);

// Identity of the entry a path names (volume and file id / st_dev and
// st_ino), following symbolic links as opening the file would. On Windows the
// id is the file system's 128-bit file id where it gives one (ReFS needs all
// 128 bits), else the 64-bit file index. An id of 0 (some SMB servers give no
// index) is unknown.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;     // the id's low 64 bits
    uint64_t indexHigh = 0; // its high 64 bits, where the file system has them
    bool IsKnown() const { return index != 0 || indexHigh != 0; }
    // True only for two known ids that are equal: an unknown id is never the same
    // as another, nor as itself.
    bool SameAs(const FileIdentity& other) const {
        return IsKnown() && volume == other.volume && index == other.index &&
               indexHigh == other.indexHigh;
    }
};
bool GetFileIdentity(const std::u16string& path, FileIdentity& identity);

} // namespace fw
