// Where the run's section stands in the list, as its lines are read in file order: found
// or not, the file's last or not, where a new key goes, and which lines are foreign.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "namelist/section_scan.h"

namespace fw {
namespace {

// One line to feed to the scan; the header stays empty for entries and comments.
struct ScanLine {
    ProfileLineKind kind;
    std::u16string header; // the name as written, for a section header
};

constexpr uint64_t kLineBytes = 10; // each line: 8 bytes of text and a 2-byte line end

// Feeds the lines to a scan in file order, as a reader of the file would. The known names are set
// before the start, and both they and the section looked for are given in lower case, while
// headers come as written.
SectionScan Scan(const std::vector<ScanLine>& lines, const std::vector<std::u16string>& known) {
    SectionScan scan;
    scan.SetKnown(known);
    scan.Start(u"names");
    for (size_t i = 0; i < lines.size(); ++i) {
        // Gives offset, text length and length of the line end. Each line is treated as 10 bytes
        // whatever its name, so the third line is {20, 8, 2} and offsets can be checked by
        // counting lines.
        const ByteLine line{i * kLineBytes, kLineBytes - 2, 2};
        if (lines[i].kind == ProfileLineKind::Section)
            scan.Header(lines[i].header, line);
        else
            scan.Line(line, lines[i].kind);
    }
    return scan;
}

TEST(SectionScan, FindsTheSectionWhereNewKeysGoAndWhatIsForeign) {
    const ScanLine own{ProfileLineKind::Section, u"Names"};
    const ScanLine entry{ProfileLineKind::Entry, u""};
    const ScanLine comment{ProfileLineKind::Comment, u""};
    const auto header = [](const char16_t* name) {
        return ScanLine{ProfileLineKind::Section, name};
    };
    struct Case {
        const char* name;
        std::vector<ScanLine> lines;
        bool found;
        bool last;
        // Counts the lines before the insertion point: 3 stands for byte offset 30, the end of the
        // third line.
        uint64_t insertAt; // in lines
        // Headers are not counted themselves. Entries in unknown sections, entries before any
        // header and comments in the section looked for are; lines of a known section are not.
        size_t foreign;
        // Stays empty when the foreign lines stand before any header or inside the section itself.
        std::u16string foreignSection;
    } cases[] = {
        {"the section alone", {own, entry, entry}, true, true, 3, 0, u""},
        {"no section", {header(u"Other"), entry}, false, false, ListEdit::kAtEnd, 1, u"Other"},
        {"a line before any section", {entry, own}, true, true, 2, 1, u""},
        {"another section after it",
         {own, entry, header(u"Other"), entry},
         true,
         false,
         2,
         1,
         u"Other"},
        {"the first other section is named",
         {header(u"A"), entry, own, header(u"B"), entry},
         true,
         false,
         3,
         2,
         u"A"},
        {"a known section after it", {own, entry, header(u"Known"), entry}, true, false, 2, 0, u""},
        {"a comment in the section goes before new keys",
         {own, entry, comment},
         true,
         true,
         3,
         1,
         u""},
        {"a second header of the section is another's",
         {own, entry, header(u"NAMES"), entry},
         true,
         false,
         2,
         1,
         u"NAMES"},
    };
    for (const Case& c : cases) {
        const SectionScan scan = Scan(c.lines, {u"known"});
        EXPECT_EQ(scan.Found(), c.found) << c.name;
        EXPECT_EQ(scan.IsLast(), c.last) << c.name;
        // kAtEnd is a marker and not a count of lines, so it is compared as it is and not scaled
        // to bytes.
        EXPECT_EQ(scan.InsertAt(),
                  c.insertAt == ListEdit::kAtEnd ? c.insertAt : c.insertAt * kLineBytes)
            << c.name;
        EXPECT_EQ(scan.ForeignLines(), c.foreign) << c.name;
        EXPECT_EQ(scan.ForeignSection(), c.foreignSection) << c.name;
    }
}

// Each header is noted with its lower-case name and byte offset, the entry between them is not.
// Starting again clears the noted headers and the found state but keeps the known names.
TEST(SectionScan, NotesEveryHeaderAndKeepsTheKnownSectionsWhenStartedAgain) {
    SectionScan scan = Scan({{ProfileLineKind::Section, u"Names"},
                             {ProfileLineKind::Entry, u""},
                             {ProfileLineKind::Section, u"Known"},
                             {ProfileLineKind::Section, u"NAMES"}},
                            {u"known"});
    ASSERT_EQ(scan.Heads().size(), 3u);
    EXPECT_EQ(scan.Heads()[1].folded, u"known");
    // The header "Known" is the third line, so it begins at byte 20.
    EXPECT_EQ(scan.Heads()[1].offset, 2 * kLineBytes);
    EXPECT_EQ(scan.Heads()[2].folded, u"names");
    scan.Start(u"names");
    EXPECT_TRUE(scan.Heads().empty());
    EXPECT_FALSE(scan.Found());
    ASSERT_EQ(scan.Known().size(), 1u);
    // Were the known names lost in the restart, the entry under this header would count as one
    // foreign line.
    scan.Header(u"Known", ByteLine{0, 8, 2});
    scan.Line(ByteLine{10, 8, 2}, ProfileLineKind::Entry);
    EXPECT_EQ(scan.ForeignLines(), 0u);
}

} // namespace
} // namespace fw
