// Platform facts that the rest of the program may ask about, without naming the platform.
//
// What the platform layer (fs/) as a whole promises:
// - Text crosses it as UTF-16 and is converted only inside it, losslessly: a path without an
//   exact native form is refused (PathHasExactNativeForm), never approximated. On Windows every
//   call takes the long form of a full path (\\?\), so no name is rewritten on the way.
// - Everything below the root is reached through folders the run holds open (held_folder.h),
//   one part at a time from the root's handle. A symbolic link, junction or other
//   name-surrogate reparse point met on the way fails the call (IsThroughLinkError); one that
//   is the entry acted on is acted on as itself (moved, copied, replaced or deleted as the
//   link), never followed. On POSIX the calls act relative to the held descriptors; on
//   Windows moves, replacements and deletions act relative to the held handles, and probes
//   and copies go through the held folders' path texts, which the held handles keep pointing
//   at the same folders (held_folder.h says which folders are held when).
// - By path text are reached only: the root itself (on Windows settled once to the final form
//   of the folder its held handle reached, OpenRootFolder) and the folder above it (for the
//   backup tree), the running program's file (the source of its copy), and the root's own files where
//   a caller names them by path rather than by name in the held root (the path forms of
//   file_io.h, sys.h, scratch_file.h and run_lock.h).
// - A move never replaces what stands at its target unless the call says it replaces, and
//   never copies: a move onto another file system fails, and the entry stays as it was.
// - The run's own files (the name list and its temporary file, the update settings, the
//   parking mark, the POSIX lock file) are opened as regular files only: never through a link
//   at their name, never waiting on a pipe or device, and checked once open; new ones are
//   created exclusively. The program's copy replaces what has its name, never writing
//   through a link.
// - Every call passes the call gate first (call_gate.h): a path holding U+0000 is refused, and
//   the fault table can make the call fail as the platform would. A call reports success as a
//   boolean and leaves the platform's code as the last error when it fails.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// The value a platform call leaves as its last error (GetLastError on Windows, errno on POSIX).
using ErrorCode = int32_t;

// Separator used when the program joins paths: '\' on Windows, '/' on POSIX.
extern const char16_t kPathSeparator;

// Error codes the program hands out itself or tests for.
extern const ErrorCode kErrorFileNotFound;     // ERROR_FILE_NOT_FOUND / ENOENT
extern const ErrorCode kErrorPathNotFound;     // ERROR_PATH_NOT_FOUND / ENOENT
extern const ErrorCode kErrorAlreadyExists;    // ERROR_ALREADY_EXISTS / EEXIST
extern const ErrorCode kErrorInvalidName;      // ERROR_INVALID_NAME / EINVAL
extern const ErrorCode kErrorAccessDenied;     // ERROR_ACCESS_DENIED / EACCES
extern const ErrorCode kErrorSharingViolation; // ERROR_SHARING_VIOLATION / EBUSY
extern const ErrorCode kErrorInvalidData;      // ERROR_INVALID_DATA / EBADMSG: a list it cannot use
extern const ErrorCode kErrorFolderNotEmpty;   // ERROR_DIR_NOT_EMPTY / ENOTEMPTY
extern const ErrorCode kErrorNotSameDevice;    // ERROR_NOT_SAME_DEVICE / EXDEV

// The exit status of a failure whose platform code is one of the statuses the program gives a
// meaning of its own (core/exit_status.h): a value no platform code has. 200 on POSIX, above
// every errno and every status a shell gives a process a signal ended (128 + N); on Windows
// 0x20000001 (536870913), a code with the customer bit set, which no system code has.
extern const ErrorCode kCollidingCodeStatus;

// True on Windows, where a drive letter and a colon are part of path syntax.
extern const bool kPathsHaveDrives;

// How many times a move, replace, delete or open of an entry, and the making or removing of a
// folder, is tried when another program's handle is in its way (sharing or lock violation,
// access denied on a file that exists) or a network share failed a request (its session
// dropped, a time-out, the network unreachable): 10 on Windows, with a growing pause between
// the tries; 1 on POSIX, where opens share all.
extern const int kTriesOnSharingFailure;

// Either separator: trailing-separator removal and entries of the name list accept both.
inline bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The path less every trailing backslash and slash, in any mix.
inline std::u16string WithoutTrailingSeparators(std::u16string path) {
    while (!path.empty() && IsPathSeparator(path.back())) path.pop_back();
    return path;
}

// False for a path the platform cannot be handed exactly, so that a call would act on an
// entry of another name. On POSIX: text whose UTF-8 form reads back as other text (see
// HasExactUtf8Form); on Windows every path without U+0000 goes to the W functions unchanged.
// Only a path holding a code unit U+DC80..U+DCFF can be false: the call gate asks for no
// other.
bool PathHasExactNativeForm(const std::u16string& path);

// Set once at the program's start: memory the run frees stays with the process for its
// next use, rather than being given back to the system and taken again folder after
// folder (each folder's enumeration takes and frees a buffer of its own).
void KeepFreedMemoryForReuse();

// When the path's last part is a symbolic link to a folder that the program's probes do not
// see through (POSIX), the full path of that folder with every link resolved; false
// otherwise. On Windows the probes already see a linked folder as a folder.
bool ResolveFolderLink(const std::u16string& path, std::u16string& folder);

// True for the codes of a full disk or an exhausted quota.
bool IsDiskFullError(ErrorCode code);

ErrorCode GetLastErrorCode();
void SetLastErrorCode(ErrorCode code);

} // namespace fw
