// What a folder keeps beyond its name that a plain creation would not give it
// back: on POSIX its permission bits, owner and group; on Windows its hidden,
// read-only, system and not-content-indexed attributes.
#pragma once

#include <cstdint>
#include <string>

#include "fs/held_folder.h"

namespace fw {

struct FolderForm {
    enum class Kind : uint8_t { Posix, Windows };
    Kind kind = Kind::Posix;
    uint32_t mode = 0;       // POSIX: permission bits, 07777
    uint32_t owner = 0;      // POSIX: user id
    uint32_t group = 0;      // POSIX: group id
    uint32_t attributes = 0; // Windows: only the bits of kKeptFolderAttributes

    bool operator==(const FolderForm& o) const {
        return kind == o.kind && mode == o.mode && owner == o.owner && group == o.group &&
               attributes == o.attributes;
    }
};

// The attribute bits a Windows folder form keeps: read-only, hidden, system,
// not content indexed.
constexpr uint32_t kKeptFolderAttributes = 0x1 | 0x2 | 0x4 | 0x2000;

// The kind of form this platform reads and applies.
extern const FolderForm::Kind kNativeFolderFormKind;

// The form of a folder the run holds, read through its handle, so no link on its way can
// redirect it.
bool ReadHeldFolderForm(const HeldFolder& folder, FolderForm& form);

// Gives a folder the run holds the form, through its handle. On POSIX the owner and group
// are set first, and only where they differ; a change the run is not allowed to make (EPERM)
// is left out without failing, and then the set-id bits are left out of the mode. A form of the other platform's kind has nothing this platform
// can apply: true, and the folder is left as it is.
bool ApplyHeldFolderForm(const HeldFolder& folder, const FolderForm& form);

} // namespace fw
