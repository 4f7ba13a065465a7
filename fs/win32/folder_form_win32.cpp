// Windows folder forms: the attributes a plain CreateDirectoryW does not give.
#include <windows.h>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/folder_form.h"
#include "fs/sys.h"
#include "fs/win32/wide.h"
#include "fs/win32/path_calls_win32.h"

namespace fw {

const FolderForm::Kind kNativeFolderFormKind = FolderForm::Kind::Windows;

namespace {

// A junction or symbolic link at the name is refused, not followed.
bool RefuseUnlessRealFolder(uint32_t attributes) {
    if (IsRealFolder(attributes)) return true;
    if (attributes != kInvalidAttributes) ::SetLastError(ERROR_DIRECTORY);
    return false;
}

} // namespace

// The folder is held without delete sharing: its path can only reach it.
bool ReadHeldFolderForm(const HeldFolder& folder, FolderForm& form) {
    const uint32_t attributes = GetAttributes(folder.Path());
    if (!RefuseUnlessRealFolder(attributes)) return false;
    form = FolderForm();
    form.kind = FolderForm::Kind::Windows;
    form.attributes = attributes & kKeptFolderAttributes;
    return true;
}

bool ApplyHeldFolderForm(const HeldFolder& folder, const FolderForm& form) {
    if (form.kind != FolderForm::Kind::Windows) return true;
    const uint32_t attributes = GetAttributes(folder.Path());
    if (!RefuseUnlessRealFolder(attributes)) return false;
    // The folder keeps what else it has (archive, compressed); the kept bits become the
    // recorded ones.
    const uint32_t settable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY |
                              FILE_ATTRIBUTE_OFFLINE | kKeptFolderAttributes;
    uint32_t wanted = (attributes & settable & ~kKeptFolderAttributes) |
                      (form.attributes & kKeptFolderAttributes);
    if (wanted == (attributes & settable)) return true;
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    return SetAttributes(folder.Path(), wanted);
}

} // namespace fw
