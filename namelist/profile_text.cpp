/*
 * Parses profile text into lines grouped under sections, answers lookups by section and key, and
 * composes the text again with one edit applied. Parsing feeds each line to the append step, which
 * classifies it, files it under the current section and indexes its key; lookups then go from
 * folded section name to folded key to line number. Those numbers are positions in the document's
 * line list, so a removed line is blanked in place rather than erased, and blank lines vanish only
 * when the text is composed. Edits in memory must keep the key index, counts and line kinds in
 * step with the text.
 */
#include "namelist/profile_text.h"

#include <algorithm>

#include "core/ascii_case.h"

namespace fw {

namespace {

size_t FirstNonSpace(const std::u16string& text) {
    size_t i = 0;
    while (i < text.size() && IsProfileSpace(text[i])) ++i;
    return i;
}

// One past the last character that is not white space; 0 when there is none.
size_t EndOfNonSpace(const std::u16string& text) {
    size_t end = text.size();
    while (end > 0 && IsProfileSpace(text[end - 1])) --end;
    return end;
}

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

bool BreaksLine(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\0'; }

// A value that begins or ends with one of these is written in quotes.
bool NeedsQuotesAtEdge(char16_t c) { return IsProfileSpace(c) || IsUnicodeSpace(c) || IsQuote(c); }

// The last content line starts at the header, so a first key goes directly below it. For the
// unnamed section both are kNoProfileLine, which InsertionPointOf turns into 0.
ProfileSection NewSection(const std::u16string& name, size_t headerLine) {
    ProfileSection section;
    section.name = name;
    section.headerLine = headerLine;
    section.lastContentLine = headerLine;
    return section;
}

// The folded key of a line, made in one pass: a list of 100,000 lines is parsed
// often.
std::u16string FoldedKeyOfLine(const std::u16string& text) {
    // Without an equals sign find returns npos and the minimum makes the whole line the key.
    size_t end = std::min(text.find(u'='), text.size());
    return FoldProfileName(text.substr(0, end));
}

// Lines must come in rising order: first then stays the earliest occurrence, the one lookups
// return, and later stays sorted.
void IndexKey(ProfileSection& section, const std::u16string& text, size_t line) {
    ProfileKeyLines& lines = section.keys[FoldedKeyOfLine(text)];
    if (lines.first == kNoProfileLine)
        lines.first = line;
    else
        lines.later.push_back(line);
}

// The text must still be the one the line was indexed under. With first 4 and later 7, 9, removing
// 4 promotes 7 and leaves 9, so the next duplicate becomes visible to lookups.
void UnindexKey(ProfileSection& section, const std::u16string& text, size_t line) {
    auto found = section.keys.find(FoldedKeyOfLine(text));
    if (found == section.keys.end()) return;
    ProfileKeyLines& lines = found->second;
    if (lines.first == line) {
        if (lines.later.empty()) {
            // Erasing the entry leaves the reference to its lines dangling, hence the immediate
            // return.
            section.keys.erase(found);
            return;
        }
        lines.first = lines.later.front();
        lines.later.erase(lines.later.begin());
        return;
    }
    for (auto it = lines.later.begin(); it != lines.later.end(); ++it) {
        if (*it == line) {
            lines.later.erase(it);
            return;
        }
    }
}

} // namespace

// 0x1A counts as white space, so a line holding nothing else is Blank.
bool IsProfileSpace(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1A; }

// Trimming leaves these characters in place; here they only make FormatProfileEntry put quotes
// around a value.
bool IsUnicodeSpace(char16_t c) {
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u16string TrimProfileSpace(const std::u16string& text) {
    size_t begin = FirstNonSpace(text);
    size_t end = EndOfNonSpace(text);
    // For text that is all white space begin is the size and end is 0, so the test also covers
    // that case.
    return begin < end ? text.substr(begin, end - begin) : std::u16string();
}

// Names go through this both when indexed and when looked up; a change on one side alone would
// make entries unfindable.
std::u16string FoldProfileName(const std::u16string& name) {
    std::u16string folded = TrimProfileSpace(name);
    for (char16_t& c : folded) c = AsciiLower(c);
    return folded;
}

std::u16string LineEndText(ProfileLineEnd end) {
    switch (end) {
    case ProfileLineEnd::CrLf:
        return u"\r\n";
    case ProfileLineEnd::Lf:
        return u"\n";
    case ProfileLineEnd::Cr:
        return u"\r";
    case ProfileLineEnd::None:
        break;
    }
    return std::u16string();
}

// Section 0 takes the lines before the first header, so there is always a current section to
// append to. It also claims the empty name, so a later [] header does not take over lookups of it.
ProfileDocument EmptyProfileDocument() {
    ProfileDocument document;
    document.sections.push_back(NewSection(std::u16string(), kNoProfileLine));
    document.firstSectionNamed.emplace(std::u16string(), 0);
    return document;
}

// The name runs to the last closing bracket and what follows is ignored: "[a]b] x" names the
// section "a]b". An opening bracket with no closing one makes an Entry, as does a line without an
// equals sign. sectionName is written only for a Section.
ProfileLineKind ClassifyProfileLine(const std::u16string& text, std::u16string* sectionName) {
    const size_t begin = FirstNonSpace(text);
    const size_t stop = EndOfNonSpace(text);
    if (begin >= stop) return ProfileLineKind::Blank;
    const size_t close = text[begin] == u'[' ? text.rfind(u']', stop - 1) : std::u16string::npos;
    if (close != std::u16string::npos && close > begin) {
        if (sectionName != nullptr)
            *sectionName = TrimProfileSpace(text.substr(begin + 1, close - begin - 1));
        return ProfileLineKind::Section;
    }
    return text[begin] == u';' ? ProfileLineKind::Comment : ProfileLineKind::Entry;
}

// Lines can only be added at the end, since they join the last section and take the next line
// number.
void AppendProfileLine(ProfileDocument& document, std::u16string lineText, ProfileLineEnd end) {
    const size_t index = document.lines.size();
    ProfileLine line;
    line.text = std::move(lineText);
    line.end = end;
    line.section = document.sections.size() - 1;
    std::u16string name;
    line.kind = ClassifyProfileLine(line.text, &name);
    switch (line.kind) {
    case ProfileLineKind::Blank:
        ++document.blankLines;
        break;
    case ProfileLineKind::Section:
        line.section = document.sections.size();
        // emplace keeps an existing name, so of two sections with the same name only the first is
        // found by lookups; the second keeps its own lines and index.
        document.firstSectionNamed.emplace(FoldProfileName(name), line.section);
        document.sections.push_back(NewSection(name, index));
        break;
    case ProfileLineKind::Entry:
    case ProfileLineKind::Comment: {
        ProfileSection& section = document.sections[line.section];
        if (line.kind == ProfileLineKind::Entry) ++section.entryCount;
        section.lastContentLine = index;
        // Comments are indexed too, under a key that starts with the semicolon, but are not
        // counted as entries. BlankProfileLine undoes exactly these steps.
        IndexKey(section, line.text, index);
        break;
    }
    }
    // The move comes last because indexing still reads the line's text.
    document.lines.push_back(std::move(line));
}

ProfileDocument ParseProfileText(const std::u16string& text) {
    ProfileDocument document = EmptyProfileDocument();
    document.lines.reserve(std::count(text.begin(), text.end(), u'\n') + 1);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        ProfileLineEnd end = ProfileLineEnd::Lf;
        size_t next = i + 1;
        if (text[i] == u'\r') {
            end = ProfileLineEnd::Cr;
            if (next < text.size() && text[next] == u'\n') {
                end = ProfileLineEnd::CrLf;
                ++next;
            }
        }
        AppendProfileLine(document, text.substr(start, i - start), end);
        start = next;
        // The loop adds the one taken off here. In "a\r\nb" the break at 1 gives next = 3, i
        // becomes 2, and scanning resumes at 3.
        i = next - 1;
    }
    // Text that ends in a line end adds no empty line after it.
    if (start < text.size()) AppendProfileLine(document, text.substr(start), ProfileLineEnd::None);
    return document;
}

// An empty document counts as ended, since new text would start at the beginning of a line.
bool EndsWithLineEnd(const ProfileDocument& document) {
    return document.lines.empty() || document.lines.back().end != ProfileLineEnd::None;
}

// The pointer goes into document.sections, so appending a section header can invalidate it.
const ProfileSection* FindProfileSection(const ProfileDocument& document,
                                         const std::u16string& name) {
    auto found = document.firstSectionNamed.find(FoldProfileName(name));
    return found == document.firstSectionNamed.end() ? nullptr : &document.sections[found->second];
}

size_t FindProfileKey(const ProfileSection& section, const std::u16string& key) {
    auto found = section.keys.find(FoldProfileName(key));
    return found == section.keys.end() ? kNoProfileLine : found->second.first;
}

std::u16string KeyOfProfileLine(const std::u16string& text) {
    return TrimProfileSpace(text.substr(0, text.find(u'=')));
}

void ValueOfProfileLine(const std::u16string& text, std::u16string& value) {
    const size_t equals = text.find(u'=');
    if (equals == std::u16string::npos) {
        value.clear();
        return;
    }
    size_t begin = equals + 1;
    size_t end = text.size();
    while (begin < end && IsProfileSpace(text[begin])) ++begin;
    while (end > begin && IsProfileSpace(text[end - 1])) --end;
    // One matching pair of quotes comes off after trimming: "a b" in double quotes loses them,
    // while a lone quote or a mixed pair stays. The length limit applies to what is left.
    if (end - begin >= 2 && IsQuote(text[begin]) && text[end - 1] == text[begin]) {
        ++begin;
        --end;
    }
    value.assign(text, begin, std::min(end - begin, kMaxProfileValueLength));
}

std::u16string ValueOfProfileLine(const std::u16string& text) {
    std::u16string value;
    ValueOfProfileLine(text, value);
    return value;
}

std::u16string GetProfileString(const ProfileDocument& document, const std::u16string& section,
                                const std::u16string& key) {
    const ProfileSection* found = FindProfileSection(document, section);
    if (found == nullptr) return std::u16string();
    size_t line = FindProfileKey(*found, key);
    if (line == kNoProfileLine) return std::u16string();
    return ValueOfProfileLine(document.lines[line].text);
}

void VisitProfileEntries(
    const ProfileDocument& document, const std::u16string& section,
    const std::function<void(const std::u16string& key, const std::u16string& value)>& visit) {
    const ProfileSection* found = FindProfileSection(document, section);
    if (found == nullptr) return;
    // The section is identified by its position, because a second section of the same name must
    // not be visited as part of it.
    const size_t index = static_cast<size_t>(found - document.sections.data());
    const size_t first = found->headerLine == kNoProfileLine ? 0 : found->headerLine + 1;
    for (size_t i = first; i < document.lines.size(); ++i) {
        const ProfileLine& line = document.lines[i];
        // A section's lines stand together, so the first line of another section ends the walk.
        if (line.section != index) break;
        if (line.kind != ProfileLineKind::Entry) continue;
        const std::u16string key = KeyOfProfileLine(line.text);
        // A repeated key is visited once, at the line a lookup would return.
        if (FindProfileKey(*found, key) != i) continue;
        visit(key, ValueOfProfileLine(line.text));
    }
}

// Refuses what would not read back as this key and value, such as a key starting with a bracket or
// semicolon. All checks precede the first assignment, so line is untouched on false.
bool FormatProfileEntry(const std::u16string& key, const std::u16string& value,
                        std::u16string& line) {
    if (key.empty() || IsProfileSpace(key.front()) || IsProfileSpace(key.back())) return false;
    if (key.front() == u'[' || key.front() == u';') return false;
    for (char16_t c : key) {
        if (c == u'=' || BreaksLine(c)) return false;
    }
    for (char16_t c : value) {
        if (BreaksLine(c)) return false;
    }
    line = key;
    line += u'=';
    // The reader strips one pair of quotes, so a value already in quotes gets a second pair and
    // comes back with its own. An empty value needs none.
    if (!value.empty() && (NeedsQuotesAtEdge(value.front()) || NeedsQuotesAtEdge(value.back()))) {
        line += u'"';
        line += value;
        line += u'"';
    } else {
        line += value;
    }
    return true;
}

// blankLength counts code units and must fit the bytes on disk, which keep their length. The
// section's last content line is not moved back; it remains a valid place to insert after.
void BlankProfileLine(ProfileDocument& document, size_t line, size_t blankLength) {
    ProfileLine& target = document.lines[line];
    if (target.kind == ProfileLineKind::Blank || target.kind == ProfileLineKind::Section) return;
    ProfileSection& section = document.sections[target.section];
    // This must precede the change of text, from which the key is derived.
    UnindexKey(section, target.text, line);
    if (target.kind == ProfileLineKind::Entry) --section.entryCount;
    target.kind = ProfileLineKind::Blank;
    target.text.assign(blankLength, u' ');
    ++document.blankLines;
}

// The index is not updated, so the new text must have the same key; WriteProfileString builds it
// from the key already in the line.
void SetProfileEntryText(ProfileDocument& document, size_t line, const std::u16string& text) {
    document.lines[line].text = text;
}

size_t InsertionPointOf(const ProfileSection& section) {
    return section.lastContentLine == kNoProfileLine ? 0 : section.lastContentLine + 1;
}

// edit.line counts lines of the document, blanks included, not lines of the output. The edit goes
// before that line, or in its place when replace is set.
std::u16string ComposeProfileText(const ProfileDocument& document, const ProfileEdit& edit) {
    size_t length = edit.text.size() + 2;
    for (const ProfileLine& line : document.lines) length += line.text.size() + 2;
    std::u16string out;
    out.reserve(length);
    bool lastLineOpen = false; // the last line written has no line end
    auto insertEdit = [&]() {
        if (edit.text.empty()) return;
        // Without this, text inserted after a last line that has no line end would run on in that
        // line.
        if (lastLineOpen) out += u"\r\n";
        out += edit.text;
        lastLineOpen = false;
    };
    for (size_t i = 0; i < document.lines.size(); ++i) {
        // Tested before blanks are skipped, so an edit aimed at a blank line is still written.
        if (i == edit.line) {
            insertEdit();
            if (edit.replace) continue;
        }
        const ProfileLine& line = document.lines[i];
        if (line.kind == ProfileLineKind::Blank) continue;
        out += line.text;
        out += LineEndText(line.end);
        lastLineOpen = line.end == ProfileLineEnd::None;
    }
    // An insertion point one past the last line is never met in the loop, so it is handled here
    // like a plain append.
    if (edit.line == kNoProfileLine || edit.line >= document.lines.size()) insertEdit();
    return out;
}

} // namespace fw
