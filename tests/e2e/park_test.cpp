// Parking runs of the built program on scratch trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/decimal_text.h"
#include "fs/attributes.h"
#include "fs/file_io.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/entry_calls.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fwtest {
namespace {

// The size test comes first because `text.size() - end.size()` is unsigned: for a text shorter
// than the ending it would wrap to a huge position and compare would throw. An empty ending
// matches any text.
bool EndsWith(const std::u16string& text, const std::u16string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// All state is in the scratch tree: the tests plant files below root/, run the built program on it
// and read back the tree and the name list. What a run does depends on the root: without a list it
// parks, with one it restores. The order of calls therefore decides what a test checks.
class Parking : public ScratchTest {
protected:
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    // The name is relative to the scratch folder, not to the root, so it fits ListTree and
    // ReadBytes as it is but needs PathOf before it goes to a call that takes a full path. A
    // parking run leaves this copy in the root, so expected trees after parking include it.
    std::u16string ProgramCopyName() const {
        return fw::kPathsHaveDrives ? u"root/Fernwick.exe" : u"root/fernwick";
    }
    // The command is the same for both directions. A second call on the same tree finds the list
    // the first one wrote and restores, which is how the tests below bring a tree back.
    fw::ProcessResult Park() { return RunFernwick({Root()}); }
    // Gives the file entries of the root's list as placeholder number to recorded path: the entry
    // `1=a\é.txt` becomes key "1" and path `a\é.txt`, and the file itself is then `root/~~~1`. The
    // list is read afresh at each call, so call it after a parking run and before the restoring
    // run that removes the list.
    std::map<std::u16string, std::u16string> Entries() {
        std::vector<std::u16string> lines = Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt"));
        EXPECT_FALSE(lines.empty());
        // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a
        // value, so this test keeps lines[0] from being read when there are no lines.
        if (!lines.empty()) {
            EXPECT_EQ(lines[0], u"[" + ProgramSection() + u"]");
        }
        return ListEntries(lines);
    }
};

// A file is parked when its own name or the name of a folder above it is localized: `notes.txt`
// and `deep.txt` have plain names and move because of `Ñandú`.
TEST_F(Parking, MovesLocalizedFilesIntoNumberedPlaceholdersAndTidiesUp) {
    ASSERT_TRUE(scratch.AddFile(u"root/plain.txt", "plain"));
    ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "resume"));
    ASSERT_TRUE(scratch.AddFile(u"root/docs/readme.txt", "readme"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00d1and\u00fa/notes.txt", "notes"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00d1and\u00fa/sub/deep.txt", "deep"));
    ASSERT_TRUE(scratch.AddFile(u"root/keep/\U0001F600.txt", "emoji"));
    ASSERT_TRUE(scratch.AddFile(u"root/keep/a.txt", "a"));
    ASSERT_TRUE(scratch.AddFolder(u"root/empty/emptier"));
    ASSERT_TRUE(scratch.AddFolder(u"root/\u00fcn\u00ef"));

    fw::ProcessResult result = Park();
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(result.exitCode, 0);

    // The keys are spelled as the list records them, with backslashes between folders on POSIX
    // too, while paths given to the scratch folder use slashes.
    std::map<std::u16string, std::string> contents = {
        {u"docs\\R\u00e9sum\u00e9.txt", "resume"},
        {u"\u00d1and\u00fa\\notes.txt", "notes"},
        {u"\u00d1and\u00fa\\sub\\deep.txt", "deep"},
        {u"keep\\\U0001F600.txt", "emoji"},
    };
    std::map<std::u16string, std::u16string> entries = Entries();
    ASSERT_EQ(entries.size(), 4u);
    std::set<std::u16string> parkedPaths;
    // Which file gets which number is left open; the list's own entry links the two. A path nobody
    // expected would add an empty text to `contents` here, but the set comparison below still
    // fails, since four entries cannot cover the four known paths and a fifth.
    for (const auto& [key, path] : entries) {
        parkedPaths.insert(path);
        EXPECT_EQ(scratch.ReadBytes(u"root/~~~" + key), contents[path]) << Printable(path);
    }
    std::set<std::u16string> expectedPaths;
    for (const auto& item : contents) expectedPaths.insert(item.first);
    EXPECT_EQ(parkedPaths, expectedPaths);

    // `docs` and `keep` stay because a plain file is still in them. `Ñandú` and its `sub` were
    // emptied by parking, and `empty/emptier` and `ünï` held no file from the start, so all of
    // these are gone.
    std::set<std::u16string> expectedTree = {
        u"root/",      u"root/plain.txt",  u"root/docs/",          u"root/docs/readme.txt",
        u"root/keep/", u"root/keep/a.txt", u"root/~~~1",           u"root/~~~2",
        u"root/~~~3",  u"root/~~~4",       u"root/~FileList~.txt", ProgramCopyName(),
    };
    EXPECT_EQ(scratch.ListTree(), expectedTree);
    std::string program;
    ASSERT_TRUE(fwtest::ReadFileAt(ProgramUnderTest(), program, nullptr));
    EXPECT_EQ(scratch.ReadBytes(ProgramCopyName()), program);
}

TEST_F(Parking, NameListKeepsItsSectionByteForByteAndRecordsFoldersInASectionOfTheirOwn) {
    ASSERT_TRUE(scratch.AddFile(u"root/a/\u00e9.txt", "1"));
    ASSERT_EQ(Park().exitCode, 0);
    const std::string list = scratch.ReadBytes(u"root/~FileList~.txt");
    // What a reader of the program's section alone sees, exactly as lists without
    // folder records were written.
    const std::string fileSection = Utf16LeFile(
        {u"[" + ProgramSection() + u"]", u"1=a\\\u00e9.txt"});
    // The start of the list is compared as bytes, not as parsed lines, so a change of encoding,
    // byte order mark or line ending shows up as well. The size is checked first so that a shorter
    // list fails here.
    ASSERT_GE(list.size(), fileSection.size());
    EXPECT_EQ(list.substr(0, fileSection.size()), fileSection);
    const std::vector<std::u16string> lines = Utf16LeLines(list);
    // Two section headers, one file entry and one folder record: folder `a` was removed once its
    // only file had been parked.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], u"[" + ProgramSection() + u" folders]");
    // The ten characters compared are the record's number, a space, the word and another space.
    // What lies between them and the final `=a` is not checked, so the test does not depend on it.
    EXPECT_EQ(lines[3].substr(0, 10), u"1 removed ") << Printable(lines[3]);
    EXPECT_TRUE(EndsWith(lines[3], u"=a")) << Printable(lines[3]);
}

TEST_F(Parking, TreeWithoutLocalizedNamesStillTidiesUpAndTheListRecordsOnlyFolders) {
    ASSERT_TRUE(scratch.AddFile(u"root/a/b.txt", "b"));
    ASSERT_TRUE(scratch.AddFolder(u"root/\u00e9mpty/\u00e9"));
    // The localized folders hold no file, so the test switch finds nothing to park, yet the
    // parking run that follows still has work: it removes them.
    EXPECT_EQ(RunFernwick({u"-test", Root()}).output, "0");
    EXPECT_EQ(Park().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ListTree(),
              (std::set<std::u16string>{u"root/", u"root/a/", u"root/a/b.txt", ProgramCopyName(),
                                        u"root/~FileList~.txt"}));
    // The raw lines are kept because both sections are examined: the program's own must have no
    // entry, and the one for folders must have two.
    const std::vector<std::u16string> lines = Utf16LeLines(
        scratch.ReadBytes(u"root/~FileList~.txt"));
    EXPECT_TRUE(ListEntries(lines).empty());
    const std::vector<std::u16string> records = SectionLines(lines, ProgramSection() + u" folders");
    ASSERT_EQ(records.size(), 2u);
    // Deepest first: the order they are removed in.
    EXPECT_TRUE(EndsWith(records[0], u"=\u00e9mpty\\\u00e9")) << Printable(records[0]);
    EXPECT_TRUE(EndsWith(records[1], u"=\u00e9mpty")) << Printable(records[1]);

    // The list alone makes the next run a restoring run.
    EXPECT_EQ(Park().output, kCleanRunOutput);
    // The plain tree and both empty folders are back, and the list and the program's copy are
    // gone: the restoring run takes away what the parking run added.
    EXPECT_EQ(scratch.ListTree(),
              (std::set<std::u16string>{u"root/", u"root/a/", u"root/a/b.txt", u"root/\u00e9mpty/",
                                        u"root/\u00e9mpty/\u00e9/"}));
}

// The records of removed folders are read back and written into the list a part at a time
// (256 KiB): records of more than a part make one section, one record a folder, and every
// folder comes back.
TEST_F(Parking, RecordsOfManyRemovedFoldersMakeOneSectionAndEveryFolderComesBack) {
    // 700 records of 470 bytes are about 329,000 bytes, more than the 262,144 of one part and less
    // than two. With a much smaller count or shorter names the records would fit in one part and
    // the boundary would go untested.
    const size_t count = 700; // records of about 470 bytes each, two parts
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e")); // its entry makes the list
    // This is the tree as it stands before parking, gathered while it is made, with a slash at the
    // end of folders as ListTree writes them. The last line of the test compares the restored tree
    // with it.
    std::set<std::u16string> folders = {u"root/", u"root/\u00e9.txt"};
    for (size_t i = 0; i < count; ++i) {
        const std::u16string name = u"\u00e9" + std::u16string(200, u'x') +
                                    fw::DecimalText(static_cast<int64_t>(i));
        ASSERT_TRUE(scratch.AddFolder(u"root/" + name));
        folders.insert(u"root/" + name + u"/");
    }
    EXPECT_EQ(Park().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ListTree(),
              (std::set<std::u16string>{u"root/", u"root/~~~1", ProgramCopyName(),
                                        u"root/~FileList~.txt"}));
    const std::vector<std::u16string> lines = Utf16LeLines(
        scratch.ReadBytes(u"root/~FileList~.txt"));
    const std::u16string header = u"[" + ProgramSection() + u" folders]";
    // The second part has to continue the section the first one opened; a header written once per
    // part would be counted twice here.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), header), 1);
    const std::vector<std::u16string> records = SectionLines(lines, ProgramSection() + u" folders");
    ASSERT_EQ(records.size(), count);
    // A record's number is the text before its first space. The numbers must run from 1 to 700
    // without a gap or a fresh start where the second part begins.
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(records[i].substr(0, records[i].find(u' ')),
                  fw::DecimalText(static_cast<int64_t>(i + 1)));

    EXPECT_EQ(Park().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ListTree(), folders);
}

TEST_F(Parking, WhatStandsUnderAPlaceholdersNameStaysAndIsNumberedAround) {
    // Read-only or not, a file or a folder: none of them is the run's to delete or reuse.
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "stale"));
    fwtest::SetAttributesAt(scratch.PathOf(u"root/~~~1"), fw::kAttrReadOnly);
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2/kept.txt", "kept"));
    // The name counts as number 4 in spite of its leading zeros and its extension. With 1 and 2
    // taken by the file and the folder above, the two parked files get 3 and 5.
    ASSERT_TRUE(scratch.AddFile(u"root/~~~004.bak", "bak"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "fresh"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "second"));
    fw::ProcessResult result = Park();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "stale");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~2/kept.txt"), "kept");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~004.bak"), "bak");
    const std::map<std::u16string, std::u16string> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    // Which of the two files got 3 and which got 5 is not fixed, so their contents are compared as
    // a set.
    std::set<std::string> parked;
    for (const auto& [key, path] : entries) {
        EXPECT_TRUE(key == u"3" || key == u"5") << Printable(key);
        parked.insert(scratch.ReadBytes(u"root/~~~" + key));
    }
    EXPECT_EQ(parked, (std::set<std::string>{"fresh", "second"}));
}

TEST_F(Parking, AnEmptyFolderUnderANameOfTheRunsOwnStaysAndTheTreeComesBack) {
    // Restoring refuses to make a folder of such a name, so parking never removes one.
    ASSERT_TRUE(scratch.AddFolder(u"root/~~~3.bak"));
    ASSERT_TRUE(scratch.AddFolder(u"root/~~~1"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e"));
    const std::set<std::u16string> before = scratch.ListTree();
    EXPECT_EQ(Park().exitCode, 0);
    EXPECT_TRUE(scratch.IsFolder(u"root/~~~3.bak"));
    EXPECT_TRUE(scratch.IsFolder(u"root/~~~1"));
    fw::ProcessResult restored = Park();
    EXPECT_EQ(restored.exitCode, 0) << restored.output;
    // Comparing whole trees also shows that the two planted folders were not taken for leftovers
    // and that the list and the program's copy are gone again.
    EXPECT_EQ(scratch.ListTree(), before);
}

TEST_F(Parking, NameListThatCannotBeCreatedGivesStatusTwoAndChangesNothing) {
    // Files to park make the list first, or the record of an emptied folder does.
    const bool withFiles[] = {true, false};
    // Both rounds have a folder standing at the list's name, so the list cannot be created. They
    // differ in what first asks for it: an entry for a file, or the record of removing `empty`.
    for (bool files : withFiles) {
        SCOPED_TRACE(files ? "files to park" : "an empty folder alone");
        // The second round starts on a fresh tree; the files of the first would otherwise still be
        // there to park.
        if (scratch.Exists(u"root")) {
            ASSERT_TRUE(RemoveTree(scratch.PathOf(u"root")));
        }
        ASSERT_TRUE(scratch.AddFolder(u"root/~FileList~.txt"));
        ASSERT_TRUE(scratch.AddFolder(u"root/empty"));
        if (files) {
            ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e"));
            ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "u"));
        }
        const std::set<std::u16string> before = scratch.ListTree();
        fw::ProcessResult result = Park();
        EXPECT_EQ(result.exitCode, 2);
        // The list is named, with the failure's own code; no folder is removed, no copy made.
        EXPECT_NE(result.output.find("  creating the name list '~FileList~.txt'\n"),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("Fernwick finished with code 2.\n"), std::string::npos);
        EXPECT_EQ(scratch.ListTree(), before);
    }
}

TEST_F(Parking, ARootWhereTheListCannotBeMadeIsFineWhenThereIsNothingToPark) {
    // The file keeps this folder from being empty, and there is no other folder. No removal has to
    // be recorded and no localized file needs an entry, so the blocked list is never missed.
    ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt/inside.txt", "i"));
    ASSERT_TRUE(scratch.AddFile(u"root/plain.txt", "p"));
    fw::ProcessResult result = Park();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
}

TEST_F(Parking, HiddenAndReadOnlyFilesAreParked) {
    // The leading dot hides the file by POSIX convention, the attribute set below does so on
    // Windows, so the name and the flag together cover both.
    ASSERT_TRUE(scratch.AddFile(u"root/.\u00e9-hidden", "h"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9-readonly", "r"));
    fwtest::SetAttributesAt(scratch.PathOf(u"root/.\u00e9-hidden"), fw::kAttrHidden);
    fwtest::SetAttributesAt(scratch.PathOf(u"root/\u00e9-readonly"), fw::kAttrReadOnly);
    EXPECT_EQ(Park().exitCode, 0);
    std::set<std::u16string> parked;
    for (const auto& entry : Entries()) parked.insert(entry.second);
    EXPECT_EQ(parked, (std::set<std::u16string>{u".\u00e9-hidden", u"\u00e9-readonly"}));
    EXPECT_FALSE(scratch.Exists(u"root/.\u00e9-hidden"));
    EXPECT_FALSE(scratch.Exists(u"root/\u00e9-readonly"));
}

TEST_F(Parking, AProgramStartedFromADeepFolderTakesThatWholeFolder) {
    if (fw::kPathsHaveDrives) GTEST_SKIP() << "Windows reads its program's path into 260 units";
    // Started without a folder, the program works on the folder that holds it: a folder of
    // 254 code units, under the probes' limit, whose program path is over 259.
    const size_t base = scratch.PathOf(u"root/").size();
    ASSERT_LT(base, 200u);
    // The second folder's length fills up what the scratch path leaves. With a base of 60, its
    // slash included, it is 93 long: 60 + 100 + 1 + 93 = 254. The nine characters of `/fernwick`
    // then make the program's path 263.
    const std::u16string deep = u"root/" + std::u16string(100, u'a') + u"/" +
                                std::u16string(254 - base - 101, u'b');
    ASSERT_EQ(scratch.PathOf(deep).size(), 254u);
    std::string program;
    ASSERT_TRUE(fwtest::ReadFileAt(ProgramUnderTest(), program, nullptr));
    ASSERT_TRUE(scratch.AddFile(deep + u"/fernwick", program));
    // The program was written as plain bytes, so it has to be made executable before it can be
    // started.
    ASSERT_TRUE(fw::SetPermissions(scratch.PathOf(deep + u"/fernwick"), 0755));
    ASSERT_TRUE(scratch.AddFile(deep + u"/\u00e9.txt", "e"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "outside the program's folder"));
    // No root is given, and the working folder is deliberately another one, `root`. That `ü.txt`
    // stays there shows the run took the program's folder and not the current one.
    fw::ProcessResult result = RunFernwick({}, scratch.PathOf(u"root"),
                                           scratch.PathOf(deep + u"/fernwick"));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(scratch.ReadBytes(deep + u"/~~~1"), "e");
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00fc.txt"), "outside the program's folder");
    // The list is read directly because Entries looks at the one in `root`, and this run wrote its
    // list beside the program.
    EXPECT_EQ(Utf16LeLines(scratch.ReadBytes(deep + u"/~FileList~.txt")).front(), u"[fernwick]");
}

TEST_F(Parking, EveryFolderIsWalkedWhateverTheLengthOfItsFullPath) {
    // Full paths of the folders far beyond 259 code units; the relative paths of the files in
    // them stay within the list's limit.
    std::u16string base = scratch.PathOf(u"root");
    ASSERT_LT(base.size(), 200u);
    // The relative folder path is 120 + 1 + 120 = 241 units, and the file adds a separator and one
    // letter, so the entry is 243 long. The full path is longer by the whole path of the root.
    std::u16string deep = std::u16string(120, u'a') + u"/" + std::u16string(120, u'b');
    ASSERT_TRUE(scratch.AddFile(u"root/" + deep + u"/\u00e9", "deep"));
    ASSERT_TRUE(scratch.AddFile(u"root/s/\u00e9.txt", "shallow"));
    fw::ProcessResult result = Park();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::set<std::u16string> parked;
    for (const auto& entry : Entries()) parked.insert(entry.second);
    // The list separates folders with backslashes, so the expected entry is converted before the
    // comparison.
    std::u16string deepEntry = deep;
    for (char16_t& c : deepEntry)
        if (c == u'/') c = u'\\';
    EXPECT_EQ(parked, (std::set<std::u16string>{deepEntry + u"\\\u00e9", u"s\\\u00e9.txt"}));
    EXPECT_FALSE(scratch.Exists(u"root/" + deep + u"/\u00e9"));
    // Restoring makes the deep folders again and moves the file into them.
    result = Park();
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root/" + deep + u"/\u00e9"), "deep");
}

// Names as the file system holds them: a trailing dot or space is part of the name (on Windows
// only calls in the long form reach such entries).
TEST_F(Parking, NamesEndingInADotOrASpaceParkAndComeBackAsTheyWere) {
    const std::vector<std::u16string> files = {
        u"root/M\u00fcller & Co.",       u"root/\u00e9 ",
        u"root/dots.\u00e9..",           u"root/folder./\u00e9.txt",
        u"root/spaced \u00fc /inner./x", u"root/plain/trailing. ",
    };
    // Each file holds its own path as its content, so two files that swapped places on the way
    // back would be noticed although the tree looked the same.
    for (const std::u16string& file : files) ASSERT_TRUE(scratch.AddFile(file, Printable(file)));
    const auto before = scratch.ListTree();
    fw::ProcessResult result = Park();
    EXPECT_EQ(result.output, kCleanRunOutput);
    std::set<std::u16string> parked;
    for (const auto& entry : Entries()) parked.insert(entry.second);
    // Five of the six are parked. `trailing. ` has an odd ending but only ASCII characters, so it
    // is no name to park and must stay where it is.
    EXPECT_EQ(parked,
              (std::set<std::u16string>{u"M\u00fcller & Co.", u"\u00e9 ", u"dots.\u00e9..",
                                        u"folder.\\\u00e9.txt", u"spaced \u00fc \\inner.\\x"}));
    EXPECT_EQ(scratch.ReadBytes(u"root/plain/trailing. "), "root/plain/trailing. ");
    result = Park();
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(scratch.ListTree(), before);
    for (const std::u16string& file : files) EXPECT_EQ(scratch.ReadBytes(file), Printable(file));
}

// The long entry would be 120 + 1 + 151 = 272 units. The refusal sets the exit status, but the
// other file is still parked.
TEST_F(Parking, RelativePathTheListCannotHoldIsRefusedAndTheWalkGoesOn) {
    std::u16string longName(150, u'n');
    std::u16string folder(120, u'f');
    ASSERT_TRUE(scratch.AddFile(u"root/" + folder + u"/" + longName + u"\u00e9", "long"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "short"));
    fw::ProcessResult result = Park();
    EXPECT_EQ(result.exitCode, fw::kErrorInvalidName);
    EXPECT_NE(result.output.find("Error Code: (" + std::to_string(fw::kErrorInvalidName) + ")"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(scratch.ReadBytes(u"root/" + folder + u"/" + longName + u"\u00e9"), "long");
    // The refused file leaves no entry behind, and the file that was parked has number 1.
    EXPECT_EQ(Entries(), (std::map<std::u16string, std::u16string>{{u"1", u"\u00fc.txt"}}));
}

// A name Windows programs read as a device or as the folder above, which restoring on Windows
// refuses to make, is not parked there either: the file stays, is reported, and still counts
// as one to park for a test run. On POSIX the same names are ordinary and park.
TEST_F(Parking, NamesRestoringRefusesStayWhereTheyAre) {
    const std::vector<std::u16string> files = {
        u"root/\u00d1/aux.txt",      u"root/\u00d1/CON",       u"root/com1.log/\u00e9.txt",
        u"root/\u00e9/Lpt\u00b9 .x", u"root/\u00e9/.../x.txt", u"root/\u00e9/. ./y.txt",
    };
    // Each name gets a tree of its own. That makes the count of the test switch exactly 1 and the
    // placeholder `~~~1`, and a refused name cannot hide behind one that parked.
    for (const std::u16string& file : files) {
        SCOPED_TRACE(Printable(file));
        ASSERT_TRUE(scratch.AddFile(file, "kept"));
        EXPECT_EQ(RunFernwick({u"-test", Root()}).output, "1");
        fw::ProcessResult result = Park();
        if (fw::kPathsHaveDrives) {
            EXPECT_EQ(result.exitCode, fw::kErrorInvalidName);
            EXPECT_NE(result.output.find("no restoring run may make such a name"),
                      std::string::npos)
                << result.output;
            EXPECT_EQ(scratch.ReadBytes(file), "kept");
            // The one file was refused, so nothing was parked and no list may be left; a list
            // would turn the next run into a restoring one.
            EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
        } else {
            EXPECT_EQ(result.output, kCleanRunOutput);
            EXPECT_FALSE(scratch.Exists(file));
            EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "kept");
            // The list written by the run above makes this one restore, so the name is both parked
            // and made again.
            EXPECT_EQ(RunFernwick({Root()}).output, kCleanRunOutput);
            EXPECT_EQ(scratch.ReadBytes(file), "kept");
        }
        // Clears the root for the next name, which must not meet a file that this round kept or
        // brought back.
        ASSERT_TRUE(RemoveTree(Root()));
    }
}

// A folder the walk does not enter, a link or junction to a folder (or, under Wine, a mounted
// file system), is named in a notice, so that the summary is not read as covering what lies
// below it; that stays as it is. A POSIX listing shows a link to a folder as a link alone.
TEST_F(Parking, AFolderTheWalkDoesNotEnterIsNamedAndWhatIsBelowItStays) {
    // The file outside has a localized name on purpose: a walk that went through the link would
    // park it.
    ASSERT_TRUE(scratch.AddFile(u"outside/\u00e9.txt", "below"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "parked"));
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside"), scratch.PathOf(u"root/linked"), true))
        GTEST_SKIP() << "this platform or user cannot create symbolic links";
    fw::ProcessResult result = Park();
    EXPECT_EQ(result.output, kCleanRunOutput);
    const std::string notice =
        "linked is a link, junction or mount point: the run does not enter it, and no name "
        "below it is looked at or changed.";
    // Both sides are compared as booleans, so the notice must appear where paths have drives and
    // must be absent elsewhere.
    EXPECT_EQ(result.errorOutput.find(notice) != std::string::npos, fw::kPathsHaveDrives)
        << result.errorOutput;
    EXPECT_EQ(scratch.ReadBytes(u"outside/\u00e9.txt"), "below");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "parked");
}

TEST_F(Parking, TestSwitchLooksOnlyAtFiles) {
    ASSERT_TRUE(scratch.AddFile(u"root/plain/a.txt", "a"));
    // Two localized folders, one inside the other, with no file in them: the answer is 0. Adding
    // the plainly named `x.txt` below makes it 1, because a localized folder above a file counts.
    ASSERT_TRUE(scratch.AddFolder(u"root/\u00e9/\u00fc"));
    EXPECT_EQ(RunFernwick({u"-test", Root()}).output, "0");
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9/x.txt", "x"));
    // The answer is printed and the exit status stays 0 even when there is something to park. The
    // tree is compared to show that the switch parks nothing, removes no folder and leaves no list
    // or copy.
    auto before = scratch.ListTree();
    fw::ProcessResult result = RunFernwick({u"-test", Root()});
    EXPECT_EQ(result.output, "1");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(scratch.ListTree(), before);
}

TEST_F(Parking, RootNamedRelativelyFromInsideLeavesTheRunningProgramIntact) {
    std::u16string program = scratch.PathOf(ProgramCopyName());
    ASSERT_TRUE(scratch.AddFile(u"root/d/\u00e9.txt", "e"));
    // The program is started from the very place its copy would go, so source and target of that
    // copy are one file. Opening it for writing could empty it, hence the comparison of its bytes
    // after both runs.
    ASSERT_TRUE(fwtest::CopyFileTo(ProgramUnderTest(), program));
    std::string original = scratch.ReadBytes(ProgramCopyName());
    fw::ProcessResult result = RunFernwick({u"."}, Root(), program);
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(ProgramCopyName()), original);
    EXPECT_EQ(Entries(), (std::map<std::u16string, std::u16string>{{u"1", u"d\\\u00e9.txt"}}));

    result = RunFernwick({u"."}, Root(), program); // restoring, then the tidy-up
    EXPECT_EQ(result.output, kCleanRunOutput);
    // Unlike a copy left by a program started from elsewhere, this file survives the restoring
    // run, since it is the program that is running.
    EXPECT_EQ(scratch.ReadBytes(ProgramCopyName()), original);
    EXPECT_EQ(scratch.ReadBytes(u"root/d/\u00e9.txt"), "e");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(Parking, SymbolicLinksAreMovedNotFollowed) {
    ASSERT_TRUE(scratch.AddFile(u"outside/\u00e9.txt", "outside"));
    ASSERT_TRUE(scratch.AddFile(u"root/plain.txt", "p"));
    // The link to a folder has a plain name and stays; the link to a file has a localized one and
    // is parked. The two targets lie outside the root, where nothing may change.
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside"), scratch.PathOf(u"root/link"), true) ||
        !fw::CreateSymbolicLink(scratch.PathOf(u"outside/\u00e9.txt"),
                                scratch.PathOf(u"root/\u00fc-link"), false))
        GTEST_SKIP() << "this platform or user cannot create symbolic links";
    fw::ProcessResult result = Park();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(scratch.ReadBytes(u"outside/\u00e9.txt"), "outside");
    // A single entry shows that the link to the folder was not entered: the walk would have found
    // `é.txt` behind it.
    EXPECT_EQ(Entries(), (std::map<std::u16string, std::u16string>{{u"1", u"\u00fc-link"}}));
    // The placeholder has to be a link itself. A regular file here would mean that the target's
    // content was copied or moved instead of the link.
    EXPECT_EQ(fw::GetAttributes(scratch.PathOf(u"root/~~~1")) & fw::kAttrReparsePoint,
              fw::kAttrReparsePoint);
    EXPECT_TRUE(scratch.Exists(u"root/link"));
}

// A link is no copy of the program: it stays as the link, and nothing is written through it.
TEST_F(Parking, ALinkWhereTheProgramCopyGoesStaysAndIsNotWrittenThrough) {
    ASSERT_TRUE(scratch.AddFile(u"outside/victim.txt", "outside"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "e"));
    // Wine is tested first, so no link is attempted there.
    if (RunningUnderWine() || !fw::CreateSymbolicLink(scratch.PathOf(u"outside/victim.txt"),
                                                      scratch.PathOf(ProgramCopyName()), false))
        GTEST_SKIP() << "no symbolic link the program can tell from a file here";
    // The refused copy is reported through the exit status, but it does not undo the run: the last
    // check finds the file parked all the same.
    EXPECT_EQ(Park().exitCode, fw::kErrorAlreadyExists);
    EXPECT_EQ(scratch.ReadBytes(u"outside/victim.txt"), "outside");
    EXPECT_EQ(fw::GetAttributes(scratch.PathOf(ProgramCopyName())) & fw::kAttrReparsePoint,
              fw::kAttrReparsePoint);
    EXPECT_TRUE(scratch.Exists(u"root/~~~1"));
}

} // namespace
} // namespace fwtest
