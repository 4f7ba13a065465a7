// Restoring runs, and park-then-restore round trips, of the built program on
// scratch trees.
#include <gtest/gtest.h>

#include <set>

#include "core/exit_status.h"
#include "fs/attributes.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "fs/utf8.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/entry_calls.h"

namespace fwtest {
namespace {

// Each test lays out a small tree under the scratch folder, runs the built program on its root as
// a separate process, and judges the run by exit code, printed text and what the disk then holds.
// WriteList and WriteSettings put in place the two files that steer a restoring run, and files
// named ~~~ plus a number play the parked files; the round trip alone lets the program write its
// own list. Snapshot, Entries and ReadBytes give the state to compare. The helpers that write must
// come before RunOnRoot, because the program takes its direction from what it finds in the root.
class Restoring : public ScratchTest {
protected:
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    // No direction is passed, so the same call parks a plain tree and restores one that holds a
    // name list. The round trip below relies on this by calling it twice.
    fw::ProcessResult RunOnRoot() { return RunFernwick({Root()}); }

    // Writes a name list as parking would, with the given entry lines.
    void WriteList(const std::vector<std::u16string>& entries,
                   const std::u16string& section = ProgramSection()) {
        // The section line must come first, as it is what ties the entries to the program; another
        // section name makes a list the program does not take as its own. Entries are "number=path
        // below the root". The ASSERT below needs a void function, since it returns from the
        // function it stands in.
        std::vector<std::u16string> lines = {u"[" + section + u"]"};
        lines.insert(lines.end(), entries.begin(), entries.end());
        ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt", Utf16LeFile(lines)));
    }
    // The text goes to disk as it is given, so callers write their own line ends. With
    // "backup=old" under [update], replaced files move to a tree beside the root whose name is the
    // root's plus "_old".
    void WriteSettings(const std::string& text) {
        ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", text));
    }
    // Keyed by the number as text, so comparisons don't depend on the order of the lines in the
    // list.
    std::map<std::u16string, std::u16string> Entries() {
        return ListEntries(Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt")));
    }
    // The printed number is the full error code, while the exit code may have gone through
    // ExitStatusOfCode. The parentheses on both sides keep a search for one code from matching
    // inside a longer one.
    static std::string ErrorLine(fw::ErrorCode code) {
        return "Error Code: (" + std::to_string(code) + ")";
    }
    // Everything below the root, with every file's bytes.
    std::map<std::u16string, std::string> Snapshot() const {
        std::map<std::u16string, std::string> snapshot;
        // Paths are relative to the scratch folder, so entries beside the root, such as root_old/
        // or outside/, are compared too. Folders end in a slash and get no bytes; the slash in the
        // key keeps them apart from an empty file.
        for (const std::u16string& entry : scratch.ListTree())
            snapshot[entry] = entry.back() == u'/' ? "" : scratch.ReadBytes(entry);
        return snapshot;
    }
};

TEST_F(Restoring, ParkThenRestoreGivesBackTheTreeByteForByte) {
    // Every path has a character outside ASCII in a folder or file name, so each one should give
    // one list entry. Leading spaces, quotes, semicolons, equals signs and brackets are there
    // because a list of "key=value" lines under a bracketed section could misread them.
    std::vector<std::u16string> names = {
        u"docs/R\u00e9sum\u00e9.txt",  u"\u00d1and\u00fa/sub/notes.txt",
        u"\u00e9/ \u00e9 leading.txt", u"\u00e9/'single \u00e9'",
        u"\u00e9/;semi \u00e9",        u"\u00e9/=equals\u00e9",
        u"\u00e9/[bracket\u00e9]",     u"\u00e9/a=b;c[d]\u00e9",
        u"\U0001F600/\U00020000.txt",  u"plain/\u4e2d\u6587.txt",
        u"\u00fc/plain.txt",
    };
    if (!fw::kPathsHaveDrives) {
        // Names that Windows cannot hold: trailing space, double quotes, invalid
        // UTF-8 bytes.
        names.push_back(u"\u00e9/trailing \u00e9 ");
        names.push_back(u"\u00e9/\"double \u00e9\"");
        names.push_back(u"\u00e9/\"");
        // The lone surrogates carry the bytes that are no UTF-8: \xDCE9 is the byte E9, an e acute
        // in Latin-1. A hex escape in C++ swallows every hex digit that follows, so the next
        // character in these names must not be one.
        names.push_back(u"bytes/latin1-\xDCE9t\xDCE9.txt");
        names.push_back(u"bytes\xDCFF/x.txt");
    }
    // Numbered contents make every file different, so two files that came home under each other's
    // names would fail the comparison.
    int n = 0;
    for (const std::u16string& name : names)
        ASSERT_TRUE(scratch.AddFile(u"root/" + name, "content " + std::to_string(++n)));
    // Left out of names on purpose: its path is plain ASCII, so it must stay where it is and add
    // no entry to the count checked after parking.
    ASSERT_TRUE(scratch.AddFile(u"root/plain/ascii.txt", "ascii"));
    auto before = Snapshot();

    EXPECT_EQ(RunOnRoot().output, kCleanRunOutput);
    // The folder's own name is ASCII, but its only file was parked, and a folder emptied that way
    // must not be left behind.
    EXPECT_FALSE(scratch.Exists(u"root/docs"));
    EXPECT_EQ(ListEntries(Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt"))).size(),
              names.size());

    EXPECT_EQ(RunOnRoot().output, kCleanRunOutput);
    // The snapshot was taken before parking, so equality also demands that the list, the
    // placeholders and the program's copy in the root are gone again.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Restoring, PlaceholderSpellingsAndOverflowingNumbers) {
    WriteList({u"7=seven\u00e9.txt", u"1=one\u00e9.txt", u"-7=minus\u00e9.txt"});
    // Read as number 7 in spite of the space, the zeros, the ending and the subfolder. Its file
    // must go to the root and not to sub, because entries are paths from the root.
    ASSERT_TRUE(scratch.AddFile(u"root/sub/~~~ 007.old", "seven"));
    // 4294967297 is 2^32 + 1, which cut to 32 bits would be 1 and match entry 1. The next name,
    // 2147483648, is 2^31, one more than a signed 32-bit number holds. Both must stay as they are.
    ASSERT_TRUE(scratch.AddFile(u"root/~~~4294967297", "wraps to one"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2147483648", "too large"));
    ASSERT_TRUE(scratch.AddFile(u"root/x~~~1", "not a placeholder"));
    // A negative number is a key like any other: this one belongs to entry -7 and must not be
    // mixed up with 7.
    ASSERT_TRUE(scratch.AddFile(u"root/~~~-7", "minus"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~8", "no entry"));
    fw::ProcessResult result = RunOnRoot();
    // Entry 1 has no placeholder and no file at its place: that file is missing.
    EXPECT_EQ(result.exitCode, fw::ExitStatusOfCode(fw::kErrorFileNotFound));
    EXPECT_NE(result.output.find("Error Code: (" + std::to_string(fw::kErrorFileNotFound) + ")"),
              std::string::npos);
    EXPECT_EQ(scratch.ReadBytes(u"root/seven\u00e9.txt"), "seven");
    EXPECT_EQ(scratch.ReadBytes(u"root/minus\u00e9.txt"), "minus");
    EXPECT_FALSE(scratch.Exists(u"root/one\u00e9.txt"));
    EXPECT_TRUE(scratch.Exists(u"root/~~~4294967297"));
    EXPECT_TRUE(scratch.Exists(u"root/~~~2147483648"));
    EXPECT_TRUE(scratch.Exists(u"root/x~~~1"));
    EXPECT_TRUE(scratch.Exists(u"root/~~~8"));
    // Entry 1 is still waiting for its placeholder, written compactly.
    EXPECT_EQ(scratch.ReadBytes(u"root/~FileList~.txt"),
              Utf16LeFile({u"[" + ProgramSection() + u"]", u"1=one\u00e9.txt"}));
}

TEST_F(Restoring, ReplacesExistingFilesKeepingTheOldestBackup) {
    // Written with spaces around the equals sign here and without them in the second round; both
    // must give the suffix "old".
    WriteSettings("[update]\r\nbackup = old\r\n");
    WriteList({u"1=d\\\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "second"));
    ASSERT_TRUE(scratch.AddFile(u"root/d/\u00e9.txt", "first"));
    EXPECT_EQ(RunOnRoot().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root/d/\u00e9.txt"), "second");
    EXPECT_EQ(scratch.ReadBytes(u"root_old/d/\u00e9.txt"), "first");
    EXPECT_FALSE(scratch.Exists(u"root/~SP-Update~.txt"));
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));

    // Second round: the backup of "first" survives.
    WriteSettings("[update]\r\nbackup=old\r\n");
    WriteList({u"1=d\\\u00e9.txt"});
    // The file at the target now holds "second". The backup tree already has a file at that path,
    // so "second" must not take its place: the state before the first update is the one worth
    // keeping.
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "third"));
    EXPECT_EQ(RunOnRoot().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root/d/\u00e9.txt"), "third");
    EXPECT_EQ(scratch.ReadBytes(u"root_old/d/\u00e9.txt"), "first");
}

TEST_F(Restoring, WithoutSettingsOrWithEmptySuffixTheFileIsSimplyReplaced) {
    // Three ways to have no suffix: no settings file at all, the key with nothing after it, and
    // the key under a section that is not [update]. Each round starts from the file the one before
    // restored, which AddFile sets back to "old".
    for (const char* settings : {"", "[update]\r\nbackup=\r\n", "[other]\r\nbackup=old\r\n"}) {
        if (*settings) WriteSettings(settings);
        WriteList({u"1=\u00e9.txt"});
        ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "new"));
        ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "old"));
        EXPECT_EQ(RunOnRoot().output, kCleanRunOutput) << settings;
        EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "new");
        EXPECT_FALSE(scratch.Exists(u"root_old"));
    }
}

TEST_F(Restoring, RootGivenRelativelyKeepsItsBackupTreeOutsideIt) {
    WriteSettings("[update]\r\nbackup=old\r\n");
    WriteList({u"1=\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "new"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9.txt", "old"));
    // The program runs inside the root and is given only a dot. Adding the suffix to that text
    // would give "._old", a folder inside the tree being restored; the root's real name has to be
    // found first to get root_old beside it.
    EXPECT_EQ(RunFernwick({u"."}, Root()).output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root_old/\u00e9.txt"), "old");
    EXPECT_FALSE(scratch.Exists(u"root/._old"));
}

TEST_F(Restoring, AListWrittenUnderAnotherProgramNameIsKeptAndNamed) {
    // A second download saved as "fernwick (1)" reads no entry of the list: every
    // placeholder would lose its name if the list were taken as empty.
    WriteList({u"1=\u00e9.txt"}, u"SomeoneElse");
    WriteSettings("[update]\r\nbackup=old\r\n");
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "kept"));
    // Holds names only, which is why the placeholder's bytes are checked on their own at the end.
    const std::set<std::u16string> before = scratch.ListTree();
    fw::ProcessResult result = RunOnRoot();
    EXPECT_EQ(result.exitCode, fw::kErrorInvalidData);
    EXPECT_NE(result.output.find("'SomeoneElse'"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("  keeping '~~~1'"), std::string::npos) << result.output;
    EXPECT_EQ(scratch.ListTree(), before);
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "kept");
}

TEST_F(Restoring, TestModeTouchesNothingAndPrintsZero) {
    WriteList({u"1=\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "x"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "localized but not looked at"));
    auto before = Snapshot();
    // The list alone decides the answer, so the file with a localized name that lies beside it
    // doesn't change the digit. The output is compared whole: the digit stands without a line end
    // or any start and finish lines.
    fw::ProcessResult result = RunFernwick({u"-test", Root()});
    EXPECT_EQ(result.output, "0");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Restoring, InterruptedRunIsFinishedByTheNextOne) {
    WriteList({u"1=a\\\u00e9.txt", u"2=b\\\u00fc.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "one"));
    // Entry 2's placeholder is nowhere yet and its file is not home: reported,
    // and kept.
    EXPECT_EQ(RunOnRoot().exitCode, fw::ExitStatusOfCode(fw::kErrorFileNotFound));
    // The finished entry is taken out and the open one kept, so the list on disk is what the next
    // run can carry on from.
    EXPECT_EQ(scratch.ReadBytes(u"root/~FileList~.txt"),
              Utf16LeFile({u"[" + ProgramSection() + u"]", u"2=b\\\u00fc.txt"}));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "two"));
    EXPECT_EQ(RunOnRoot().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root/a/\u00e9.txt"), "one");
    EXPECT_EQ(scratch.ReadBytes(u"root/b/\u00fc.txt"), "two");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(Restoring, TargetThatCannotBeReplacedKeepsPlaceholderAndEntry) {
    WriteList({u"1=\u00e9"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "x"));
    // A file inside makes the folder one that cannot be removed without loss. The run must report
    // that the place is taken and leave the folder, the placeholder and the entry alone, so that
    // the user can clear the place and run again.
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9/inside.txt", "a folder stands at the target"));
    fw::ProcessResult result = RunOnRoot();
    EXPECT_EQ(result.exitCode, fw::kErrorAlreadyExists);
    EXPECT_NE(result.output.find(ErrorLine(fw::kErrorAlreadyExists)), std::string::npos);
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "x");
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9/inside.txt"), "a folder stands at the target");
    EXPECT_EQ(ListEntries(Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt"))).size(), 1u);
}

TEST_F(Restoring, EntriesThatWouldLeaveTheRootAreRefused) {
    // Each entry tries another form: climbing at once, climbing after going down (a, back to the
    // root, then above it), absolute paths with either slash, an empty part, a dot part, and
    // climbing with forward slashes. The last two forms matter on every platform, since both
    // slashes separate folders in an entry.
    std::vector<std::u16string> entries = {
        u"1=..\\escaped1.txt",     u"2=a\\..\\..\\escaped2.txt",
        u"3=\\abs3.txt",           u"4=/abs4.txt",
        u"5=a\\\\b5.txt",          u"6=.\\dot6.txt",
        u"7=a/../../escaped7.txt",
    };
    if (fw::kPathsHaveDrives) {
        // Forms that mean something only where paths have drives: a path relative to a drive's
        // current folder, a colon that opens a named stream, and a ".. " part whose trailing space
        // Windows drops, which turns it into a step up.
        entries.push_back(u"8=C:escaped8.txt");
        entries.push_back(u"9=x:stream9");
        entries.push_back(u"10=a\\.. \\..\\escaped10.txt");
    }
    WriteList(entries);
    // Counting starts at 1 to match the keys above. Every entry needs its placeholder: without one
    // the run would report a missing file and never come to judge the path.
    for (size_t i = 1; i <= entries.size(); ++i)
        ASSERT_TRUE(scratch.AddFile(u"root/sub/~~~" + fw::Utf8ToUtf16(std::to_string(i)), "p"));
    auto before = Snapshot();
    fw::ProcessResult result = RunOnRoot();
    EXPECT_EQ(result.exitCode, fw::kErrorInvalidName);
    EXPECT_EQ(Snapshot(), before);
    std::set<std::u16string> outside;
    for (const std::u16string& entry : scratch.ListTree())
        if (entry.substr(0, 5) != u"root/") outside.insert(entry);
    // The streamed text is evaluated only when the check fails, so begin() is not dereferenced on
    // an empty set.
    EXPECT_TRUE(outside.empty()) << Printable(*outside.begin());
}

// A list and settings file copied with their read-only attribute (from optical media, by
// tools that keep attributes) are the run's own: restoring changes and deletes them as any
// others. Wine, run as root, writes over read-only files anyway, and so does root on POSIX:
// there this shows only that the clearing breaks nothing.
TEST_F(Restoring, AReadOnlyListAndSettingsFileAreChangedAndDeleted) {
    WriteList({u"1=\u00e9.txt", u"2=\u00fc.txt"});
    WriteSettings("[update]\r\nbackup=old\r\n");
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "e"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "u"));
    ASSERT_TRUE(scratch.AddFolder(u"root/\u00fc.txt")); // a folder is never replaced
    for (const char16_t* own : {u"root/~FileList~.txt", u"root/~SP-Update~.txt"}) {
        const std::u16string path = scratch.PathOf(own);
        ASSERT_TRUE(fwtest::SetAttributesAt(path, fw::GetAttributes(path) | fw::kAttrReadOnly));
    }
    fw::ProcessResult result = RunOnRoot();
    // The folder in the way of entry 2 makes this run end with an open entry, so the read-only
    // list has to be rewritten. Once the folder is gone, the second run has to delete both the
    // list and the settings. The two runs thus cover changing and deleting.
    EXPECT_EQ(result.exitCode, fw::kErrorAlreadyExists) << result.output;
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "e");
    EXPECT_EQ(Entries(), (std::map<std::u16string, std::u16string>{{u"2", u"\u00fc.txt"}}));

    ASSERT_TRUE(RemoveTree(scratch.PathOf(u"root/\u00fc.txt")));
    result = RunOnRoot();
    EXPECT_EQ(result.output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00fc.txt"), "u");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
    EXPECT_FALSE(scratch.Exists(u"root/~SP-Update~.txt"));
}

// A tree parked on POSIX can carry names that Windows reads as devices: on Windows they stay
// parked, on POSIX they come home.
TEST_F(Restoring, DeviceNamesStayParkedOnWindows) {
    // Covers what makes a device name hard to spot: an ending after it, mixed letter case, a
    // superscript digit in place of a plain one, the name as a folder, a space before the ending,
    // and a console name with a dollar sign.
    const std::vector<std::u16string> refusedOnWindows = {
        u"\u00e9\\con.txt", u"\u00e9\\NUL",       u"\u00e9\\Com\u00b9.log",
        u"aux\\\u00e9",     u"\u00e9\\LPT0 .txt", u"\u00e9\\CONOUT$",
    };
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < refusedOnWindows.size(); ++i) {
        const std::u16string key = fw::Utf8ToUtf16(std::to_string(i + 1));
        lines.push_back(key + u"=" + refusedOnWindows[i]);
        ASSERT_TRUE(scratch.AddFile(u"root/~~~" + key, "p" + std::to_string(i + 1)));
    }
    // Begins with "con" but is no device. It must come home on both platforms, which shows that
    // whole names are compared and not their beginnings.
    lines.push_back(u"99=\u00e9\\console.txt");
    ASSERT_TRUE(scratch.AddFile(u"root/~~~99", "plain"));
    WriteList(lines);
    fw::ProcessResult result = RunOnRoot();
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9/console.txt"), "plain");
    if (fw::kPathsHaveDrives) {
        EXPECT_EQ(result.exitCode, fw::kErrorInvalidName);
        std::map<std::u16string, std::u16string> left = ListEntries(
            Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt")));
        // The size is checked before the loop because operator[] adds an empty entry for a key
        // that is missing.
        EXPECT_EQ(left.size(), refusedOnWindows.size());
        for (size_t i = 0; i < refusedOnWindows.size(); ++i) {
            const std::u16string key = fw::Utf8ToUtf16(std::to_string(i + 1));
            EXPECT_EQ(left[key], refusedOnWindows[i]) << Printable(refusedOnWindows[i]);
            EXPECT_EQ(scratch.ReadBytes(u"root/~~~" + key), "p" + std::to_string(i + 1))
                << Printable(refusedOnWindows[i]);
        }
    } else {
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
        for (size_t i = 0; i < refusedOnWindows.size(); ++i) {
            std::u16string place = refusedOnWindows[i];
            for (char16_t& c : place)
                if (c == u'\\') c = u'/';
            EXPECT_EQ(scratch.ReadBytes(u"root/" + place), "p" + std::to_string(i + 1))
                << Printable(place);
        }
    }
}

TEST_F(Restoring, NeverWritesThroughALink) {
    ASSERT_TRUE(scratch.AddFolder(u"outside"));
    ASSERT_TRUE(scratch.AddFolder(u"root/d/real"));
    // The last argument says that the link stands for a folder. One link lies directly in the
    // root, the other beside a plain folder in d, so that both a first and a later part of a path
    // are tried.
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside"), scratch.PathOf(u"root/link"), true) ||
        !fw::CreateSymbolicLink(scratch.PathOf(u"outside"), scratch.PathOf(u"root/d/link"), true))
        GTEST_SKIP() << "this platform or user cannot create symbolic links";
    // Folders found plain for one file must not vouch for a link beside or below them.
    WriteList({u"1=link\\\u00e9.txt", u"2=d\\real\\\u00e9.txt", u"3=d\\link\\\u00fc.txt",
               u"4=d\\real\\x\\\u00e9.txt"});
    for (const char16_t* n : {u"1", u"2", u"3", u"4"})
        ASSERT_TRUE(scratch.AddFile(u"root/~~~" + std::u16string(n), "p"));
    fw::ProcessResult result = RunOnRoot();
    // Entries 1 and 3 lead through links and are refused, while 2 and 4 still come home; entry 4
    // also needs the folder x to be made. One refused entry sets the exit code but doesn't stop
    // the others.
    EXPECT_EQ(result.exitCode, fw::kErrorInvalidName);
    std::set<std::u16string> outside;
    for (const std::u16string& entry : scratch.ListTree())
        if (entry.compare(0, 8, u"outside/") == 0) outside.insert(entry);
    EXPECT_EQ(outside, std::set<std::u16string>{u"outside/"});
    EXPECT_TRUE(scratch.Exists(u"root/~~~1"));
    EXPECT_TRUE(scratch.Exists(u"root/~~~3"));
    EXPECT_EQ(scratch.ReadBytes(u"root/d/real/\u00e9.txt"), "p");
    EXPECT_EQ(scratch.ReadBytes(u"root/d/real/x/\u00e9.txt"), "p");
}

TEST_F(Restoring, FoldersTheWalkWentIntoDoNotVouchForALinkBesideThem) {
    ASSERT_TRUE(scratch.AddFolder(u"outside"));
    ASSERT_TRUE(scratch.AddFolder(u"root/d/real"));
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside"), scratch.PathOf(u"root/d/link"), true))
        GTEST_SKIP() << "this platform or user cannot create symbolic links";
    // Met inside d/real, so the walk has gone into d and d/real before either file.
    WriteList({u"1=d\\link\\\u00e9.txt", u"2=d\\real\\\u00fc.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/d/real/~~~1", "1"));
    ASSERT_TRUE(scratch.AddFile(u"root/d/real/~~~2", "2"));
    fw::ProcessResult result = RunOnRoot();
    EXPECT_EQ(result.exitCode, fw::kErrorInvalidName);
    EXPECT_FALSE(scratch.Exists(u"outside/\u00e9.txt"));
    // A refused placeholder stays in the folder where the walk met it; it is not moved up to the
    // root.
    EXPECT_EQ(scratch.ReadBytes(u"root/d/real/~~~1"), "1");
    EXPECT_EQ(scratch.ReadBytes(u"root/d/real/\u00fc.txt"), "2");
}

TEST_F(Restoring, BackupPathThroughALinkIsRefusedAndTheTargetKept) {
    ASSERT_TRUE(scratch.AddFolder(u"outside"));
    ASSERT_TRUE(scratch.AddFolder(u"root_old"));
    // The link sits in the backup tree, so the entry's own path is plain and only the place for
    // the backup leads outside.
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside"), scratch.PathOf(u"root_old/d"), true))
        GTEST_SKIP() << "this platform or user cannot create symbolic links";
    WriteSettings("[update]\r\nbackup=old\r\n");
    WriteList({u"1=d\\\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "new"));
    ASSERT_TRUE(scratch.AddFile(u"root/d/\u00e9.txt", "old"));
    fw::ProcessResult result = RunOnRoot();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(scratch.Exists(u"outside/\u00e9.txt"));
    // With no backup possible, replacing the target would lose the only copy of "old". The restore
    // of this entry is given up as a whole, and both versions stay.
    EXPECT_EQ(scratch.ReadBytes(u"root/d/\u00e9.txt"), "old");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "new");
}

TEST_F(Restoring, SuffixThatIsNotAPlainFolderNameRestoresNothing) {
    // Each would put the backup tree somewhere other than in one folder beside the root. A colon
    // is refused only where paths have drives; elsewhere it is an ordinary character in a name.
    std::vector<std::string> suffixes = {"../x", "a/b", "a\\b", "..", "."};
    if (fw::kPathsHaveDrives) suffixes.push_back("c:x");
    for (const std::string& suffix : suffixes) {
        WriteSettings("[update]\r\nbackup=" + suffix + "\r\n");
        WriteList({u"1=\u00e9.txt"});
        ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "p"));
        fw::ProcessResult result = RunOnRoot();
        // Compared whole, so an error line for any single entry would fail it: the suffix is
        // judged before the first file is touched. List, settings and placeholder survive each
        // round and are written over by the next.
        EXPECT_EQ(result.output,
                  "\nFernwick started.\nFernwick: Backup suffix '" + suffix +
                      "' is not a plain folder name.\n\nFernwick finished with code " +
                      std::to_string(fw::kErrorInvalidName) + ".\n");
        EXPECT_EQ(result.exitCode, fw::kErrorInvalidName);
        EXPECT_TRUE(scratch.Exists(u"root/~~~1"));
        EXPECT_TRUE(scratch.Exists(u"root/~FileList~.txt"));
        EXPECT_EQ(RunFernwick({u"-test", Root()}).output, "0") << "test mode ignores the suffix";
    }
}

TEST_F(Restoring, EntriesWhoseFileCameHomeAreDroppedAndMissingFilesReported) {
    // A run cut short after moving a file home but before removing its entry left
    // entry 1.
    WriteList({u"1=a\\\u00e9.txt", u"2=b\\\u00fc.txt"});
    // Entry 1 has no placeholder, but its file is in place, so it counts as done. Only entry 2 has
    // anything to move.
    ASSERT_TRUE(scratch.AddFile(u"root/a/\u00e9.txt", "home"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "two"));
    ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", "[update]\r\nbackup=old\r\n"));
    EXPECT_EQ(RunOnRoot().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root/a/\u00e9.txt"), "home");
    EXPECT_EQ(scratch.ReadBytes(u"root/b/\u00fc.txt"), "two");
    // The full listing also shows that no root_old was made: a backup was asked for, but no file
    // was replaced.
    EXPECT_EQ(scratch.ListTree(),
              (std::set<std::u16string>{u"root/", u"root/a/", u"root/a/\u00e9.txt", u"root/b/",
                                        u"root/b/\u00fc.txt"}));

    // A file neither parked nor home is missing: its entry stays and the run says
    // so.
    WriteList({u"1=gone\u00e9.txt", u"2=here\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/here\u00e9.txt", "here"));
    fw::ProcessResult result = RunOnRoot();
    EXPECT_EQ(result.exitCode, fw::ExitStatusOfCode(fw::kErrorFileNotFound));
    EXPECT_NE(result.output.find(ErrorLine(fw::kErrorFileNotFound)), std::string::npos);
    EXPECT_EQ(Entries(), (std::map<std::u16string, std::u16string>{{u"1", u"gone\u00e9.txt"}}));
}

TEST_F(Restoring, AnEntryNamingItsOwnPlaceholderIsRefused) {
    // Source and target are the same file. Clearing the target to make room, as for any other
    // entry, would destroy the only copy. Entry 2 shows that the rest of the list is still worked
    // through.
    WriteList({u"1=~~~1", u"2=\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "only copy"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "two"));
    fw::ProcessResult result = RunOnRoot();
    EXPECT_EQ(result.exitCode, fw::kErrorInvalidName);
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "only copy");
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "two");
    EXPECT_EQ(Entries(), (std::map<std::u16string, std::u16string>{{u"1", u"~~~1"}}));
}

TEST_F(Restoring, TwoEntriesForOnePlaceAndLetterCaseTwinsAreRefusedInEveryRun) {
    // Two entries naming one path, and two names that differ only in letter case:
    // on a file system that ignores case, as under Windows, the second of the twins
    // names the first one's file.
    ASSERT_TRUE(scratch.AddFile(u"root/probe-case", "p"));
    // Asks the file system itself, as letter case can be ignored on platforms other than Windows
    // too.
    bool ignoresCase = scratch.Exists(u"root/PROBE-CASE");
    ASSERT_TRUE(fwtest::DeleteEntryAt(scratch.PathOf(u"root/probe-case")));
    WriteList({u"1=d\\dup\u00e9.txt", u"2=d/dup\u00e9.txt", u"3=c\\Twin\u00c9.txt",
               u"4=c\\twin\u00e9.txt"});
    for (const char16_t* n : {u"1", u"2", u"3", u"4"})
        ASSERT_TRUE(scratch.AddFile(u"root/~~~" + std::u16string(n), Printable(n)));
    // The second run starts from a different state: entry 3 is gone from the list and its file is
    // home. Where case is ignored, entry 4 now looks like an ordinary entry with an old file at
    // its place, and replacing that file would lose "3". It must be refused all the same.
    for (int run = 1; run <= 2; ++run) {
        fw::ProcessResult result = RunOnRoot();
        EXPECT_EQ(result.exitCode, fw::kErrorAlreadyExists) << "run " << run;
        EXPECT_NE(result.output.find(ErrorLine(fw::kErrorAlreadyExists)), std::string::npos);
        EXPECT_FALSE(scratch.Exists(u"root/d/dup\u00e9.txt")) << "run " << run;
        EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "1");
        EXPECT_EQ(scratch.ReadBytes(u"root/~~~2"), "2");
        EXPECT_EQ(scratch.ReadBytes(u"root/c/Twin\u00c9.txt"), "3");
        std::map<std::u16string, std::u16string> left{{u"1", u"d\\dup\u00e9.txt"},
                                                      {u"2", u"d/dup\u00e9.txt"}};
        if (ignoresCase) {
            EXPECT_EQ(scratch.ReadBytes(u"root/~~~4"), "4") << "run " << run;
            left[u"4"] = u"c\\twin\u00e9.txt";
        } else {
            EXPECT_EQ(scratch.ReadBytes(u"root/c/twin\u00e9.txt"), "4");
        }
        EXPECT_EQ(Entries(), left) << "run " << run;
    }
}

TEST_F(Restoring, OnlyTheRootsPlaceholderIsTakenForItsNumber) {
    WriteList({u"1=\u00e9.txt", u"2=\u00fc.txt"});
    // Both this name and ~~~001 can be read as number 1, and such spellings are accepted when
    // nothing better exists. The exact ~~~1 in the root goes first, and the two others are left as
    // the user's files.
    ASSERT_TRUE(scratch.AddFile(u"root/docs/~~~1.bak", "user's own"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~001", "user's too"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "parked"));
    // Entry 2's file came home in a run cut short; a file spelled like its
    // placeholder elsewhere must not be moved over it.
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "home"));
    ASSERT_TRUE(scratch.AddFile(u"root/docs/~~~2.bak", "user's third"));
    EXPECT_EQ(RunOnRoot().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9.txt"), "parked");
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00fc.txt"), "home");
    EXPECT_EQ(scratch.ReadBytes(u"root/docs/~~~1.bak"), "user's own");
    EXPECT_EQ(scratch.ReadBytes(u"root/docs/~~~2.bak"), "user's third");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~001"), "user's too");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(Restoring, ReplacesReadOnlyAndDeeplyPlacedTargetsKeepingTheirBackups) {
    WriteSettings("[update]\r\nbackup=old\r\n");
    // Beyond 260 code units in full, though the entry itself fits the list.
    std::u16string folder = std::u16string(100, u'f') + u"/" + std::u16string(100, u'g');
    std::u16string deep = folder + u"/deep\u00e9-" + std::u16string(40, u'h') + u".txt";
    // The folders take 201 units and the file name 50 more after a slash, 252 in all. With the
    // scratch path in front this passes 260, and the check keeps the test from losing its point
    // where that path is short.
    ASSERT_GT(scratch.PathOf(u"root/" + deep).size(), 260u);
    std::u16string deepEntry = deep;
    for (char16_t& c : deepEntry)
        if (c == u'/') c = u'\\';
    WriteList({u"1=ro\u00e9.txt", u"2=" + deepEntry});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "new ro"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "new deep"));
    ASSERT_TRUE(scratch.AddFile(u"root/ro\u00e9.txt", "old ro"));
    ASSERT_TRUE(scratch.AddFile(u"root/" + deep, "old deep"));
    std::u16string readOnly = scratch.PathOf(u"root/ro\u00e9.txt");
    // Adds the mark to the attributes already there. Restoring has to get past it both to move the
    // old file into the backup tree and to put the new one in its place.
    ASSERT_TRUE(fwtest::SetAttributesAt(readOnly, fw::GetAttributes(readOnly) | fw::kAttrReadOnly));
    EXPECT_EQ(RunOnRoot().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root/ro\u00e9.txt"), "new ro");
    EXPECT_EQ(scratch.ReadBytes(u"root_old/ro\u00e9.txt"), "old ro");
    EXPECT_EQ(scratch.ReadBytes(u"root/" + deep), "new deep");
    EXPECT_EQ(scratch.ReadBytes(u"root_old/" + deep), "old deep");
}

TEST_F(Restoring, ALinkAtTheTargetIsBackedUpAsTheLinkAndReplaced) {
    ASSERT_TRUE(scratch.AddFile(u"outside/kept.txt", "outside"));
    ASSERT_TRUE(scratch.AddFolder(u"root"));
    // One link leads to a file, the other to nothing. The second matters because a check that
    // follows links would report its place as free.
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside/kept.txt"),
                                scratch.PathOf(u"root/linked\u00e9.txt"), false) ||
        !fw::CreateSymbolicLink(scratch.PathOf(u"outside/nothing.txt"),
                                scratch.PathOf(u"root/dangling\u00e9.txt"), false))
        GTEST_SKIP() << "this platform or user cannot create symbolic links";
    WriteSettings("[update]\r\nbackup=old\r\n");
    WriteList({u"1=linked\u00e9.txt", u"2=dangling\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "one"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "two"));
    EXPECT_EQ(RunOnRoot().output, kCleanRunOutput);
    EXPECT_EQ(scratch.ReadBytes(u"root/linked\u00e9.txt"), "one");
    EXPECT_EQ(scratch.ReadBytes(u"root/dangling\u00e9.txt"), "two");
    // Writing through the first link would have changed this file, and writing through the second
    // would have created nothing.txt.
    EXPECT_EQ(scratch.ReadBytes(u"outside/kept.txt"), "outside");
    EXPECT_FALSE(scratch.Exists(u"outside/nothing.txt"));
    // The backups are links to the same places, not copies of what they point to.
    for (const char16_t* name : {u"root_old/linked\u00e9.txt", u"root_old/dangling\u00e9.txt"})
        EXPECT_NE(fw::GetAttributes(scratch.PathOf(name)) & fw::kAttrReparsePoint, 0u)
            << Printable(name);
    // Looking up the backup's identity follows the link, so a match with kept.txt shows that it
    // still leads to the same file. The dangling link has no file to compare.
    fw::FileIdentity kept, backup;
    ASSERT_TRUE(fw::GetFileIdentity(scratch.PathOf(u"outside/kept.txt"), kept));
    ASSERT_TRUE(fw::GetFileIdentity(scratch.PathOf(u"root_old/linked\u00e9.txt"), backup));
    EXPECT_TRUE(kept.SameAs(backup));
}

TEST_F(Restoring, AnEntryHoldingANulNeverReachesThePlatform) {
    ASSERT_TRUE(scratch.AddFile(u"parent/root/~~~1", "p"));
    ASSERT_TRUE(scratch.AddFile(u"parent/sibling.txt", "s"));
    std::u16string parent = scratch.PathOf(u"parent");
    // Cut off at the NUL, the entry below would read "..", the folder above the root. The mark is
    // a tripwire: a run that took that folder for its target and cleared its read-only attribute
    // before replacing it would leave a trace here.
    ASSERT_TRUE(fwtest::SetAttributesAt(parent, fw::GetAttributes(parent) | fw::kAttrReadOnly));
    // Wine keeps no read-only attribute on a folder; the snapshot below still
    // holds there.
    bool parentMarked = (fw::GetAttributes(parent) & fw::kAttrReadOnly) != 0;
    // The NUL is added on its own because a string built from a literal ends at the first one.
    std::u16string entry = u"1=..";
    entry.push_back(u'\0');
    ASSERT_TRUE(scratch.AddFile(u"parent/root/~FileList~.txt",
                                Utf16LeFile({u"[" + ProgramSection() + u"]", entry})));
    auto before = Snapshot();
    fw::ProcessResult result = RunFernwick({scratch.PathOf(u"parent/root")});
    // Read before the mark is taken off, since the check further down needs the state the run
    // left. The mark goes before any check, so a failure doesn't leave a read-only folder behind.
    uint32_t parentAttributes = fw::GetAttributes(parent);
    fwtest::SetAttributesAt(parent, parentAttributes & ~fw::kAttrReadOnly);
    EXPECT_EQ(result.exitCode, fw::kErrorInvalidName) << result.output;
    if (parentMarked) {
        EXPECT_NE(parentAttributes & fw::kAttrReadOnly, 0u);
    }
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
} // namespace fwtest
