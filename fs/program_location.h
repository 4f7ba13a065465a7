// Where the running program file lives.
#pragma once

#include <string>

namespace fw {

std::u16string GetProgramPath();
// Up to, not including, the last separator; empty when there is none.
std::u16string GetProgramFolder();
// Behind the last separator; the whole path when there is none.
std::u16string GetProgramFileName();
// The file name up to its last dot; the whole name when it has none.
std::u16string GetProgramBaseName();

// Pure forms of the above, on a given program path.
std::u16string FolderOfPath(const std::u16string& path);
std::u16string FileNameOfPath(const std::u16string& path);
std::u16string BaseNameOfFile(const std::u16string& fileName);

} // namespace fw
