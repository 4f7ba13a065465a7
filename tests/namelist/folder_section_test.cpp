// Folder records: their line form, and their section in a real name list beside
// the program's own.
#include <gtest/gtest.h>

#include "core/run_state.h"
#include "fs/program_location.h"
#include "namelist/folder_section.h"
#include "namelist/name_list.h"
#include "namelist/profile_encoding.h"
#include "tests/support/entry_calls.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

using fwtest::Printable;
using fwtest::Utf16LeFile;
using fwtest::Utf16LeLines;

// The mode is passed in octal, as the line shows it. Left at false, created gives a line with the
// word "removed".
FolderRecord Posix(uint32_t number, uint32_t mode, uint32_t owner, uint32_t group,
                   const std::u16string& path, bool created = false) {
    FolderRecord record;
    record.number = number;
    record.created = created;
    record.form.kind = FolderForm::Kind::Posix;
    record.form.mode = mode;
    record.form.owner = owner;
    record.form.group = group;
    record.path = path;
    return record;
}

FolderRecord Windows(uint32_t number, uint32_t attributes, const std::u16string& path) {
    FolderRecord record;
    record.number = number;
    record.form.kind = FolderForm::Kind::Windows;
    record.form.attributes = attributes;
    record.path = path;
    return record;
}

// Identities are compared only where both records are bound, since the made fields mean nothing
// without that flag. A record read back thus has to restore the flag as well as the values.
bool SameRecord(const FolderRecord& a, const FolderRecord& b) {
    return a.number == b.number && a.created == b.created && a.form == b.form && a.path == b.path &&
           a.bound == b.bound &&
           (!a.bound || (a.made.volume == b.made.volume && a.made.index == b.made.index &&
                         a.made.indexHigh == b.made.indexHigh));
}

// Works on its own copy and sets created too, because FormatFolderRecord refuses an identity on a
// folder that was not created. The numbers come in the order of the line: 0x803, 0, 0x1a2b become
// made:803:0:1a2b.
FolderRecord Bound(FolderRecord record, uint64_t volume, uint64_t high, uint64_t low) {
    record.created = record.bound = true;
    record.made.volume = volume;
    record.made.indexHigh = high;
    record.made.index = low;
    return record;
}

// The mode takes four octal digits, so 0 is written as 0000. Windows bits give letters in the
// fixed order R (0x1), H (0x2), S (0x4), I (0x2000), or a dash if none of them is set; 0x10 | 0x20
// | 0x2 keeps just H. A path that begins or ends with a space, or is in quotes already, gets one
// more pair of quotes round it. Identities are in lower-case hex without padding.
TEST(FolderRecordLine, IsWrittenAsDocumented) {
    const struct {
        FolderRecord record;
        std::u16string line;
    } cases[] = {
        {Posix(1, 0700, 1000, 1000, u"private"), u"1 removed posix 0700 1000 1000=private"},
        {Posix(2, 02775, 0, 100, u"shared\\\u00d1and\u00fa", true),
         u"2 created posix 2775 0 100=shared\\\u00d1and\u00fa"},
        {Posix(3, 07777, 4294967295u, 0, u"a"), u"3 removed posix 7777 4294967295 0=a"},
        {Posix(4, 0, 0, 0, u"a"), u"4 removed posix 0000 0 0=a"},
        {Windows(5, 0, u"plain"), u"5 removed windows -=plain"},
        {Windows(6, 0x1 | 0x2 | 0x4 | 0x2000, u"all"), u"6 removed windows RHSI=all"},
        {Windows(7, 0x2 | 0x2000, u"x"), u"7 removed windows HI=x"},
        // Bits a folder form does not keep are not written.
        {Windows(8, 0x10 | 0x20 | 0x2, u"x"), u"8 removed windows H=x"},
        // Quoted as a file entry's path is.
        {Posix(9, 0755, 0, 0, u" lead"), u"9 removed posix 0755 0 0=\" lead\""},
        {Posix(10, 0755, 0, 0, u"trail "), u"10 removed posix 0755 0 0=\"trail \""},
        {Posix(11, 0755, 0, 0, u"\"q\""), u"11 removed posix 0755 0 0=\"\"q\"\""},
        // The folder a restoring run made, by its identity.
        {Bound(Posix(12, 0700, 0, 0, u"a"), 0x803, 0, 0x1a2b),
         u"12 created posix 0700 0 0 made:803:0:1a2b=a"},
        {Bound(Windows(13, 0x2, u"a"), UINT64_MAX, 0x1, 0),
         u"13 created windows H "
         u"made:ffffffffffffffff:1:0=a"},
    };
    for (const auto& c : cases) {
        std::u16string line;
        ASSERT_TRUE(FormatFolderRecord(c.record, line)) << Printable(c.line);
        EXPECT_EQ(line, c.line);
    }
}

// Equals signs, brackets and semicolons need no escape in a path: the fields before it hold no
// equals sign, so the first one on the line ends them and the rest is path. Lone surrogates have
// to come back unit for unit, and 259 units is the longest path accepted.
TEST(FolderRecordLine, EveryNameReadsBackExactly) {
    const std::u16string paths[] = {
        u"plain",
        u"\u00e9\\\u00d1and\u00fa",
        u" leading space",
        u"trailing space ",
        u"\"quoted\"",
        u"'single'",
        u";semi=eq[br]",
        u"[bracket]",
        u"a=b",
        u"\U0001F600\\\U00020000",
        std::u16string(u"lone \xD800 high"),
        std::u16string(u"lone \xDC80 low"),
        u"\t tab",
        std::u16string(259, u'x'),
    };
    uint32_t number = 1;
    for (const std::u16string& path : paths) {
        // Each path goes through three shapes of line: a POSIX form, Windows letters (0x6 gives
        // HS), and a form with an identity as one more field before the path.
        for (const FolderRecord& record :
             {Posix(number, 01750, 65534, 100, path), Windows(number, 0x6, path),
              Bound(Posix(number, 0755, 1, 2, path), 1, 2, 3)}) {
            std::u16string line;
            ASSERT_TRUE(FormatFolderRecord(record, line)) << Printable(path);
            FolderRecord read;
            ASSERT_TRUE(ParseFolderRecord(line, read)) << Printable(line);
            EXPECT_TRUE(SameRecord(read, record))
                << Printable(line) << " read as " << Printable(read.path);
        }
        ++number;
    }
}

// A line end inside the path would split the record in two, and a record with number 0 or an empty
// path would be refused on reading. The path of 260 units is one longer than the longest that
// passes above.
TEST(FolderRecordLine, WhatNoLineCanHoldIsRefused) {
    std::u16string line;
    EXPECT_FALSE(FormatFolderRecord(Posix(1, 0755, 0, 0, u""), line));
    EXPECT_FALSE(FormatFolderRecord(Posix(1, 0755, 0, 0, std::u16string(260, u'x')), line));
    EXPECT_FALSE(FormatFolderRecord(Posix(0, 0755, 0, 0, u"a"), line));
    EXPECT_FALSE(FormatFolderRecord(Posix(1, 0755, 0, 0, u"a\r\nb"), line));
    // The length 3 keeps the zero inside the string; without it the literal would end after the
    // first letter and make a good record.
    EXPECT_FALSE(FormatFolderRecord(Posix(1, 0755, 0, 0, std::u16string(u"a\0b", 3)), line));
    FolderRecord removedButBound = Bound(Posix(1, 0755, 0, 0, u"a"), 1, 0, 2);
    removedButBound.created = false;
    EXPECT_FALSE(FormatFolderRecord(removedButBound, line));
}

// The reader is strict about spelling: 755 for 0755, or an identity in capital hex, is refused and
// not corrected, so a line has to look as the writer would have written it. An identity is unknown
// if both parts of its index are zero; one zero part is fine, as in the made:803:0:1a2b written
// above.
TEST(FolderRecordLine, LinesThatAreNoRecordAreRefused) {
    const std::u16string lines[] = {
        u"1 removed posix 0755 0 0",                              // no '='
        u"1 removed posix 0755 0 0=",                             // no path
        u"0 removed posix 0755 0 0=a",                            // number 0
        u"01 removed posix 0755 0 0=a",                           // a leading zero
        u"x removed posix 0755 0 0=a",                            // no number
        u"1 moved posix 0755 0 0=a",                              // unknown state
        u"1 Removed posix 0755 0 0=a",                            // the state's letter case
        u"1 removed posix 755 0 0=a",                             // three digits of mode
        u"1 removed posix 07550 0 0=a",                           // five
        u"1 removed posix 0758 0 0=a",                            // not octal
        u"1 removed posix 0755 0=a",                              // no group
        u"1 removed posix 0755 0 0 0=a",                          // one field too many
        u"1 removed posix 0755 -1 0=a",                           // a sign
        u"1 removed posix 0755 4294967296 0=a",                   // beyond 32 bits
        u"1 removed posix 0755  0 0=a",                           // two spaces
        u"1 removed windows HR=a",                                // letters out of order
        u"1 removed windows RR=a",                                // a letter twice
        u"1 removed windows A=a",                                 // an unknown letter
        u"1 removed windows =a",                                  // no letters
        u"1 removed windows R H=a",                               // two fields
        u"1 removed dos R=a",                                     // unknown platform
        u"1 removed posix 0755 0 0 made:1:0:2=a",                 // an identity, not created
        u"1 created posix 0755 0 0 made:1:0:0=a",                 // an unknown identity
        u"1 created posix 0755 0 0 made:1:0=a",                   // two parts of it
        u"1 created posix 0755 0 0 made:1:0:2A=a",                // capital hex
        u"1 created posix 0755 0 0 made:1:0:10000000000000000=a", // beyond 64 bits
        u"1 created windows H made:1:0:g=a",                      // not hex
        u"1 created windows H made:1:0:1 x=a",                    // a field after it
        u"1=a\\\u00e9.txt",                                       // a file entry
        std::u16string(u"1 removed posix 0755 0 0=a\0b", 28),     // U+0000, which no record holds
    };
    for (const std::u16string& line : lines) {
        FolderRecord record;
        EXPECT_FALSE(ParseFolderRecord(line, record)) << Printable(line);
    }
}

// The folder section in a real name list, beside the program's own.
class FolderSection : public fwtest::ScratchTest {
protected:
    // The run state is one object shared by the tests of this process, so it is put back to its
    // defaults before and after each test of this class.
    void SetUp() override { fw::Run() = fw::RunState(); }
    void TearDown() override {
        nameList.Close();
        fw::Run() = fw::RunState();
    }
    // Order matters: members are built as declared, so the held folder exists before the list that
    // is built from it, and the scratch folder of the base class before both.
    fw::HeldFolder root = fwtest::HeldFolderAt(scratch.Path());
    fw::NameList nameList{root};
    std::string ListBytes() { return scratch.ReadBytes(u"~FileList~.txt"); }
    static std::u16string Header() { return u"[" + GetProgramBaseName() + u"]"; }
    static std::u16string FolderHeader() { return u"[" + GetProgramBaseName() + u" folders]"; }

    // The lines as parking appends them.
    static std::string RecordBytes(const std::vector<FolderRecord>& records) {
        // The records go in as one block of bytes, each with its line end. The block carries no
        // byte order mark, since it lands in the middle of a file, and it fits just a list that is
        // UTF-16LE too.
        std::u16string text;
        for (const FolderRecord& record : records) {
            std::u16string line;
            EXPECT_TRUE(FormatFolderRecord(record, line));
            text += line + u"\r\n";
        }
        std::string bytes;
        EncodeProfileText(ProfileEncoding::Utf16Le, text, bytes);
        return bytes;
    }
};

TEST_F(FolderSection, FollowsTheProgramsSectionWhichKeepsEveryByte) {
    ASSERT_TRUE(nameList.Create());
    ASSERT_TRUE(nameList.Add(1, u"a\\\u00e9.txt"));
    ASSERT_TRUE(nameList.Add(2, u"\" quoted \""));
    // The snapshot below is taken from the disk, so both entries have to be written by then.
    ASSERT_TRUE(nameList.Flush());
    const std::string before = ListBytes();
    ASSERT_TRUE(AppendFolderRecords(
        nameList, RecordBytes({Posix(1, 0700, 0, 0, u"a"), Windows(2, 0x2, u" b\\\u00e9 ")}), 2));
    const std::string after = ListBytes();
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(0, before.size()), before);
    // The two bytes of the mark at the head of the file are put before the added part, which lets
    // it be read as a file of its own. Its first line is the section header, which
    // AppendFolderRecords wrote itself, as the bytes handed in held records alone.
    EXPECT_EQ(Utf16LeLines(after.substr(0, 2) + after.substr(before.size())),
              (std::vector<std::u16string>{FolderHeader(), u"1 removed posix 0700 0 0=a",
                                           u"2 removed windows H=\" b\\\u00e9 \""}));
    // The program's section reads as it did.
    EXPECT_EQ(nameList.Get(u"2"), u"\" quoted \"");
    EXPECT_EQ(nameList.Count(), 2u);
    EXPECT_EQ(CountFolderRecords(nameList), 2u);
}

// A line without its line end may be a fragment of a longer one, so it is not read as an entry.
// New records go before it: placed after it, the first would run on from its text, and a line end
// added there would turn the fragment into an entry.
TEST_F(FolderSection, ALastLineWithoutLineEndIsNoEntryOrRecordAndStaysCutAndLast) {
    const std::string bytes = Utf16LeFile({Header(), u"1=a\\\u00e9.txt"});
    // Takes off CR and LF, two units of two bytes each.
    const std::string cut = bytes.substr(0, bytes.size() - 4);
    ASSERT_TRUE(scratch.AddFile(u"~FileList~.txt", cut));
    ASSERT_TRUE(AppendFolderRecords(nameList, RecordBytes({Posix(1, 0700, 0, 0, u"a")}), 1));
    nameList.Close();
    EXPECT_EQ(nameList.Get(u"1"), u"");
    const std::string after = scratch.ReadBytes(u"~FileList~.txt");
    // The cut line is nine units long, so 18 bytes.
    const std::string cutLine = cut.substr(cut.size() - 2 * 9);
    ASSERT_GE(after.size(), cutLine.size());
    EXPECT_EQ(after.substr(after.size() - cutLine.size()), cutLine);
    std::vector<ListedFolderRecord> records;
    ASSERT_TRUE(ReadFolderRecords(nameList, records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(SameRecord(records[0].record, Posix(1, 0700, 0, 0, u"a")));

    // A record cut short is no record either.
    const std::string whole = Utf16LeFile(
        {Header(), u"[" + FolderSectionName() + u"]", u"1 removed posix 0700 0 0=a"});
    ASSERT_TRUE(scratch.AddFile(u"~FileList~.txt", whole.substr(0, whole.size() - 4)));
    nameList.Close();
    ASSERT_TRUE(ReadFolderRecords(nameList, records));
    EXPECT_TRUE(records.empty());
    // The fragment still counts as content: no record is listed, yet the list is not empty, unlike
    // one with headers alone.
    EXPECT_FALSE(nameList.IsEmpty());
}

TEST_F(FolderSection, RecordsAreMarkedAndRemovedInPlaceAndKeepTheListUntilTheLastGoes) {
    ASSERT_TRUE(nameList.Create());
    ASSERT_TRUE(AppendFolderRecords(
        nameList, RecordBytes({Posix(1, 0700, 0, 0, u"a\\b"), Posix(2, 0755, 0, 0, u"a")}), 2));
    nameList.Close(); // read from the disk, as a restoring run does
    std::vector<ListedFolderRecord> records;
    ASSERT_TRUE(ReadFolderRecords(nameList, records));
    ASSERT_EQ(records.size(), 2u);
    ASSERT_TRUE(records[0].readable && records[1].readable);
    EXPECT_TRUE(SameRecord(records[0].record, Posix(1, 0700, 0, 0, u"a\\b")));
    EXPECT_TRUE(nameList.IsEmpty() == false);

    const size_t size = ListBytes().size();
    // The words "removed" and "created" both have seven letters, so the one can be written over
    // the other without moving a later line or changing the size.
    ASSERT_TRUE(MarkFolderRecordCreated(nameList, records[1]));
    EXPECT_EQ(ListBytes().size(), size);
    nameList.Close();
    ASSERT_TRUE(ReadFolderRecords(nameList, records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].record.created);
    EXPECT_TRUE(records[1].record.created);
    EXPECT_TRUE(SameRecord(records[1].record, Posix(2, 0755, 0, 0, u"a", true)));

    ASSERT_TRUE(RemoveFolderRecord(nameList, records[0]));
    EXPECT_EQ(CountFolderRecords(nameList), 1u);
    EXPECT_FALSE(nameList.IsEmpty());
    // This position was read before the first record was taken out and still holds, because
    // removal blanks a line where it stands and does not shift the lines after it.
    ASSERT_TRUE(RemoveFolderRecord(nameList, records[1]));
    EXPECT_EQ(CountFolderRecords(nameList), 0u);
    EXPECT_TRUE(nameList.IsEmpty());
    // Compaction drops the blanked records and keeps the rest.
    ASSERT_TRUE(nameList.Compact());
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), FolderHeader()}));
}

TEST_F(FolderSection, ALineThatIsNoRecordIsListedUnreadableAndKeepsTheList) {
    ASSERT_TRUE(fwtest::ScratchTest::scratch.AddFile(
        u"~FileList~.txt",
        Utf16LeFile({Header(), FolderHeader(), u"1 removed posix 0755 0 0=a", u"something else=b",
                     u"; a comment", u"[other]", u"2 removed posix 0755 0 0=c", FolderHeader(),
                     u"3 removed posix 0700 0 0=d"})));
    std::vector<ListedFolderRecord> records;
    ASSERT_TRUE(ReadFolderRecords(nameList, records));
    // Comments and other sections are not records; a line of the section that reads
    // as none is kept for the run to report; the section's lines after another
    // section's are its own again.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0].readable);
    EXPECT_FALSE(records[1].readable);
    EXPECT_EQ(records[1].text, u"something else=b");
    EXPECT_TRUE(SameRecord(records[2].record, Posix(3, 0700, 0, 0, u"d")));
    // The unreadable line is counted too, so a list that held nothing else in this section would
    // not pass for one without records.
    EXPECT_EQ(CountFolderRecords(nameList), 3u);
    EXPECT_FALSE(nameList.IsEmpty());
    // Marking is refused for a line that did not read as a record, as it has no state word that
    // could be replaced.
    EXPECT_FALSE(MarkFolderRecordCreated(nameList, records[1]));
}

TEST_F(FolderSection, ASectionNameInAnyLetterCaseIsTheSame) {
    std::u16string upper = FolderHeader();
    // Letters from a to z are raised and the rest stays, so the header differs from the usual one
    // in case alone.
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    ASSERT_TRUE(fwtest::ScratchTest::scratch.AddFile(
        u"~FileList~.txt", Utf16LeFile({Header(), upper, u"1 removed windows S=a"})));
    std::vector<ListedFolderRecord> records;
    ASSERT_TRUE(ReadFolderRecords(nameList, records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(SameRecord(records[0].record, Windows(1, 0x4, u"a")));
}

// A list that is not there is no failure: the call returns true and leaves the vector empty.
TEST_F(FolderSection, AMissingListHasNoRecords) {
    std::vector<ListedFolderRecord> records;
    EXPECT_TRUE(ReadFolderRecords(nameList, records));
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(CountFolderRecords(nameList), 0u);
}

} // namespace
} // namespace fw
