// The name list held for the run, for the operations on its other sections.
#pragma once

#include "namelist/list_file.h"

namespace fw {

ListFile& HeldList();

// Makes the list of the current root folder the held one.
ListFile::State UseHeldList();

} // namespace fw
