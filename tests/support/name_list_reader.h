// Reads a name list's bytes back for assertions: FF FE, UTF-16LE, CR LF lines.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fwtest {

// The lines of a UTF-16LE file with byte-order mark; fails the test on another layout.
std::vector<std::u16string> Utf16LeLines(const std::string& bytes);

// The file bytes of a list: FF FE and the lines, each ended by CR LF.
std::string Utf16LeFile(const std::vector<std::u16string>& lines);

// Entries key -> value of the first section of a list whose first line is its
// header; the sections after it are not read.
std::map<std::u16string, std::u16string> ListEntries(const std::vector<std::u16string>& lines);

// The lines of the first section, its header included.
std::vector<std::u16string> FirstSection(const std::vector<std::u16string>& lines);

// The lines below the header "[name]" (compared in any letter case) up to the
// next header; empty when there is no such section.
std::vector<std::u16string> SectionLines(const std::vector<std::u16string>& lines,
                                         const std::u16string& name);

// The section name the program under test writes: its file name less the extension.
std::u16string ProgramSection();

// The bytes of a list as parking writes it: the program's section with the entry lines.
std::string ProgramListFile(const std::vector<std::u16string>& entries);

} // namespace fwtest
