// The root folder as the run holds it: opened once when the walk starts, and the base of
// every change the walk makes below it.
#pragma once

#include <string>

#include "fs/held_folder.h"

namespace fw {

// Opens the root by its full form; false, with the platform's error, when it cannot be held.
bool HoldRoot(const std::u16string& fullForm);

// The held root; closed (IsOpen false) outside a walk.
const HeldFolder& HeldRoot();

void ReleaseRoot();

} // namespace fw
