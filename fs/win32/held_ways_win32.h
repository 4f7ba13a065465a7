// Windows only: the folders held together with a held folder, so that none of the folders above
// it can be renamed, removed or replaced while it is held. They live in tables of the Windows
// layer, by the held folder's handle, not in the neutral HeldFolder that every folder of the
// walk is. Only code that needs <windows.h> includes this.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace fw {

// Closes each of the handles, keeping the last error.
void CloseAll(const std::vector<HANDLE>& handles);

// Holds the folders of way (handles the table owns from now on) as long as the folder held by
// handle: closed with it.
void HoldWayWith(intptr_t handle, std::vector<HANDLE> way);

// Notes that the folder held by child was opened from the one held by parent; neither handle is
// the table's. The note goes when either is let go.
void NoteOpenedFrom(intptr_t child, intptr_t parent);

// Every folder held above the folder: its way, and each folder it was opened from with that
// folder's way, up to one that was opened otherwise (the root). Handles of the tables, not the
// caller's: valid until those folders are let go.
std::vector<HANDLE> HeldAbove(intptr_t handle);

// The folder held by handle is let go: its way is closed, and the notes of what it was opened
// from or for go.
void ForgetHeldFolder(intptr_t handle);

} // namespace fw
