// Restoring runs on lists and trees that would make a careless run lose a name or write outside
// the root: entries naming the run's own files, repeated keys, lists it cannot read, and a
// backup tree that is a link.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "core/exit_status.h"
#include "fs/platform.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fwtest {
namespace {

// Prepares a root with a name list and placeholders, runs the built program on it and checks which
// files moved, which entries remain and how the run ended. A test writes its list and files first,
// then restores, then reads the folder back from disk. Where a refusal must last, the run is
// repeated on the same folder, so that a first run cannot quietly turn a bad list into an
// acceptable one. Tests that loop over cases remove the root before each, as files restored by one
// case would otherwise pass for the work of the next.
class HostileList : public ScratchTest {
protected:
    // Each entry is a raw key=target line and goes in unchecked, which lets a test write repeated
    // keys and forbidden targets.
    void WriteList(const std::vector<std::u16string>& entries) {
        std::vector<std::u16string> lines = {u"[" + ProgramSection() + u"]"};
        lines.insert(lines.end(), entries.begin(), entries.end());
        ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt", Utf16LeFile(lines)));
    }
    std::map<std::u16string, std::u16string> Entries() {
        return ListEntries(Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt")));
    }
    fw::ProcessResult Restore() { return RunFernwick({scratch.PathOf(u"root")}); }
    // The folder's own entry, outside/, matches the eight characters too, so an untouched folder
    // gives a set of one and not an empty set.
    std::set<std::u16string> Outside() {
        std::set<std::u16string> outside;
        for (const std::u16string& entry : scratch.ListTree())
            if (entry.compare(0, 8, u"outside/") == 0) outside.insert(entry);
        return outside;
    }
};

TEST_F(HostileList, AnEntryNamingAPlaceholderOrARunFileIsRefused) {
    struct Case {
        // Becomes the target of entry 1. The first value is the name of the file parked for entry
        // 2, the second spells it with a space, and ~filelist~.TXT differs from the list's name
        // only in letter case.
        const char16_t* target;
    } cases[] = {{u"~~~2"},           {u"~~~ 2"},           {u"~FileList~.txt"},
                 {u"~filelist~.TXT"}, {u"~SP-Update~.txt"}, {u"~FileList~.txt.new"},
                 {u"~FileList~.lock"}};
    for (const Case& c : cases) {
        if (scratch.Exists(u"root")) {
            ASSERT_TRUE(fwtest::RemoveTree(scratch.PathOf(u"root")));
        }
        // Entry 2 is an ordinary one, there to show that refusing entry 1 does not stop the rest
        // of the run.
        WriteList({u"1=" + std::u16string(c.target), u"2=x\\\u00e9.txt"});
        ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "one"));
        ASSERT_TRUE(scratch.AddFile(u"root/~~~2", "two"));
        const std::string list = scratch.ReadBytes(u"root/~FileList~.txt");
        fw::ProcessResult result = Restore();
        // The refusal decides the exit code although the other file was restored.
        EXPECT_EQ(result.exitCode, fw::kErrorInvalidName) << Printable(c.target);
        // The second file went home, the first is still parked with its entry.
        EXPECT_EQ(scratch.ReadBytes(u"root/x/\u00e9.txt"), "two") << Printable(c.target);
        EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "one") << Printable(c.target);
        // Entry 2 has left the list with its file, while entry 1 keeps its target as written.
        // Without that entry nothing would say where ~~~1 belongs.
        EXPECT_EQ(Entries(),
                  (std::map<std::u16string, std::u16string>{{u"1", std::u16string(c.target)}}))
            << Printable(c.target);
    }
}

TEST_F(HostileList, ARepeatedKeyIsRefusedInEveryRun) {
    // Both lines claim ~~~1, so the file could go to a or to b, and choosing either would lose the
    // other name.
    WriteList({u"1=a\\\u00e91.txt", u"1=b\\\u00e92.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "one"));
    // The second run must meet the same refusal: had the first dropped one of the two lines, this
    // one would move the file.
    for (int run = 1; run <= 2; ++run) {
        fw::ProcessResult result = Restore();
        EXPECT_EQ(result.exitCode, fw::kErrorInvalidData) << result.output;
        EXPECT_NE(result.output.find("appears more than once"), std::string::npos) << result.output;
        EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "one");
        // Not even the folders on the way to the two targets may be made.
        EXPECT_FALSE(scratch.Exists(u"root/a"));
        EXPECT_FALSE(scratch.Exists(u"root/b"));
    }
}

TEST_F(HostileList, AListThatCannotBeReadChangesNothingAndIsReported) {
    const std::u16string list = scratch.PathOf(u"root/~FileList~.txt");
    const std::string bytes = Utf16LeFile({u"[" + ProgramSection() + u"]", u"1=\u00e9.txt"});
    struct Case {
        const char* what;
        std::function<bool()> make; // false: this platform or user cannot make the case
    } cases[] = {
        {"a link to a list elsewhere",
         [&] {
             // The list's bytes are good, so the refusal has to come from the link itself. The
             // target lies beside the root and is not removed with it.
             return scratch.AddFile(u"elsewhere.txt", bytes) && !fwtest::RunningUnderWine() &&
                    fw::CreateSymbolicLink(scratch.PathOf(u"elsewhere.txt"), list, false);
         }},
        {"a named pipe", [&] { return fw::MakeNamedPipe(list); }},
        {"a list its user may not read",
         [&] {
             // A user whose rights override file modes could read the list despite mode 0, so the
             // case is left out there.
             return !fwtest::RunningUnderWine() && !fw::RunsWithFileAccessOverride() &&
                    scratch.AddFile(u"root/~FileList~.txt", bytes) && fw::SetPermissions(list, 0);
         }},
    };
    for (const Case& c : cases) {
        if (scratch.Exists(u"root")) {
            ASSERT_TRUE(fwtest::RemoveTree(scratch.PathOf(u"root")));
        }
        ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "parked"));
        ASSERT_TRUE(scratch.AddFile(u"root/plain/\u00e9.txt", "stays"));
        if (!c.make()) continue;
        // Taken once the case is made, so the link, pipe or unreadable file is itself part of what
        // must stay.
        const std::set<std::u16string> before = scratch.ListTree();
        for (int run = 1; run <= 2; ++run) {
            fw::ProcessResult result = Restore();
            EXPECT_NE(result.exitCode, 0) << c.what << ": " << result.output;
            EXPECT_NE(result.output.find("  reading the name list '~FileList~.txt'"),
                      std::string::npos)
                << c.what << ": " << result.output;
            // An unreadable list must not be taken for an absent one, which could end in a run
            // that reports success.
            EXPECT_EQ(result.output.find("finished successfully"), std::string::npos) << c.what;
            EXPECT_EQ(scratch.ListTree(), before) << c.what;
        }
        // Undoes the mode 0 of the last case; it is called after the other cases too, and its
        // result is not checked.
        fw::SetPermissions(list, 0644);
    }
}

TEST_F(HostileList, ABackupTreeThatIsALinkIsRefused) {
    ASSERT_TRUE(scratch.AddFolder(u"outside"));
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside"), scratch.PathOf(u"root_old"), true))
        GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(scratch.AddFile(u"root/~SP-Update~.txt", "[update]\r\nbackup=old\r\n"));
    WriteList({u"1=d\\\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "new"));
    // A file already at the target is what makes the run need a backup before it can restore.
    ASSERT_TRUE(scratch.AddFile(u"root/d/\u00e9.txt", "old"));
    fw::ProcessResult result = Restore();
    EXPECT_NE(result.exitCode, 0) << result.output;
    EXPECT_EQ(Outside(), std::set<std::u16string>{u"outside/"});
    // With no backup made, the old file is not replaced and the new one stays parked.
    EXPECT_EQ(scratch.ReadBytes(u"root/d/\u00e9.txt"), "old");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "new");
}

TEST_F(HostileList, AnEntryIsDroppedAsHomeOnlyWhenAFileStandsThere) {
    // No placeholder anywhere; at the places stand a folder, a file, and nothing.
    WriteList({u"1=dir\u00e9", u"2=file\u00e9.txt", u"3=gone\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFolder(u"root/dir\u00e9"));
    ASSERT_TRUE(scratch.AddFile(u"root/file\u00e9.txt", "home"));
    fw::ProcessResult result = Restore();
    EXPECT_EQ(result.exitCode, fw::ExitStatusOfCode(fw::kErrorFileNotFound)) << result.output;
    // Entry 2 goes because a file stands at its place. A folder of the right name does not count
    // for entry 1, and entry 3 has nothing there, so both stay listed and the run reports a file
    // not found.
    EXPECT_EQ(Entries(), (std::map<std::u16string, std::u16string>{{u"1", u"dir\u00e9"},
                                                                   {u"3", u"gone\u00e9.txt"}}));
}

} // namespace
} // namespace fwtest
