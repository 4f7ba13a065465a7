// The run from command line to exit status.
#pragma once

#include <string>
#include <vector>

namespace fw {

// Runs the program on its arguments (the program itself first) and returns the exit status.
int RunProgram(const std::vector<std::u16string>& arguments);

// The root folder a folder argument names: the argument less its trailing separators, except
// that a drive's root keeps one ("X:\\", "X:/"), since "X:" names the drive's current folder.
// On Windows a trailing quote is read as the backslash it stood behind: no Windows name holds
// a quote, and "D:\\My Tree\\" reaches the program as D:\\My Tree" (the backslash escapes the
// closing quote).
std::u16string RootFolderOfArgument(const std::u16string& argument);

// True for the full form of a root beside which nothing can be made: the POSIX tree's root
// (""), a drive's ("X:", "\\\\?\\X:") and a share's top folder ("\\\\server\\share",
// "\\\\?\\UNC\\server\\share").
bool RootHasNoParent(const std::u16string& fullForm);

// The root's full form less every trailing separator, so that the full form, a separator and
// a relative path make a walk path also where the root is a drive's ("X:") or the POSIX
// tree's root ("").
std::u16string FullFormOfRoot(const std::u16string& folder);

} // namespace fw
