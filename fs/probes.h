// Probes for folders and files, with the file status query's 260-character limits.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// Paths (and their full forms) of this many code units or more are never found.
constexpr size_t kMaxPathLength = 260;

// True when neither the path nor its full form reaches the status query's length limit.
bool WithinStatusQueryLimits(const std::u16string& path);

// The file status query: attributes of the entry a path names, within the length limits.
bool QueryFileStatus(const std::u16string& path, uint32_t& attributes);

// True for an existing folder; one trailing backslash is dropped first.
bool DirectoryExists(const std::u16string& path);

// True for an existing entry that is not a folder.
bool FileExists(const std::u16string& path);

class HeldFolder;

// FileExists for an entry of a held folder, asked through the folder: the limits apply to
// the entry's path text, and a final link is not followed.
bool FileExistsIn(const HeldFolder& folder, const std::u16string& name);

} // namespace fw
