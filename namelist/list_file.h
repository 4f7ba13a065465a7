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
#include "namelist/list_appends.h"
#include "namelist/list_bytes.h"
#include "namelist/list_index.h"
#include "namelist/profile_encoding.h"

namespace fw {

class ListFile {
public:
    enum class State { Missing, Ready, Unreadable };

    // Makes the list at path, with entries in section, the one held; opens and
    // reads it unless it is held already. Missing and Unreadable leave nothing
    // held.
    State Use(const std::u16string& path, const std::u16string& section);

    // Creates the list exclusively with exactly these lines (complete, with their
    // line ends) in UTF-16LE. A creation that fails leaves no file; the error is
    // the failure's own.
    bool Create(const std::u16string& path, const std::u16string& section,
                const std::u16string& lines);

    // Closes the handle and forgets everything.
    void Forget();
    // Writes the entries still waiting, then forgets (whether that write worked or not).
    void Close();

    bool Add(const std::u16string& key, const std::u16string& value);
    // The value a lookup yields, or empty.
    std::u16string Get(const std::u16string& key);
    bool Remove(const std::u16string& key);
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
    size_t ForeignLines() const { return foreignLines_; }
    // The first other section holding such lines, as written; empty when none.
    const std::u16string& ForeignSection() const { return foreignSection_; }
    bool SectionFound() const { return sectionFound_; }
    // True when a UTF-16 list ends in half a code unit: bytes no reader can decode.
    bool EndsInHalfUnit() const { return unitsEnd_ < size_; }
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
    // ends holding entries of that section, in one write.
    bool AppendSection(const std::u16string& section, const std::string& utf16LeLines,
                       size_t entries);
    // Waits until the list's bytes are on the disk.
    bool Flush();

private:
    bool Load();
    void Index();
    void IndexLine(const ByteLine& line);
    size_t CountLines() const;
    ByteLine LineAt(uint64_t offset) const;
    std::u16string LineText(size_t keyed) const;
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
    bool Rewrite(const ListEdit& edit);
    // Calls visit(line, text) for every entry line of every section named folded.
    template <typename Each>
    void ForEachSectionEntry(const std::u16string& folded, Each visit) const;
    // Whether the file still reads in its encoding once newBytes replace oldBytes
    // at offset; after: the counts it then has.
    bool ReadsAsBefore(uint64_t offset, const std::string& oldBytes, const std::string& newBytes,
                       EightBitCounts& after) const;
    // Whether bytes written anew read in the target encoding with a mark of that
    // length.
    bool ReadsTheSame(const std::string& bytes, ProfileEncoding target, size_t targetMark) const;

    OpenFile file_;
    std::u16string section_;
    ProfileEncoding encoding_ = ProfileEncoding::Utf16Le;
    size_t markLength_ = 2;
    uint64_t size_ = 0;     // the file's size
    uint64_t unitsEnd_ = 0; // end of its whole units; below size_ when half a UTF-16 unit ends it
    bool endsWithLineEnd_ = true;
    size_t entryCount_ = 0;
    size_t blankLines_ = 0;
    // Windows-1252 lists must never come to read as UTF-8: lines that are not
    // valid UTF-8, and lines with a byte above 0x7F.
    size_t invalidUtf8Lines_ = 0;
    size_t highLines_ = 0;

    // The section: whether it exists and is the file's last, and where a new key
    // goes.
    bool sectionFound_ = false;
    bool sectionIsLast_ = false;
    bool inSectionAtEnd_ = false;   // the file's last line belongs to the section
    bool inKnownSection_ = false;   // the line belongs to another section the run knows
    std::u16string currentSection_; // the other section the line belongs to, as written
    size_t foreignLines_ = 0;
    std::u16string foreignSection_;
    std::vector<std::u16string> knownSections_;
    // Every section header of the loaded bytes, in file order: reading another section's
    // lines starts at its headers instead of going through the whole list.
    struct SectionHead {
        std::u16string folded;
        uint64_t offset = 0;
    };
    std::vector<SectionHead> sectionHeads_;
    uint64_t insertAt_ = ListEdit::kAtEnd;

    // Loaded: the file's bytes and the index of the section's keyed lines, in
    // file order. Otherwise the list was created by this run and only appended
    // to.
    bool loaded_ = false;
    std::string bytes_;
    ListIndex index_;

    // Not loaded: the entries this run appended.
    ListAppends appends_;
    // Kept: one entry, and one removal in a restoring run, for every file.
    std::u16string entryText_;
    std::string blankBytes_;
    std::string oldBytes_;

    // The entries of one other section, counted once (list_sections.cpp).
    bool sectionCounted_ = false;
    std::u16string countedSection_; // folded
    size_t countedEntries_ = 0;
};

} // namespace fw
