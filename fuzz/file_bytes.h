// Files of the fuzz targets' scratch folders, read and written by their paths with the C
// library alone, so that what a target checks never goes through the program's own calls.
#pragma once

#include <cstdio>
#include <string>

namespace fuzzcheck {

// The file's bytes; false when it cannot be opened.
inline bool ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
    return true;
}

} // namespace fuzzcheck
