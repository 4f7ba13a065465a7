/*
 * Drives a name list through its public calls and compares the outcome in up to three places: the
 * exact bytes on the disk, the answers the list gives from memory, and what a fresh parse of those
 * bytes finds. Tests plant a file or build a list, change it and check both sides, since a list
 * that remembers what it read can go wrong on either. Injected faults stand in for failing reads,
 * writes, flushes and replacements. Entries appended to a list the run created may still be
 * waiting in memory, so reading the bytes first needs a flush, a close or another call that writes
 * them out.
 */
#include <gtest/gtest.h>

#include "core/decimal_text.h"
#include "core/run_state.h"
#include "fs/attributes.h"
#include "fs/fault_injection.h"
#include "fs/file_io.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"
#include "tests/namelist/profile_cases.h"
#include "tests/support/entry_calls.h"
#include "tests/support/file_bytes.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

using fwtest::Printable;
using fwtest::Utf16LeFile;

const char16_t kListName[] = u"~FileList~.txt";

// Drops CR and LF, four bytes in UTF-16, so the text must end with a line end. "1=a" with its line
// end goes from ten bytes to six.
std::string WithoutLastLineEnd(const std::string& utf16LeBytes) {
    return utf16LeBytes.substr(0, utf16LeBytes.size() - 4);
}

// Each test works on a name list in a scratch folder of its own, which is the
// root folder.
class NameListFile : public fwtest::ScratchTest {
protected:
    void SetUp() override { fw::Run() = fw::RunState(); }
    fw::HeldFolder root = fwtest::HeldFolderAt(scratch.Path());
    fw::NameList nameList{root};
    void TearDown() override {
        nameList.Close();
        fw::Run() = fw::RunState();
    }

    static std::u16string Header() { return u"[" + GetProgramBaseName() + u"]"; }
    std::string ListBytes() { return scratch.ReadBytes(kListName); }
    std::u16string ListPath() { return scratch.PathOf(kListName); }

    // Another program writes the list: our code must notice on its next call.
    void WriteListElsewhere(const std::string& bytes) {
        // The bytes are written beside the list and then take its place, so the list becomes
        // another file under the same name, not the old one with new content.
        ASSERT_TRUE(fwtest::WriteNewFile(ListPath() + u".other", bytes));
        ASSERT_TRUE(fwtest::ReplaceFileAt(ListPath() + u".other", ListPath()));
    }

    // What a reader that has never seen the list finds in it now.
    std::u16string ReadFromDisk(const std::u16string& key) { return ReadFrom(ListBytes(), key); }

    // Uses the parser directly, past any NameList and what it remembers. A key not found gives an
    // empty string, so an absent entry and one with no value look alike.
    static std::u16string ReadFrom(const std::string& bytes, const std::u16string& key) {
        ProfileDocument document = ParseProfileText(DecodeProfileBytes(bytes).text);
        return GetProfileString(document, GetProgramBaseName(), key);
    }

    FileStamp Stamp() {
        FileStamp stamp;
        // Only EXPECT works here: ASSERT returns without a value, which a function returning a
        // stamp cannot do.
        EXPECT_TRUE(fwtest::FileStampAt(ListPath(), stamp));
        return stamp;
    }
};

TEST_F(NameListFile, FreshListIsExactlyTheMarkAndTheHeaderLine) {
    nameList.Create();
    // The length is given because the text holds zero bytes, which would otherwise end it early: 2
    // for the mark, and 2 for each of the 16 header characters and the two of the line end, 2 + 36
    // = 38.
    const std::string expected("\xFF\xFE[\0f\0e\0r\0n\0w\0i\0c\0k\0_\0t\0e\0s\0t\0s\0]\0\r\0\n\0",
                               38);
    EXPECT_EQ(ListBytes(), expected) << "the section is the test program's base name";
    EXPECT_TRUE(nameList.IsEmpty());
}

TEST_F(NameListFile, CreatingReplacesAnOldReadOnlyList) {
    ASSERT_TRUE(scratch.AddFile(kListName, Utf16LeFile({Header(), u"1=old"})));
    ASSERT_TRUE(fwtest::SetAttributesAt(ListPath(), kAttrReadOnly));
    // Looked up first so that the old entry is in memory; Create has to drop it there as well as
    // on the disk.
    EXPECT_EQ(nameList.Get(u"1"), u"old");
    nameList.Create();
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header()}));
    EXPECT_EQ(nameList.Get(u"1"), u"");
}

TEST_F(NameListFile, EntriesAreAddedAsLinesOfTheProgramsSection) {
    nameList.Create();
    EXPECT_TRUE(nameList.Add(1, u"docs\\R\u00E9sum\u00E9.txt"));
    EXPECT_TRUE(nameList.Add(2, u"\u00D1and\u00FA\\notes.txt"));
    ASSERT_TRUE(nameList.Flush()); // appended entries reach the file with the flush
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=docs\\R\u00E9sum\u00E9.txt",
                                        u"2=\u00D1and\u00FA\\notes.txt"}));
    EXPECT_EQ(nameList.Get(u"1"), u"docs\\R\u00E9sum\u00E9.txt");
    EXPECT_EQ(nameList.Get(u"2"), u"\u00D1and\u00FA\\notes.txt");
    EXPECT_EQ(nameList.Get(u"3"), u"");
    EXPECT_FALSE(nameList.IsEmpty());
}

TEST_F(NameListFile, OddPathsRoundTripThroughTheFile) {
    nameList.Create();
    const auto& values = fwtest::OddProfileValues();
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(nameList.Add(static_cast<int32_t>(i + 1), values[i])) << Printable(values[i]);
    for (size_t i = 0; i < values.size(); ++i) {
        const std::u16string key = DecimalText(i + 1);
        // The lookup comes first because it also writes out the entries still waiting; the read
        // from the disk after it would miss them otherwise.
        EXPECT_EQ(nameList.Get(key), values[i]) << Printable(values[i]);
        EXPECT_EQ(ReadFromDisk(key), values[i]) << Printable(values[i]);
    }
}

TEST_F(NameListFile, SectionOfAnotherProgramGivesNoEntryAndKeepsTheListFromBeingEmpty) {
    const std::string bytes = Utf16LeFile({u"[OtherTool]", u"1=a.txt", u"2=b.txt"});
    ASSERT_TRUE(scratch.AddFile(kListName, bytes));
    EXPECT_EQ(nameList.Get(u"1"), u"");
    EXPECT_EQ(nameList.Get(u"2"), u"");
    EXPECT_FALSE(nameList.IsEmpty());
    const ForeignListContent foreign = nameList.FindForeignContent();
    EXPECT_EQ(foreign.lines, 2u);
    EXPECT_EQ(foreign.otherSection, u"OtherTool");
    EXPECT_FALSE(foreign.sectionFound);
    // A key this section does not have counts as removed, and the other program's line with the
    // same key stays.
    EXPECT_TRUE(nameList.Remove(u"1"));
    EXPECT_EQ(ListBytes(), bytes);
}

TEST_F(NameListFile, WhatTheRunCannotReadAsItsOwnKeepsTheListFromBeingEmpty) {
    struct Case {
        const char* what;
        std::string bytes;
        // Whole lines the run cannot use as entries: a comment, a stray line, or an entry of
        // another section. Section lines and blank ones do not count.
        size_t foreignLines;
        // True when the last bytes do not make up a whole code unit, such as one odd byte in
        // UTF-16.
        bool undecodable;
        bool cut = false; // the last line has no line end
    };
    const std::u16string header = Header();
    // The same garbage counts as a foreign line with its line end and as a cut last line without
    // it, not as both. The cut header is the mark plus bytes 2 to 9 of a full list, the first four
    // characters of the header.
    const Case cases[] = {
        {"only blank lines and the header", Utf16LeFile({header, u"", u"   "}), 0, false},
        {"a line before any section", Utf16LeFile({u"stray", header}), 1, false},
        {"a comment in the section", Utf16LeFile({header, u";note"}), 1, false},
        {"another section after it", Utf16LeFile({header, u"[Else]", u"1=x"}), 1, false},
        {"an empty other section", Utf16LeFile({header, u"[Else]"}), 0, false},
        {"half a code unit at the end", Utf16LeFile({header}) + "x", 0, true},
        {"bytes without a mark that read as no list", std::string("\x01\x9c\xff garbage\r\n"), 1,
         false},
        {"the same without a line end", std::string("\x01\x9c\xff garbage"), 0, false, true},
        {"an entry cut short", WithoutLastLineEnd(Utf16LeFile({header, u"1=a\\\u00e9"})), 0, false,
         true},
        {"a header cut short", Utf16LeFile({}) + Utf16LeFile({header}).substr(2, 8), 0, false,
         true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(scratch.AddFile(kListName, c.bytes)) << c.what;
        // Without this the list would go on answering from the previous round's file.
        nameList.Close();
        const ForeignListContent foreign = nameList.FindForeignContent();
        EXPECT_EQ(foreign.lines, c.foreignLines) << c.what;
        EXPECT_EQ(foreign.undecodableEnd, c.undecodable) << c.what;
        EXPECT_EQ(foreign.cutLastLine, c.cut) << c.what;
        EXPECT_EQ(nameList.Count(), 0u) << c.what;
        EXPECT_EQ(nameList.IsEmpty(), c.foreignLines == 0 && !c.undecodable && !c.cut) << c.what;
    }
    nameList.Close();
}

TEST_F(NameListFile, ARepeatedKeyIsKnown) {
    // A lookup returns the first of two lines with the same key, so it cannot show that a second
    // one exists.
    ASSERT_TRUE(scratch.AddFile(kListName, Utf16LeFile({Header(), u"1=a\\\u00e91.txt", u"2=x",
                                                        u"1=b\\\u00e92.txt"})));
    EXPECT_TRUE(nameList.KeyRepeated(u"1"));
    EXPECT_FALSE(nameList.KeyRepeated(u"2"));
    EXPECT_FALSE(nameList.KeyRepeated(u"3"));
    EXPECT_TRUE(nameList.Remove(u"1"));
    EXPECT_FALSE(nameList.KeyRepeated(u"1"));
}

TEST_F(NameListFile, SectionNameMatchesInAnyLetterCase) {
    std::u16string header = Header();
    for (char16_t& c : header)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    ASSERT_TRUE(scratch.AddFile(kListName, Utf16LeFile({header, u"1=a.txt"})));
    EXPECT_EQ(nameList.Get(u"1"), u"a.txt");
    EXPECT_FALSE(nameList.IsEmpty());
}

TEST_F(NameListFile, MissingListIsEmptyAndIsNotCreatedByReads) {
    EXPECT_TRUE(nameList.IsEmpty());
    EXPECT_EQ(nameList.Get(u"1"), u"");
    // Removing from a missing list and compacting it count as done, since there is nothing left to
    // do; neither may leave a file behind.
    EXPECT_TRUE(nameList.Remove(u"1"));
    EXPECT_TRUE(nameList.Compact());
    EXPECT_FALSE(scratch.Exists(kListName));
}

TEST_F(NameListFile, VisitingYieldsEveryEntryOfTheSectionOnceInFileOrder) {
    using Entries = std::vector<std::pair<std::u16string, std::u16string>>;
    auto visited = [this]() {
        Entries entries;
        nameList.Visit([&](const std::u16string& key, const std::u16string& value) {
            entries.emplace_back(key, value);
        });
        return entries;
    };
    EXPECT_EQ(visited(), Entries()) << "a missing list has no entries";

    const std::u16string longValue(300, u'x');
    ASSERT_TRUE(
        scratch.AddFile(kListName,
                        Utf16LeFile({u"[other]", u"9=elsewhere", Header(), u"7=\" quoted \"",
                                     u"; 8=comment", u" 3 = \u00E9\\b", u"2=" + longValue,
                                     u"7=later", u"bare", u"[other2]", u"4=elsewhere"})));
    // Quotes go but the blanks inside them stay, and blanks around a key and its equals sign are
    // dropped. The second line for 7 is passed over in favour of the first, a line with no equals
    // sign is a key with an empty value, and the comment and the other sections yield nothing.
    const Entries expected = {{u"7", u" quoted "},
                              {u"3", u"\u00E9\\b"},
                              {u"2", longValue.substr(0, kMaxProfileValueLength)},
                              {u"bare", u""}};
    EXPECT_EQ(visited(), expected);
    for (const auto& entry : expected) EXPECT_EQ(nameList.Get(entry.first), entry.second);

    ASSERT_TRUE(nameList.Remove(u"3"));
    ASSERT_TRUE(nameList.Add(5, u"added"));
    // The new entry comes after "bare", at the end of the program's section, although another
    // section follows in the file.
    const Entries afterChanges = {{u"7", u" quoted "},
                                  {u"2", longValue.substr(0, kMaxProfileValueLength)},
                                  {u"bare", u""},
                                  {u"5", u"added"}};
    EXPECT_EQ(visited(), afterChanges);
}

TEST_F(NameListFile, RemovalBlanksTheLineInPlace) {
    nameList.Create();
    ASSERT_TRUE(nameList.Add(1, u"a"));
    ASSERT_TRUE(nameList.Add(2, u"\u00E9\\b.txt"));
    ASSERT_TRUE(nameList.Add(3, u"c"));
    // Only the identity is compared later. The three entries may still be waiting, and the removal
    // writes them out, so the size can change.
    const FileStamp before = Stamp();
    EXPECT_TRUE(nameList.Remove(u"2"));
    // The nine characters of the removed line become nine spaces; the line end stays, so no other
    // line moves.
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=a", u"         ", u"3=c"}));
    EXPECT_TRUE(Stamp().identity.SameAs(before.identity));
    EXPECT_EQ(nameList.Get(u"2"), u"");
    EXPECT_EQ(ReadFromDisk(u"2"), u"");
    EXPECT_EQ(ReadFromDisk(u"3"), u"c");
    EXPECT_TRUE(nameList.Remove(u"2")) << "removing a missing key changes nothing";
    EXPECT_FALSE(nameList.IsEmpty());
    EXPECT_TRUE(nameList.Remove(u"1"));
    EXPECT_TRUE(nameList.Remove(u"3"));
    EXPECT_TRUE(nameList.IsEmpty());
    EXPECT_TRUE(scratch.Exists(kListName));
}

// A restoring run's batch: every key blanked by one write, then the list flushed.
TEST_F(NameListFile, RemovingTogetherBlanksEveryKeyInOneWriteAndFlushes) {
    nameList.Create();
    for (int32_t n = 1; n <= 5; ++n) ASSERT_TRUE(nameList.Add(n, std::u16string(1, u'a' + n - 1)));
    // Writes the five waiting entries now, so that they do not use up the one write the fault lets
    // through.
    nameList.Close();
    // A second write would fail: the blanks take one.
    InjectFault({SysCall::WriteFile, kErrorAccessDenied, kListName, 1});
    EXPECT_TRUE(nameList.RemoveTogether({u"2", u"4", u"9"}));
    ClearInjectedFaults();
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=a", u"   ", u"3=c", u"   ", u"5=e"}));
    EXPECT_EQ(nameList.Get(u"4"), u"");
    EXPECT_EQ(ReadFromDisk(u"2"), u"");
    EXPECT_EQ(ReadFromDisk(u"5"), u"e");
    // Blanked but not known to be on the disk: the caller hears of it.
    InjectFault({SysCall::FlushFile, kErrorAccessDenied, kListName});
    EXPECT_FALSE(nameList.RemoveTogether({u"1"}));
}

TEST_F(NameListFile, ABatchThatCannotBeWrittenLeavesTheListAndIsReadAnew) {
    nameList.Create();
    ASSERT_TRUE(nameList.Add(1, u"a"));
    ASSERT_TRUE(nameList.Add(2, u"b"));
    ASSERT_TRUE(nameList.Flush());
    const std::string before = ListBytes();
    InjectFault({SysCall::WriteFile, kErrorAccessDenied, kListName});
    EXPECT_FALSE(nameList.RemoveTogether({u"1", u"2"}));
    ClearInjectedFaults();
    EXPECT_EQ(ListBytes(), before);
    // The blanks never reached the disk, so the list must not answer as if they had: both entries
    // are back.
    EXPECT_EQ(nameList.Get(u"1"), u"a");
    EXPECT_EQ(nameList.Count(), 2u);
}

// The list written anew is in its place once the replacement is made; a flush of the folder
// that fails then makes the compaction fail, and the list is read as it now is.
TEST_F(NameListFile, ACompactionWhoseFolderFlushFailsIsReportedAndTheListReadAnew) {
    nameList.Create();
    ASSERT_TRUE(nameList.Add(1, u"a"));
    ASSERT_TRUE(nameList.Add(2, u"b"));
    ASSERT_TRUE(nameList.Remove(u"1"));
    // The new list's own flush passes; the folder's after the replacement fails.
    InjectFault({SysCall::FlushFile, kErrorAccessDenied, u"", 1, 1});
    EXPECT_FALSE(nameList.Compact());
    ClearInjectedFaults();
    // A false return does not mean the old list is still there: the blanked line is already gone
    // from the file.
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"2=b"}));
    EXPECT_EQ(nameList.Get(u"2"), u"b");
    EXPECT_EQ(nameList.Count(), 1u);
}

TEST_F(NameListFile, CompactingLeavesExactlyTheRemainingEntries) {
    nameList.Create();
    // Each value has a length of its own, so a line read or written at the wrong position is
    // likely to show.
    auto valueOf = [](int32_t n) { return u"folder\u00E9\\file" + std::u16string(n, u'x'); };
    for (int32_t n = 1; n <= 10; ++n) ASSERT_TRUE(nameList.Add(n, valueOf(n)));
    for (int32_t n : {1, 4, 7, 10}) EXPECT_TRUE(nameList.Remove(DecimalText(n)));
    std::vector<std::u16string> lines = {Header()};
    for (int32_t n : {2, 3, 5, 6, 8, 9}) lines.push_back(DecimalText(n) + u"=" + valueOf(n));
    EXPECT_TRUE(nameList.Compact());
    EXPECT_EQ(ListBytes(), Utf16LeFile(lines));
    EXPECT_FALSE(scratch.Exists(std::u16string(kListName) + u".new"));
    EXPECT_EQ(nameList.Get(u"5"), u"folder\u00E9\\filexxxxx");

    // The list in memory matches the rewritten file: later changes land in the
    // right place.
    EXPECT_TRUE(nameList.Remove(u"2"));
    EXPECT_TRUE(nameList.Add(11, u"eleven"));
    // Index 0 is the header, so this takes out entry 2.
    lines.erase(lines.begin() + 1);
    lines.push_back(u"11=eleven");
    EXPECT_TRUE(nameList.Compact());
    EXPECT_EQ(ListBytes(), Utf16LeFile(lines));
}

TEST_F(NameListFile, CompactingAListWithoutBlankLinesWritesNothing) {
    nameList.Create();
    ASSERT_TRUE(nameList.Add(1, u"a"));
    // Flushed before the stamp is taken; a waiting entry written later would change the file and
    // spoil the comparison.
    ASSERT_TRUE(nameList.Flush());
    const FileStamp before = Stamp();
    EXPECT_TRUE(nameList.Compact());
    EXPECT_EQ(Stamp(), before);
}

TEST_F(NameListFile, ABlankedListLeftByACrashIsReadAndCompacted) {
    // A blanked list with three and six spaces, plus an empty line at the end. Compaction drops
    // the empty line along with the blanked ones.
    ASSERT_TRUE(scratch.AddFile(kListName,
                                Utf16LeFile({Header(), u"   ", u"2=b", u"      ", u"4=d", u""})));
    EXPECT_EQ(nameList.Get(u"2"), u"b");
    EXPECT_EQ(nameList.Get(u"4"), u"d");
    EXPECT_TRUE(nameList.Compact());
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"2=b", u"4=d"}));
}

TEST_F(NameListFile, AListLetGoIsReadAnewWithAnotherWritersChanges) {
    ASSERT_TRUE(scratch.AddFile(kListName, Utf16LeFile({Header(), u"1=a"})));
    EXPECT_EQ(nameList.Get(u"1"), u"a");

    // Appended, so only the size differs.
    nameList.Close();
    // Bytes for the middle of a file: the two-byte mark is cut off, as it belongs only at the
    // start.
    std::string more = Utf16LeFile({u"2=b"}).substr(2);
    ASSERT_TRUE(fwtest::AppendFileBytes(ListPath(), more));
    EXPECT_EQ(nameList.Get(u"2"), u"b");

    // Replaced by a file of the same size.
    nameList.Close();
    WriteListElsewhere(Utf16LeFile({Header(), u"1=x", u"2=y"}));
    EXPECT_EQ(nameList.Get(u"1"), u"x");
    EXPECT_EQ(nameList.Get(u"2"), u"y");

    // Our next change goes into the file as it is now.
    EXPECT_TRUE(nameList.Add(3, u"z"));
    EXPECT_TRUE(nameList.Remove(u"1"));
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"   ", u"2=y", u"3=z"}));

    // Deleted.
    nameList.Close();
    ASSERT_TRUE(fwtest::DeleteEntryAt(ListPath()));
    EXPECT_EQ(nameList.Get(u"2"), u"");
    EXPECT_TRUE(nameList.IsEmpty());
}

TEST_F(NameListFile, AnUnchangedListIsNotReadAgain) {
    nameList.Create();
    ASSERT_TRUE(nameList.Add(1, u"a"));
    ASSERT_TRUE(nameList.Add(2, u"b"));
    EXPECT_EQ(nameList.Get(u"1"), u"a");
    // With reading and opening both failing, an answer can only come from memory, and the changes
    // below have to manage without opening the file again.
    InjectFault({SysCall::ReadFile, kErrorAccessDenied, kListName});
    InjectFault({SysCall::OpenFile, kErrorAccessDenied, kListName});

    // Every answer comes from what was last read or written, including after our
    // own writes.
    EXPECT_EQ(nameList.Get(u"2"), u"b");
    EXPECT_TRUE(nameList.Add(3, u"c"));
    EXPECT_EQ(nameList.Get(u"3"), u"c");
    EXPECT_TRUE(nameList.Remove(u"1"));
    EXPECT_EQ(nameList.Get(u"1"), u"");
    EXPECT_FALSE(nameList.IsEmpty());
    ClearInjectedFaults();
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"   ", u"2=b", u"3=c"}));
}

TEST_F(NameListFile, AListThatCannotBeReadIsNotEmpty) {
    ASSERT_TRUE(scratch.AddFile(kListName, Utf16LeFile({Header(), u"1=a"})));
    InjectFault({SysCall::ReadFile, kErrorAccessDenied, kListName});
    EXPECT_FALSE(nameList.IsEmpty()) << "the tidy-up must not delete a list it could not read";
    // Get returns a string and cannot report the failure, so it gives the same empty answer as for
    // a missing key; the changing calls return false.
    EXPECT_EQ(nameList.Get(u"1"), u"");
    EXPECT_FALSE(nameList.Add(2, u"b"));
    EXPECT_FALSE(nameList.Remove(u"1"));
    EXPECT_FALSE(nameList.Compact());
    ClearInjectedFaults();
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=a"}));
    // The failure is not remembered: once reading works, the list is read after all.
    EXPECT_EQ(nameList.Get(u"1"), u"a");
}

TEST_F(NameListFile, FailedWritesAreReported) {
    nameList.Create();
    ASSERT_TRUE(nameList.Add(1, u"a"));
    ASSERT_TRUE(nameList.Flush());
    InjectFault({SysCall::WriteFile, kErrorAccessDenied, kListName});
    // An Add to a list the run created may just wait, so the flush is what is sure to meet the
    // failing write.
    EXPECT_FALSE(nameList.Add(2, u"b") && nameList.Flush());
    EXPECT_FALSE(nameList.Remove(u"1"));
    EXPECT_FALSE(nameList.Add(1, u"a much longer value")) << "the rewrite fails as well";
    ClearInjectedFaults();
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=a"}));
    EXPECT_EQ(nameList.Get(u"1"), u"a");
    EXPECT_EQ(nameList.Get(u"2"), u"");
    EXPECT_TRUE(nameList.Add(2, u"b"));
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=a", u"2=b"}));
}

TEST_F(NameListFile, AFailedCompactionKeepsTheListAsItWas) {
    nameList.Create();
    ASSERT_TRUE(nameList.Add(1, u"a"));
    ASSERT_TRUE(nameList.Add(2, u"b"));
    ASSERT_TRUE(nameList.Remove(u"1"));
    const std::string blanked = ListBytes();
    InjectFault({SysCall::ReplaceFile, kErrorAccessDenied, kListName});
    EXPECT_FALSE(nameList.Compact());
    ClearInjectedFaults();
    EXPECT_EQ(ListBytes(), blanked);
    EXPECT_FALSE(scratch.Exists(std::u16string(kListName) + u".new"));
    EXPECT_EQ(nameList.Get(u"2"), u"b");
    EXPECT_TRUE(nameList.Compact());
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"2=b"}));
}

TEST_F(NameListFile, WritingAnExistingKeyReplacesItsValue) {
    nameList.Create();
    ASSERT_TRUE(nameList.Add(1, u"aaa"));
    ASSERT_TRUE(nameList.Add(2, u"b"));
    ASSERT_TRUE(nameList.Flush());
    const FileStamp before = Stamp();
    // Three characters over three: the value is overwritten and the file keeps its size.
    EXPECT_TRUE(nameList.Add(1, u"xyz"));
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=xyz", u"2=b"}));
    EXPECT_EQ(Stamp().size, before.size);
    // The leading space would be lost to a reader that trims values, so the value is stored in
    // quotes. The line also grows, which moves entry 2 further down.
    EXPECT_TRUE(nameList.Add(1, u" longer value"));
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=\" longer value\"", u"2=b"}));
    EXPECT_EQ(nameList.Get(u"1"), u" longer value");
    EXPECT_TRUE(nameList.Add(3, u"c"));
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=\" longer value\"", u"2=b", u"3=c"}));
}

TEST_F(NameListFile, NewEntriesGoIntoTheProgramsSection) {
    const std::u16string h = Header();
    struct Case {
        const char* what;
        bool exists;
        std::string before;
        std::string after;
    };
    // A new entry goes behind the last whole entry of the program's section: in the fourth case it
    // takes the place of the empty line before "[other]". The 5 there is another program's key and
    // keeps its value. Where the section is missing, its header is added along with the entry.
    const Case cases[] = {
        {"a missing list is created", false, "", Utf16LeFile({h, u"5=e"})},
        {"an empty file is started as a list", true, "", Utf16LeFile({h, u"5=e"})},
        {"a list of only the mark", true, "\xFF\xFE", Utf16LeFile({h, u"5=e"})},
        {"the section is not the last one", true, Utf16LeFile({h, u"1=a", u"", u"[other]", u"5=x"}),
         Utf16LeFile({h, u"1=a", u"5=e", u"[other]", u"5=x"})},
        // A last line without its line end was cut short: no entry, and it stays last.
        {"the last line has no line end", true, WithoutLastLineEnd(Utf16LeFile({h, u"1=a"})),
         WithoutLastLineEnd(Utf16LeFile({h, u"5=e", u"1=a"}))},
        {"the cut last line is another section's", true,
         WithoutLastLineEnd(Utf16LeFile({h, u"1=a", u"[other]", u"2=b"})),
         WithoutLastLineEnd(Utf16LeFile({h, u"1=a", u"5=e", u"[other]", u"2=b"}))},
        {"the section is missing and the last line is cut", true,
         WithoutLastLineEnd(Utf16LeFile({u"[other]", u"5=x"})),
         WithoutLastLineEnd(Utf16LeFile({u"[other]", h, u"5=e", u"5=x"}))},
        {"the section is missing", true, Utf16LeFile({u"[other]", u"5=x"}),
         Utf16LeFile({u"[other]", u"5=x", h, u"5=e"})},
    };
    for (const Case& c : cases) {
        // Folder, handle and list of its own for each case, hiding the fixture's. A file that must
        // be missing is then missing, whatever the case before it left.
        fwtest::ScratchFolder root;
        const fw::HeldFolder held = fwtest::HeldFolderAt(root.Path());
        fw::NameList nameList(held);
        if (c.exists) {
            ASSERT_TRUE(root.AddFile(kListName, c.before)) << c.what;
        }
        EXPECT_TRUE(nameList.Add(5, u"e") && nameList.Flush()) << c.what;
        EXPECT_EQ(root.ReadBytes(kListName), c.after) << c.what;
        EXPECT_EQ(nameList.Get(u"5"), u"e") << c.what;
        EXPECT_FALSE(root.Exists(std::u16string(kListName) + u".new")) << c.what;
        nameList.Close(); // before its folder goes
    }
}

TEST_F(NameListFile, ValuesWithLineBreaksAreNotWritten) {
    nameList.Create();
    // Written as it stands, this would become two lines, and the second would read back as an
    // entry under 2.
    EXPECT_FALSE(nameList.Add(1, u"a\r\n2=b"));
    EXPECT_FALSE(nameList.Add(1, u"a\nb"));
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header()}));
}

TEST_F(NameListFile, ListsInOtherEncodingsKeepThem) {
    const std::string h = Printable(Header());
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // Blanks replace bytes, not characters: "2=" and two letters of two bytes each make six spaces
    // in UTF-8, while Windows-1252 has one byte a letter and needs four. The appended line ends in
    // CR LF even where the other lines end in LF alone. The euro sign takes three bytes in UTF-8
    // and the single byte 80 in Windows-1252.
    const Case cases[] = {
        {"UTF-8", h + "\r\n1=\xC3\xA9\r\n2=\xC3\xBC\xC3\xBC\r\n",
         h + "\r\n1=\xC3\xA9\r\n      \r\n3=\xE2\x82\xAC\r\n"},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + h + "\n1=\xC3\xA9\n2=\xC3\xBC\xC3\xBC\n",
         "\xEF\xBB\xBF" + h + "\n1=\xC3\xA9\n      \n3=\xE2\x82\xAC\r\n"},
        {"Windows-1252", h + "\r\n1=\xE9\r\n2=\xFC\xFC\r\n",
         h + "\r\n1=\xE9\r\n    \r\n3=\x80\r\n"},
    };
    for (const Case& c : cases) {
        fwtest::ScratchFolder root;
        const fw::HeldFolder held = fwtest::HeldFolderAt(root.Path());
        fw::NameList nameList(held);
        ASSERT_TRUE(root.AddFile(kListName, c.before));
        EXPECT_EQ(nameList.Get(u"2"), u"\u00FC\u00FC") << c.what;
        EXPECT_TRUE(nameList.Remove(u"2")) << c.what;
        EXPECT_TRUE(nameList.Add(3, u"\u20AC")) << c.what;
        const std::string after = root.ReadBytes(kListName);
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_EQ(nameList.Get(u"1"), u"\u00E9") << c.what;
        EXPECT_EQ(ReadFrom(after, u"3"), u"\u20AC") << c.what;
        nameList.Close(); // before its folder goes
    }
}

TEST_F(NameListFile, AListThatCannotHoldAPathBecomesUtf16) {
    const std::string h = Printable(Header());
    struct Case {
        const char* what;
        std::string before;
        std::u16string path;
    };
    // One character the list's encoding has no bytes for is enough to turn the whole list into
    // UTF-16 with a mark. The old entry is carried over: E9 or C3 A9 before, the same letter
    // after.
    const Case cases[] = {
        {"Windows-1252 has no Cyrillic", h + "\r\n1=\xE9\r\n", u"\u0416.txt"},
        {"UTF-8 has no unpaired surrogates", h + "\r\n1=\xC3\xA9\r\n", u"a\xD800.txt"},
    };
    for (const Case& c : cases) {
        fwtest::ScratchFolder root;
        const fw::HeldFolder held = fwtest::HeldFolderAt(root.Path());
        fw::NameList nameList(held);
        ASSERT_TRUE(root.AddFile(kListName, c.before));
        EXPECT_TRUE(nameList.Add(2, c.path)) << c.what;
        EXPECT_EQ(root.ReadBytes(kListName), Utf16LeFile({Header(), u"1=\u00E9", u"2=" + c.path}))
            << c.what;
        EXPECT_EQ(nameList.Get(u"2"), c.path) << c.what;
        nameList.Close(); // before its folder goes
    }
}

TEST_F(NameListFile, ABigEndianListStaysBigEndian) {
    std::u16string text = Header() + u"\r\n1=\u00E9\r\n";
    std::string bytes = "\xFE\xFF";
    for (char16_t c : text) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    ASSERT_TRUE(scratch.AddFile(kListName, bytes));
    EXPECT_TRUE(nameList.Add(2, u"b"));
    // Five code units of two bytes, the zero byte first. The literal is split after the first zero
    // because "\02" would be read as one octal escape, and the length is given because of the
    // zeros inside.
    EXPECT_EQ(ListBytes(), bytes + std::string("\0"
                                               "2\0=\0b\0\r\0\n",
                                               10));
    EXPECT_TRUE(nameList.Remove(u"1"));
    EXPECT_EQ(nameList.Get(u"2"), u"b");
    EXPECT_EQ(ReadFromDisk(u"1"), u"");
}

} // namespace
} // namespace fw
