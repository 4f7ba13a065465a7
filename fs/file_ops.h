// File operations the parking and restoring passes share.
#pragma once

#include <string>

namespace fw {

// Clears the read-only attribute; false when the attributes cannot be read or
// written.
bool MakeWritable(const std::u16string& path);

// Makes the file writable and deletes it. Never raises; a missing file is a
// false result.
bool ForceDelete(const std::u16string& path);

} // namespace fw
