// Runs of the built program on trees whose name list or root folder was damaged between runs
// (a list emptied or cut short, a placeholder without its entry, files under a placeholder's
// name, folder records that do not fit the tree): whatever the damage, no file is lost, no
// placeholder is given up, and a run that could not do everything says so.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/decimal_text.h"
#include "core/exit_status.h"
#include "fs/platform.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

const char16_t kList[] = u"root/~FileList~.txt";

struct DamagedCase {
    const char* name;
    // Lays out the tree, runs the program as often as the case needs and damages what the
    // runs left; the run under test follows.
    std::function<void(ScratchFolder&)> arrange;
    int runs;         // runs under test, one after another
    int32_t exitCode; // the code the last of them ends with (as ExitStatusOfCode maps it)
    // Files that must hold these bytes afterwards, wherever a run left them: each content
    // is found exactly once in the tree.
    std::vector<std::string> contents;
    // Paths that must exist afterwards with these bytes (a placeholder that must stay).
    std::map<std::u16string, std::string> at;
    bool listKept;
    bool posixOnly = false; // the case needs names a POSIX system cannot write exactly
    const char* said = "";  // what the last run's output must hold
};

fw::ProcessResult RunOn(ScratchFolder& scratch) { return RunFernwick({scratch.PathOf(u"root")}); }

void Park(ScratchFolder& scratch) {
    fw::ProcessResult result = RunOn(scratch);
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

void AddList(ScratchFolder& scratch, const std::vector<std::u16string>& lines) {
    ASSERT_TRUE(scratch.AddFile(kList, Utf16LeFile(lines)));
}

std::u16string Header() { return u"[" + ProgramSection() + u"]"; }

// A parked file whose entry is gone: its list was emptied.
void ParkThenEmptyTheList(ScratchFolder& scratch) {
    ASSERT_TRUE(scratch.AddFile(u"root/a/keep.txt", "K"));
    ASSERT_TRUE(scratch.AddFile(u"root/a/\u00e91.txt", "ONE"));
    Park(scratch);
    ASSERT_TRUE(scratch.AddFile(kList, ""));
}

// How often each content stands in the tree.
std::map<std::string, int> ContentCounts(ScratchFolder& scratch) {
    std::map<std::string, int> counts;
    for (const std::u16string& entry : scratch.ListTree())
        if (entry.back() != u'/') ++counts[scratch.ReadBytes(entry)];
    return counts;
}

const DamagedCase kCases[] = {
    {"an emptied list keeps the placeholder it no longer names, and the list with it",
     ParkThenEmptyTheList,
     1,
     fw::kErrorInvalidData,
     {"K", "ONE"},
     {{u"root/~~~1", "ONE"}},
     true},
    {"a run after that parks nothing over the kept placeholder",
     [](ScratchFolder& s) {
         ParkThenEmptyTheList(s);
         RunOn(s);
         ASSERT_TRUE(s.AddFile(u"root/a/\u00e92.txt", "TWO"));
     },
     2,
     fw::kErrorInvalidData,
     {"K", "ONE", "TWO"},
     {{u"root/~~~1", "ONE"}},
     true},
    {"a list with entries of its own keeps a placeholder it has no entry for",
     [](ScratchFolder& s) {
         AddList(s, {Header(), u"2=b\\\u00e92.txt"});
         ASSERT_TRUE(s.AddFile(u"root/~~~1", "ONE"));
         ASSERT_TRUE(s.AddFile(u"root/~~~2", "TWO"));
     },
     1,
     fw::kErrorInvalidData,
     {"ONE", "TWO"},
     {{u"root/~~~1", "ONE"}, {u"root/b/\u00e92.txt", "TWO"}},
     true},
    {"a parking run numbers around what stands under a placeholder's name without a list",
     [](ScratchFolder& s) {
         ASSERT_TRUE(s.AddFile(u"root/~~~1", "STRAY"));
         ASSERT_TRUE(s.AddFile(u"root/a/\u00e9.txt", "ONE"));
     },
     1,
     0,
     {"STRAY", "ONE"},
     {{u"root/~~~1", "STRAY"}, {u"root/~~~2", "ONE"}},
     true},
    {"and the restoring run after it brings its file home but keeps the list for the stray",
     [](ScratchFolder& s) {
         ASSERT_TRUE(s.AddFile(u"root/~~~1", "STRAY"));
         ASSERT_TRUE(s.AddFile(u"root/a/\u00e9.txt", "ONE"));
         Park(s);
     },
     1,
     fw::kErrorInvalidData,
     {"STRAY", "ONE"},
     {{u"root/~~~1", "STRAY"}, {u"root/a/\u00e9.txt", "ONE"}},
     true},
    {"a file of the parking mark's name that the program did not write stays through both runs",
     [](ScratchFolder& s) {
         ASSERT_TRUE(s.AddFile(u"root/~Parking~.txt", "MINE"));
         ASSERT_TRUE(s.AddFile(u"root/a/\u00e9.txt", "ONE"));
     },
     2,
     0,
     {"MINE", "ONE"},
     {{u"root/~Parking~.txt", "MINE"}, {u"root/a/\u00e9.txt", "ONE"}},
     false},
    {"and a parking run with nothing to park leaves it too",
     [](ScratchFolder& s) { ASSERT_TRUE(s.AddFile(u"root/~Parking~.txt", "MINE")); },
     1,
     0,
     {"MINE"},
     {{u"root/~Parking~.txt", "MINE"}},
     false},
    {"an entry naming the parking mark is refused",
     [](ScratchFolder& s) {
         AddList(s, {Header(), u"1=~Parking~.txt"});
         ASSERT_TRUE(s.AddFile(u"root/~~~1", "ONE"));
     },
     1,
     fw::kErrorInvalidName,
     {"ONE"},
     {{u"root/~~~1", "ONE"}},
     true},
    {"a list cut inside its last entry keeps that file parked, however the rest reads",
     [](ScratchFolder& s) {
         ASSERT_TRUE(s.AddFile(u"root/~~~1", "ONE"));
         ASSERT_TRUE(s.AddFile(u"root/~~~2", "TWO"));
         const std::string whole = Utf16LeFile(
             {Header(), u"1=a\\\u00e91.txt", u"2=a\\R\u00e9s.txt"});
         ASSERT_TRUE(s.AddFile(kList, whole.substr(0, whole.size() - 2 * 6)));
     },
     1,
     fw::kErrorInvalidData,
     {"ONE", "TWO"},
     {{u"root/a/\u00e91.txt", "ONE"}, {u"root/~~~2", "TWO"}},
     true},
    {"a cut line in another section keeps the list, and its entries still go home",
     [](ScratchFolder& s) {
         ASSERT_TRUE(s.AddFile(u"root/~~~1", "ONE"));
         const std::string whole = Utf16LeFile({Header(), u"1=a\\\u00e91.txt", u"[Else]", u"x=y"});
         ASSERT_TRUE(s.AddFile(kList, whole.substr(0, whole.size() - 4)));
     },
     1,
     fw::kErrorInvalidData,
     {"ONE"},
     {{u"root/a/\u00e91.txt", "ONE"}},
     true},
    {"a folder record cut short makes no folder",
     [](ScratchFolder& s) {
         ASSERT_TRUE(s.AddFile(u"root/~~~1", "ONE"));
         const std::string whole = Utf16LeFile({Header(), u"1=a\\\u00e91.txt",
                                                u"[" + ProgramSection() + u" folders]",
                                                u"1 removed posix 0700 0 0=\u00e9mpty"});
         ASSERT_TRUE(s.AddFile(kList, whole.substr(0, whole.size() - 2 * 3)));
     },
     1,
     fw::kErrorInvalidData,
     {"ONE"},
     {{u"root/a/\u00e91.txt", "ONE"}},
     true},
    {"an entry this system cannot write exactly makes none of its folders",
     [](ScratchFolder& s) {
         ASSERT_TRUE(s.AddFile(u"root/~~~1", "ONE"));
         // Byte escapes of C3 A9, which written together read as U+00E9.
         AddList(s, {Header(), std::u16string(u"1=\u00e9mpty\\\xDCC3\xDCA9")});
     },
     1,
     fw::kErrorInvalidName,
     {"ONE"},
     {{u"root/~~~1", "ONE"}},
     true,
     true},
    {"a folder under a placeholder's name is no placeholder: the list goes once all is home",
     [](ScratchFolder& s) {
         ASSERT_TRUE(s.AddFile(u"root/~~~1/inside.txt", "IN"));
         ASSERT_TRUE(s.AddFile(u"root/a/\u00e9.txt", "ONE"));
         Park(s);
     },
     1,
     0,
     {"IN", "ONE"},
     {{u"root/~~~1/inside.txt", "IN"}, {u"root/a/\u00e9.txt", "ONE"}},
     false},
    {"a list of many stuck entries shows a hundred of them and counts the rest",
     [](ScratchFolder& s) {
         std::vector<std::u16string> lines = {Header()};
         for (int i = 1; i <= 150; ++i)
             lines.push_back(fw::DecimalText(i) + u"=gone\\\u00e9" + fw::DecimalText(i));
         AddList(s, lines);
     },
     1,
     fw::kErrorFileNotFound,
     {},
     {},
     true,
     false,
     "Fernwick: 50 more errors with code "},
};

class DamagedList : public ScratchTest {};

TEST_F(DamagedList, NoFileOrPlaceholderIsLostAndTheRunSaysWhatItCouldNotDo) {
    for (const DamagedCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.posixOnly && fw::kPathsHaveDrives) continue;
        if (scratch.Exists(u"root")) {
            ASSERT_TRUE(RemoveTree(scratch.PathOf(u"root")));
        }
        c.arrange(scratch);
        if (::testing::Test::HasFatalFailure()) return;
        fw::ProcessResult result;
        for (int run = 0; run < c.runs; ++run) result = RunOn(scratch);
        EXPECT_EQ(result.exitCode, fw::ExitStatusOfCode(c.exitCode)) << result.output;
        if (c.exitCode != 0) {
            EXPECT_EQ(result.output.find("finished successfully"), std::string::npos);
        }
        const std::map<std::string, int> counts = ContentCounts(scratch);
        for (const std::string& content : c.contents) {
            auto found = counts.find(content);
            EXPECT_TRUE(found != counts.end() && found->second == 1) << content;
        }
        for (const auto& [path, bytes] : c.at) {
            EXPECT_TRUE(scratch.Exists(path)) << Printable(path);
            if (scratch.Exists(path)) {
                EXPECT_EQ(scratch.ReadBytes(path), bytes) << Printable(path);
            }
        }
        EXPECT_EQ(scratch.Exists(kList), c.listKept);
        EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
        // A record cut short names no folder: neither its name nor its cut one is made.
        EXPECT_FALSE(scratch.Exists(u"root/\u00e9mpty"));
        EXPECT_FALSE(scratch.Exists(u"root/\u00e9m"));
    }
}

} // namespace
} // namespace fwtest
