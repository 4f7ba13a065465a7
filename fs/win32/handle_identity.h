// The identity of an open file, as GetFileIdentity gives it for a path. Only code that needs
// <windows.h> includes this.
#pragma once

#include <windows.h>

#include "fs/sys.h"

namespace fw {

bool IdentityOfHandle(HANDLE file, FileIdentity& identity);

} // namespace fw
