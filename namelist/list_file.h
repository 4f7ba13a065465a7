// The name list as held for one run: one open handle, and what the run knows of
// the file. The run holds the root folder's lock, so nothing else writes the
// list meanwhile: what is kept here is trusted, and no operation asks the disk
// first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/file_io.h"
#include "fs/held_folder.h"
#include "namelist/list_appends.h"
#include "namelist/list_bytes.h"
#include "namelist/list_index.h"
#include "namelist/list_text.h"
#include "namelist/section_scan.h"

namespace fw {

class ListFile {
public:
    enum class State { Missing, Ready, Unreadable };

    // Makes the list of that name in the held folder, with entries in section, the one held;
    // opens and reads it unless it is held already. Missing and Unreadable leave nothing
    // held. The folder outlives the list's use.
    State Use(const HeldFolder& folder, const std::u16string& name, const std::u16string& section);

    // Creates the list exclusively with exactly these lines (complete, with their
    // line ends) in UTF-16LE. A creation that fails leaves no file; the error is
    // the failure's own.
    bool Create(const HeldFolder& folder, const std::u16string& name, const std::u16string& section,
                const std::u16string& lines);

    // Closes the handle and forgets everything.
    void Forget();
    // Writes the entries still waiting, then forgets (whether that write worked or not).
    void Close();

    bool Add(const std::u16string& key, const std::u16string& value);
    // The value a lookup yields, or empty.
    std::u16string Get(const std::u16string& key);
    bool Remove(const std::u16string& key);
    // Removes every line of each key, the blanks written in one write from the first line
    // blanked to the last (the list written anew where blanks would change how it reads).
    // False when the file could not be changed: what the run knows of it is then read anew.
    bool RemoveTogether(const std::vector<std::u16string>& keys);
    bool HasEntries() const { return entryCount_ != 0; }
    size_t EntryCount() const { return entryCount_; }
    bool Visit(const std::function<void(const std::u16string&, const std::u16string&)>& visit);
    // Writes the list anew without blank lines when it has any, then forgets it.
    bool Compact();

    // True when the key has more than one line left in the section.
    bool KeyRepeated(const std::u16string& key);

    // What the list holds that is not the section's: non-blank lines before any section or
    // in sections other than this one and the known ones, and comment lines in the section.
    // Removals never touch them, so they keep the list from ever being empty.
    size_t ForeignLines() const { return scan_.ForeignLines(); }
    // The first other section holding such lines, as written; empty when none.
    const std::u16string& ForeignSection() const { return scan_.ForeignSection(); }
    bool SectionFound() const { return scan_.Found(); }
    // True when a UTF-16 list ends in half a code unit: bytes no reader can decode.
    bool EndsInHalfUnit() const { return text_.unitsEnd < text_.size; }
    // True when the last line has no line end: it is no entry of any section, and no line
    // is ever added after it.
    bool EndsInCutLine() const { return text_.endsInCutLine; }
    // That line's text; empty when the list does not end in one.
    std::u16string CutLineText() const;
    // Other sections the run reads and writes itself, folded; their lines are not foreign.
    void SetKnownSections(const std::vector<std::u16string>& foldedNames);

    // Other sections, for records kept beside the program's entries
    // (list_sections.cpp). Lines are named by their offset, which holds until
    // the list is written anew; the changes below never write it anew.
    struct SectionLine {
        uint64_t offset = 0;
        std::u16string text; // without its line end
    };
    // The entry lines of every section of that name, in file order.
    bool ReadSectionLines(const std::u16string& section, std::vector<SectionLine>& lines);
    // Entry lines of every section of that name; 0 when the list cannot be read.
    size_t CountSectionEntries(const std::u16string& section);
    // Writes text over the line at the offset, in place; fails with the
    // invalid-name code when it would not take the same bytes.
    bool ReplaceLineInPlace(uint64_t offset, const std::u16string& text);
    // Blanks the entry line at the offset, an entry of section, in place.
    bool BlankSectionLine(uint64_t offset, const std::u16string& section);
    // Appends "[section]" and lines, complete UTF-16LE lines with their line
    // ends holding entries of that section, in one write; without the header
    // when the file ends in that section, or when goesOn says that the call before
    // appended to it and nothing was written since (a long section in parts).
    bool AppendSection(const std::u16string& section, const std::string& utf16LeLines,
                       size_t entries, bool goesOn = false);
    // Waits until the list's bytes are on the disk.
    bool Flush();

private:
    bool Load();
    void Index();
    void IndexLine(const ByteLine& line);
    std::u16string LineText(size_t keyed) const;
    // The folded key of a keyed line, read from the line: the index holds such keys by hash.
    ListIndex::FoldedKeyAt FoldedKeyAt() const;
    size_t FindKey(const std::u16string& key);
    bool Append(const std::u16string& lines);
    // Appends to the entries waiting for the next write.
    bool AppendWithoutIndex(uint32_t number, std::u16string& line);
    // Writes the entries waiting. On failure they are gone from what the run knows, and the
    // next Flush fails with the same error.
    bool WritePending();
    // Writes bytes over the line's text when they take as many bytes and the file reads
    // as before with them; fits tells whether they did.
    bool OverwriteBytes(const ByteLine& line, const std::string& bytes, bool& fits);
    // OverwriteBytes with the text in the list's encoding; it does not fit where the
    // encoding cannot hold it.
    bool OverwriteLine(const ByteLine& line, const std::u16string& text, bool& fits);
    // Gives the keyed line at k this value, keeping its key as written.
    bool ReplaceEntry(size_t k, const std::u16string& value);
    // Adds a line for an entry the list does not hold, at the end of the section.
    bool InsertEntry(const std::u16string& entry);
    // Blanks the keyed line at k, or writes the list anew without it where blanks would
    // change how the file reads.
    bool RemoveKeyedLine(size_t k);
    // The blanking of a keyed line: the line, whether it is an entry, and how the file reads
    // with blanks over it.
    struct Blanking {
        ByteLine line;
        bool isEntry = false;
        EightBitCounts after;
    };
    // Readies the blanks for the keyed line at k (in blankBytes_, its bytes in oldBytes_);
    // false when the file would read differently with them.
    bool PrepareBlanking(size_t k, Blanking& blanking);
    // What the run knows of the file takes the blanks readied for k.
    void TakeBlanking(size_t k, const Blanking& blanking);
    bool Rewrite(const ListEdit& edit);
    // Calls visit(line, text) for every entry line of every section named folded.
    template <typename Each>
    void ForEachSectionEntry(const std::u16string& folded, Each visit) const;

    const HeldFolder* folder_ = nullptr; // where the open list stands
    std::u16string name_;
    OpenFile file_;
    std::u16string section_;
    ListText text_;
    SectionScan scan_;
    // Loaded: the section's keyed lines.
    ListIndex index_;
    size_t entryCount_ = 0;
    // Not loaded: the entries this run appended.
    ListAppends appends_;
    // The entries of one other section (list_sections.cpp).
    SectionCount counted_;
    // Kept: one entry, and one removal in a restoring run, for every file.
    std::u16string entryText_;
    std::string blankBytes_;
    std::string oldBytes_;
};

} // namespace fw
