// Windows only: the file functions by path text that the Windows layer builds its calls for
// held folders on. No other layer sees them; each takes the full path text of an entry of a
// held folder, passes the call gate, and leaves the last error on failure.
#pragma once

#include <cstdint>
#include <string>

#include "fs/file_io.h"
#include "fs/sys.h"

namespace fw {

// SetFileAttributesW.
bool SetAttributes(const std::u16string& path, uint32_t attributes);

// CopyFileW: contents, attributes and modification time. With failIfExists an existing target
// is an error; without it, a file or link standing at the target is replaced, never written
// through. A copy that fails part-way leaves no target behind; a file is never copied onto
// itself.
bool CopyEntry(const std::u16string& from, const std::u16string& to, bool failIfExists);

// DeleteFileW: a file or link (the link itself), never a folder.
bool DeleteEntry(const std::u16string& path);

// The identity of the entry itself: a final link is not followed.
bool GetEntryIdentity(const std::u16string& path, FileIdentity& identity);

// The path forms of the calls of file_io.h, with the promises given there.
bool GetFileStamp(const std::u16string& path, FileStamp& stamp);
bool ReplaceFileWith(const std::u16string& source, const std::u16string& target);
bool OpenFileNoFollow(const std::u16string& path, OpenFile& file);
bool CreateFileExclusive(const std::u16string& path, OpenFile& file);

// The run lock of run_lock.h for the folder at the path.
bool TakeRunLock(const std::u16string& folder);

} // namespace fw
