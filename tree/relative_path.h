// Relative paths below the root folder, in the walk's form and in the name
// list's form.
#pragma once

#include <string>

namespace fw {

// Longest relative path the name list can give back whole: values read are cut
// to 259.
constexpr size_t kMaxListValueLength = 259;

// The name list stores '\' between the parts on every platform.
std::u16string ToListForm(const std::u16string& relativePath);
// The same into a string the caller keeps.
void ToListForm(const std::u16string& relativePath, std::u16string& entry);

// A stored entry with each '\' or '/' turned into this platform's separator.
std::u16string FromListForm(const std::u16string& entry);
// The same into a string the caller keeps.
void FromListForm(const std::u16string& entry, std::u16string& path);

// True when the relative path (without leading separator) reads back from the
// list as the same path: it fits the value length, holds no line end, and on a
// platform whose separator is not '\', no '\' of its own.
bool ListCanHoldPath(const std::u16string& relativePath);

// True for a plain relative entry: not empty, no U+0000, no leading separator,
// no empty, "." or ".." part; where paths have drives also no colon, no part
// made only of dots and spaces and no part that names a device (CON, PRN, AUX,
// NUL, COM0 to COM9, LPT0 to LPT9, the last two also with a superscript digit,
// CONIN$, CONOUT$; with any extension, in any letter case).
bool IsPlainRelativePath(const std::u16string& entry);
// The same by the rules of a platform whose paths have drives (Windows) or not,
// on whichever platform the program runs, so that either rule set can be
// checked anywhere.
bool IsPlainRelativePath(const std::u16string& entry, bool pathsHaveDrives);

// A relative path split at its last separator: the folder part (empty for the
// root itself) and the name.
void SplitRelativePath(const std::u16string& relativePath, std::u16string& folder,
                       std::u16string& name);

// True for a backup suffix that forms one plain folder-name part after the
// root's name, without U+0000.
bool IsPlainFolderName(const std::u16string& name);

} // namespace fw
