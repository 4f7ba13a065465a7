// Windows half of the folder looks: the four attributes a folder keeps.
#include <windows.h>

#include <cstdio>

#include "tests/support/folder_look.h"

namespace fwtest {

namespace {

// Reads, sets and prints a folder's attributes, while modes and owners are refused with
// ERROR_NOT_SUPPORTED. Reading and setting share this mask, so a look taken from one folder can be
// set on another without disturbing that folder's remaining attributes.
constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

} // namespace

bool FoldersHaveModes() { return false; }

bool MayChangeOwners() { return false; }

bool ReadFolderLook(const std::u16string& path, FolderLook& look) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path));
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so the directory test
    // alone would let a failed call through.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    look = FolderLook();
    look.attributes = attributes & kKept;
    return true;
}

bool SetFolderMode(const std::u16string&, uint32_t) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

bool SetFolderOwner(const std::u16string&, uint32_t, uint32_t) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

bool SetFolderAttributes(const std::u16string& path, uint32_t attributes) {
    const DWORD current = ::GetFileAttributesW(Wide(path));
    if (current == INVALID_FILE_ATTRIBUTES) return false;
    // With current 0x11 (directory, read-only), asking for 0x2 gives 0x2, and asking for 0 leaves
    // 0, which is passed on as FILE_ATTRIBUTE_NORMAL.
    DWORD wanted = (current & ~(kKept | FILE_ATTRIBUTE_DIRECTORY)) | (attributes & kKept);
    return ::SetFileAttributesW(Wide(path), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) != FALSE;
}

std::string Describe(const FolderLook& look) {
    char text[32];
    std::snprintf(text, sizeof text, "attributes 0x%04x", look.attributes);
    return text;
}

} // namespace fwtest
