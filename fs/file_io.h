// Whole-file and in-place byte I/O for the two profile files in the root folder.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// What identifies one state of a file: a change by another writer changes one of these.
struct FileStamp {
    uint64_t volume = 0;
    uint64_t index = 0;
    uint64_t size = 0;
    int64_t modified = 0; // platform ticks, compared only for equality
    bool operator==(const FileStamp& o) const {
        return volume == o.volume && index == o.index && size == o.size && modified == o.modified;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

bool GetFileStamp(const std::u16string& path, FileStamp& stamp);

// Reads the whole file; the stamp describes the state that was read.
bool ReadFileBytes(const std::u16string& path, std::string& bytes, FileStamp* stamp);

// Creates the file empty (replacing any file of that name) and writes the bytes ("wb").
bool WriteNewFile(const std::u16string& path, const std::string& bytes, FileStamp* stamp);

// Appends at the end of an existing file.
bool AppendFileBytes(const std::u16string& path, const std::string& bytes, FileStamp* stamp);

// Overwrites bytes of an existing file at an offset, without changing its size.
bool OverwriteFileBytes(const std::u16string& path, uint64_t offset, const std::string& bytes,
                        FileStamp* stamp);

// Replaces target by source in one step (rename over the target).
bool ReplaceFileWith(const std::u16string& source, const std::u16string& target);

} // namespace fw
