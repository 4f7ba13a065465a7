// Something other than a regular file under one of the run's own names in the root (the
// update settings, the name list, the parking mark, the lock file): every run, parking,
// restoring and testing, ends at once, names it, and changes nothing; nothing at the planted
// name is read, waited for, followed or deleted.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fs/platform.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fwtest {
namespace {

// True when a line of the output is the test digit alone (the digit comes with no line end
// through a pipe); the digits of an error code are no test digit.
bool HoldsTestDigit(const std::string& output) {
    size_t start = 0;
    while (start <= output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "0" || line == "1") return true;
        start = end + 1;
    }
    return false;
}

enum class Planted { Pipe, DeviceLink, Folder, Link };

struct PlantedKind {
    const char* what;
    Planted kind;
    const char* said; // what the run calls it
};

const PlantedKind kKinds[] = {
    {"a named pipe", Planted::Pipe, "a pipe, device or socket"},
    {"a link to /dev/zero", Planted::DeviceLink, "a link"},
    {"a folder", Planted::Folder, "a folder"},
    {"a link to a file outside", Planted::Link, "a link"},
};

const char16_t* const kOwnNames[] = {u"~SP-Update~.txt", u"~FileList~.txt", u"~Parking~.txt",
                                     u"~FileList~.lock"};

class PlantedOwnFile : public ScratchTest {
protected:
    // Plants the kind at the name in the case's root; false (the case is skipped) where the
    // platform or the user cannot make it.
    bool Plant(const PlantedKind& kind, const std::u16string& folder, const std::u16string& name) {
        const std::u16string path = scratch.PathOf(folder + u"/root/" + name);
        switch (kind.kind) {
        case Planted::Pipe:
            return fw::MakeNamedPipe(path);
        case Planted::DeviceLink:
            return !fw::kPathsHaveDrives && fw::CreateSymbolicLink(u"/dev/zero", path, false);
        case Planted::Folder:
            return scratch.AddFolder(folder + u"/root/" + name);
        case Planted::Link:
            // Wine opens a Unix link as what it leads to, and cannot tell it from a file.
            return !RunningUnderWine() &&
                   fw::CreateSymbolicLink(scratch.PathOf(folder + u"/outside.txt"), path, false);
        }
        return false;
    }
};

// The step line a run that is not a test run gives for the planted entry.
std::string ExpectedStep(const std::u16string& name, const PlantedKind& kind) {
    if (name != u"~FileList~.txt")
        return "  checking '" + Printable(name) + "': it is " + kind.said +
               ", not the program's own file; nothing was changed\n";
    // The list's own opens refuse it: a list to read where anything but a folder has its
    // name, else one that cannot be made.
    return kind.kind == Planted::Folder ? "  creating the name list '~FileList~.txt'\n"
                                        : "  reading the name list '~FileList~.txt'\n";
}

TEST_F(PlantedOwnFile, EveryRunEndsNamesItAndChangesNothing) {
    int cases = 0, planted = 0;
    for (const char16_t* name : kOwnNames) {
        const bool isList = std::u16string(name) == u"~FileList~.txt";
        for (const PlantedKind& kind : kKinds) {
            // In a tree to park, and in a parked one (the list itself only in the first).
            for (const bool parked : {false, true}) {
                if (parked && isList) continue;
                SCOPED_TRACE(Printable(name) + " as " + kind.what +
                             (parked ? " in a parked tree" : " in a tree to park"));
                const std::u16string folder = u"case" + std::u16string(1, u'a' + cases / 26) +
                                              std::u16string(1, u'a' + cases % 26);
                ++cases;
                ASSERT_TRUE(scratch.AddFile(folder + u"/outside.txt", "outside"));
                ASSERT_TRUE(scratch.AddFile(folder + u"/root/docs/R\u00e9sum\u00e9.txt", "r"));
                const std::u16string root = scratch.PathOf(folder + u"/root");
                if (parked) {
                    ASSERT_EQ(RunFernwick({root}).exitCode, 0);
                }
                if (!Plant(kind, folder, name)) continue;
                ++planted;
                const std::set<std::u16string> before = scratch.ListTree();

                const fw::ProcessResult run = RunFernwick({root});
                EXPECT_NE(run.exitCode, 0) << run.output;
                if (!isList) {
                    EXPECT_EQ(run.exitCode, fw::kErrorInvalidName) << run.output;
                }
                EXPECT_NE(run.output.find(ExpectedStep(name, kind)), std::string::npos)
                    << run.output;
                EXPECT_EQ(scratch.ListTree(), before);

                // A test run changes nothing either; refused, it gives no digit.
                const fw::ProcessResult test = RunFernwick({u"-test", root});
                if (!isList) {
                    EXPECT_EQ(test.exitCode, fw::kErrorInvalidName) << test.output;
                    EXPECT_NE(test.output.find(ExpectedStep(name, kind)), std::string::npos)
                        << test.output;
                    EXPECT_FALSE(HoldsTestDigit(test.output)) << test.output;
                    EXPECT_EQ(run.output.find("Fernwick: A name the program keeps for its own "
                                              "files in the folder holds something else. "
                                              "Nothing was changed.\n"),
                              0u)
                        << run.output;
                }
                EXPECT_EQ(scratch.ListTree(), before);
                EXPECT_EQ(scratch.ReadBytes(folder + u"/outside.txt"), "outside");
            }
        }
    }
    if (planted == 0) GTEST_SKIP() << "nothing could be planted here";
}

} // namespace
} // namespace fwtest
