// Restoring runs decide from what the disk shows: a file left under two names by a move cut
// short, a placeholder the root still lists, and names of the run's own files that somebody
// else's entries have.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fs/attributes.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "namelist/parking_mark.h"
#include "tests/support/entry_calls.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

const char16_t kParked[] = u"root/d/\u00e9.txt";

class NamesOnDisk : public ScratchTest {
protected:
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    fw::ProcessResult RunOnRoot() { return RunFernwick({Root()}); }
    void WriteList(const std::vector<std::u16string>& entries) {
        ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt", ProgramListFile(entries)));
    }
    std::map<std::u16string, std::u16string> ListNow() {
        return ListEntries(Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt")));
    }
    // The file at its recorded place and as ~~~1, one file under two names.
    bool TwoNamesOfOneFile() {
        return scratch.AddFile(kParked, "home") &&
               fw::MakeHardLink(scratch.PathOf(kParked), scratch.PathOf(u"root/~~~1"));
    }
};

// A move by link and unlink, killed between the two, leaves the file under both names; the
// list holds its entry, and beside it the mark of a parking run when parking was cut short.
TEST_F(NamesOnDisk, AFileLeftUnderTwoNamesIsHomeAndItsPlaceholderGoes) {
    for (const bool parkingCutShort : {true, false}) {
        SCOPED_TRACE(parkingCutShort ? "parking cut short" : "restoring cut short");
        WriteList({u"1=d\\\u00e9.txt"});
        if (parkingCutShort) {
            fw::MarkParkingUnderWay(HeldFolderAt(Root()));
            ASSERT_TRUE(scratch.Exists(u"root/~Parking~.txt"));
        }
        if (!TwoNamesOfOneFile()) GTEST_SKIP() << "no hard links here";
        const fw::ProcessResult result = RunOnRoot();
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(scratch.ReadBytes(kParked), "home");
        EXPECT_FALSE(scratch.Exists(u"root/~~~1"));
        EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
        EXPECT_FALSE(scratch.Exists(u"root/~Parking~.txt"));
    }
}

// A third name is no move cut short: the user linked the file. Nothing is taken for done.
TEST_F(NamesOnDisk, AFileWithAThirdNameIsNoMoveCutShort) {
    WriteList({u"1=d\\\u00e9.txt"});
    if (!TwoNamesOfOneFile()) GTEST_SKIP() << "no hard links here";
    ASSERT_TRUE(fw::MakeHardLink(scratch.PathOf(kParked), scratch.PathOf(u"root/elsewhere")));
    const fw::ProcessResult result = RunOnRoot();
    EXPECT_NE(result.exitCode, 0) << result.output;
    EXPECT_EQ(scratch.ReadBytes(kParked), "home");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "home");
    EXPECT_EQ(ListNow()[u"1"], u"d\\\u00e9.txt");
}

// The last listing of the root decides: a file named as a placeholder keeps the list, though
// the list has no entry left for it, and the run says so once, however many folders it tidies
// after the list ran empty.
TEST_F(NamesOnDisk, APlaceholderTheRootStillListsKeepsTheListAndIsReportedOnce) {
    WriteList({u"1=d\\\u00e9.txt"});
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "parked"));
    ASSERT_TRUE(scratch.AddFile(u"root/~~~7", "no entry"));
    for (const char16_t* folder : {u"root/a/x", u"root/b/y", u"root/c/z"})
        ASSERT_TRUE(scratch.AddFolder(folder));
    const fw::ProcessResult result = RunOnRoot();
    EXPECT_NE(result.exitCode, 0);
    const std::string line = "the root folder holds '~~~7'";
    const size_t first = result.output.find(line);
    EXPECT_NE(first, std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(line, first + 1), std::string::npos) << result.output;
    EXPECT_EQ(scratch.ReadBytes(kParked), "parked");
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~7"), "no entry");
    EXPECT_TRUE(scratch.Exists(u"root/~FileList~.txt"));
    EXPECT_TRUE(ListNow().empty());
}

// Only a regular file at the temporary list's name is the run's own leftover; a link there
// (to a file outside the tree) or a folder stays through parking, restoring and a restoring
// run that rewrites the list it keeps.
TEST_F(NamesOnDisk, AnEntryNamedAsTheTemporaryListIsNotTheRunsOwn) {
    struct Case {
        const char* what;
        bool link;
    };
    for (const Case& c : {Case{"a link", true}, Case{"a folder", false}}) {
        SCOPED_TRACE(c.what);
        ScratchFolder fresh;
        const std::u16string root = fresh.PathOf(u"root");
        const std::u16string planted = fresh.PathOf(u"root/~FileList~.txt.new");
        ASSERT_TRUE(fresh.AddFile(u"outside.txt", "outside"));
        ASSERT_TRUE(fresh.AddFile(u"root/a/\u00e9.txt", "a"));
        ASSERT_TRUE(fresh.AddFile(u"root/b/\u00fc.txt", "b"));
        if (c.link) {
            if (!fw::CreateSymbolicLink(fresh.PathOf(u"outside.txt"), planted, false))
                GTEST_SKIP() << "no symbolic links here";
        } else {
            ASSERT_TRUE(fresh.AddFile(u"root/~FileList~.txt.new/inside", "inside"));
        }
        const auto plantedStays = [&] {
            const uint32_t attributes = fw::GetAttributes(planted);
            EXPECT_NE(attributes, fw::kInvalidAttributes);
            EXPECT_EQ((attributes & fw::kAttrReparsePoint) != 0, c.link);
            if (!c.link) {
                EXPECT_EQ(fresh.ReadBytes(u"root/~FileList~.txt.new/inside"), "inside");
            }
            EXPECT_EQ(fresh.ReadBytes(u"outside.txt"), "outside");
        };
        EXPECT_EQ(RunFernwick({root}).exitCode, 0);
        plantedStays();
        // One placeholder away: the run keeps its entry and rewrites the list.
        ASSERT_TRUE(fw::MoveTestEntry(fresh.PathOf(u"root/~~~2"), fresh.PathOf(u"away")));
        EXPECT_NE(RunFernwick({root}).exitCode, 0);
        plantedStays();
        ASSERT_TRUE(fw::MoveTestEntry(fresh.PathOf(u"away"), fresh.PathOf(u"root/~~~2")));
        EXPECT_EQ(RunFernwick({root}).exitCode, 0);
        plantedStays();
        EXPECT_EQ(fresh.ReadBytes(u"root/a/\u00e9.txt"), "a");
        EXPECT_EQ(fresh.ReadBytes(u"root/b/\u00fc.txt"), "b");
        EXPECT_FALSE(fresh.Exists(u"root/~FileList~.txt"));
    }
}

} // namespace
} // namespace fwtest
