// Profile (INI) text held in memory: its lines, sections and entries, read by
// the rules of the platform's private-profile functions, and the form in which
// an entry is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace fw {

// Longest value a read yields: a buffer of 260 code units less its terminator.
constexpr size_t kMaxProfileValueLength = 259;

constexpr size_t kNoProfileLine = static_cast<size_t>(-1);

// White space that profile readers drop around section names, keys and values:
// 0x09-0x0D, 0x20, and 0x1A (the old end-of-file mark), as the platform's
// functions trim them.
bool IsProfileSpace(char16_t c);

// Unicode spaces that the platform's readers keep but another reader might
// trim; a value that begins or ends with one is written in quotes as well, to
// be safe with every reader.
bool IsUnicodeSpace(char16_t c);

std::u16string TrimProfileSpace(const std::u16string& text);

// The form under which section names and keys are compared: trimmed, letters
// A-Z folded.
std::u16string FoldProfileName(const std::u16string& name);

enum class ProfileLineEnd : uint8_t { CrLf, Lf, Cr, None };

enum class ProfileLineKind : uint8_t {
    Blank,   // white space only; every reader skips it
    Section, // "[name]", the name running to the last ']'
    Entry,   // key=value, or a bare key without '=' (so is a '[' line without ']')
    Comment, // begins with ';': never listed as an entry, though a key lookup
             // finds it
};

struct ProfileLine {
    std::u16string text; // without its line end
    ProfileLineEnd end = ProfileLineEnd::CrLf;
    ProfileLineKind kind = ProfileLineKind::Blank;
    size_t section = 0;      // the section the line belongs to (a header: its own)
    uint64_t byteOffset = 0; // where the line starts in its file
    uint64_t byteLength = 0; // its bytes in the file, line end included
};

// Lines of one key in one section, in file order; lookups see the first.
struct ProfileKeyLines {
    size_t first = kNoProfileLine;
    std::vector<size_t> later;
};

struct ProfileSection {
    std::u16string name;
    size_t headerLine = kNoProfileLine;      // none for the lines before the first header
    size_t lastContentLine = kNoProfileLine; // last non-blank line that belongs to it
    size_t entryCount = 0;
    std::unordered_map<std::u16string, ProfileKeyLines> keys; // by folded key
};

// sections[0] holds the lines before the first header, under the name "".
struct ProfileDocument {
    std::vector<ProfileLine> lines;
    std::vector<ProfileSection> sections;
    std::unordered_map<std::u16string, size_t> firstSectionNamed; // by folded name
    size_t blankLines = 0;
};

ProfileDocument EmptyProfileDocument();

// The kind of a line (without its line end); for a section header also its
// name, trimmed.
ProfileLineKind ClassifyProfileLine(const std::u16string& text, std::u16string* sectionName);

// Splits text at CR LF, LF and lone CR and classifies every line.
ProfileDocument ParseProfileText(const std::u16string& text);

// Adds one line at the end, as the parser would have read it there.
void AppendProfileLine(ProfileDocument& document, std::u16string text, ProfileLineEnd end);

// True when the document is empty or its last line has a line end.
bool EndsWithLineEnd(const ProfileDocument& document);

// The first section of that name, or null.
const ProfileSection* FindProfileSection(const ProfileDocument& document,
                                         const std::u16string& name);

// The line that holds the key in the section, or kNoProfileLine.
size_t FindProfileKey(const ProfileSection& section, const std::u16string& key);

// The key of an entry or comment line: the trimmed text before the first '='
// (all of it when there is none).
std::u16string KeyOfProfileLine(const std::u16string& text);

// The value a lookup yields for the line: the text after the first '=',
// trimmed, without one pair of matching quotes around it, cut to 259 code
// units; empty without '='.
std::u16string ValueOfProfileLine(const std::u16string& text);
// The same into a string the caller keeps.
void ValueOfProfileLine(const std::u16string& text, std::u16string& value);

// The value of key in section, or "" when the file, section or key is missing.
std::u16string GetProfileString(const ProfileDocument& document, const std::u16string& section,
                                const std::u16string& key);

// Calls visit for every key of the section in file order, with the value a
// lookup of that key yields; a key written twice is visited once, where lookups
// find it.
void VisitProfileEntries(
    const ProfileDocument& document, const std::u16string& section,
    const std::function<void(const std::u16string& key, const std::u16string& value)>& visit);

// "key=value", the value in double quotes when it begins or ends with white
// space or a quote, so that every reader gets it back exactly. False for what
// no line can hold: a key that is empty, padded, holds '=' or begins with '['
// or ';', and line ends or NUL anywhere.
bool FormatProfileEntry(const std::u16string& key, const std::u16string& value,
                        std::u16string& line);

// Turns the line into blanks of the given length, keeping its line end; lookups
// no longer see its key.
void BlankProfileLine(ProfileDocument& document, size_t line, size_t blankLength);

// Changes the text of an entry line whose key stays the same.
void SetProfileEntryText(ProfileDocument& document, size_t line, const std::u16string& text);

// One change made while the whole text is written anew.
struct ProfileEdit {
    size_t line = kNoProfileLine; // the line replaced, or the one inserted
                                  // before; none: end
    bool replace = false;
    std::u16string text; // complete lines, each with its line end
};

// The document's text without blank lines, with the edit applied. A last line
// that has no line end gets CR LF when text follows it.
std::u16string ComposeProfileText(const ProfileDocument& document, const ProfileEdit& edit);

// Where a new key of the section goes: the line it is inserted before, behind
// the last line of the section that is not blank.
size_t InsertionPointOf(const ProfileSection& section);

std::u16string LineEndText(ProfileLineEnd end);

} // namespace fw
