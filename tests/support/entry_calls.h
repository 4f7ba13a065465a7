// Calls on one entry named by its full path, for setting up and looking at trees in tests.
// Each holds the folder above the entry as a run holds its root folder and makes the
// program's own call for the entry's name there, so the tests exercise the calls the program
// makes.
#pragma once

#include <cstdint>
#include <string>

#include "fs/file_io.h"
#include "fs/held_folder.h"
#include "fs/sys.h"

namespace fwtest {

// The folder at the path, held; closed (and the last error set) when it cannot be held.
fw::HeldFolder HeldFolderAt(const std::u16string& path);

// Holds the folder above the path and gives the entry's name in it; false when the folder
// cannot be held.
bool HoldFolderAbove(const std::u16string& path, fw::HeldFolder& folder, std::u16string& name);

bool DeleteEntryAt(const std::u16string& path);
bool ReadFileAt(const std::u16string& path, std::string& bytes, fw::FileStamp* stamp = nullptr);
bool FileStampAt(const std::u16string& path, fw::FileStamp& stamp);
// Both in one folder.
bool ReplaceFileAt(const std::u16string& source, const std::u16string& target);
bool OpenFileAt(const std::u16string& path, fw::OpenFile& file);
bool CreateFileAt(const std::u16string& path, fw::OpenFile& file);
bool EntryIdentityAt(const std::u16string& path, fw::FileIdentity& identity);
// Copies a file from anywhere to the path, replacing a file there.
bool CopyFileTo(const std::u16string& from, const std::u16string& to);
// Takes the process's run lock on the folder at the path.
bool TakeRunLockAt(const std::u16string& folder);

// Sets a file's attributes as Windows does; on POSIX only the read-only bit counts (it takes
// every write permission away; without it the owner may write), and a link is left alone.
bool SetAttributesAt(const std::u16string& path, uint32_t attributes);

} // namespace fwtest
