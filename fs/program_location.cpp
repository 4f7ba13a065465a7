#include "fs/program_location.h"

#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

std::u16string FolderOfPath(const std::u16string& path) {
    size_t separator = path.find_last_of(kPathSeparator);
    return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator);
}

std::u16string FileNameOfPath(const std::u16string& path) {
    size_t separator = path.find_last_of(kPathSeparator);
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

std::u16string BaseNameOfFile(const std::u16string& fileName) {
    size_t dot = fileName.find_last_of(u'.');
    return dot == std::u16string::npos ? fileName : fileName.substr(0, dot);
}

std::u16string GetProgramPath() { return GetModulePath(); }

std::u16string GetProgramFolder() { return FolderOfPath(GetProgramPath()); }

std::u16string GetProgramFileName() { return FileNameOfPath(GetProgramPath()); }

std::u16string GetProgramBaseName() { return BaseNameOfFile(GetProgramFileName()); }

} // namespace fw
