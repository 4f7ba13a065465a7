// A folder the run holds on Windows cannot be renamed, removed or replaced by another program
// until the run lets it go, and the run's acts land in it: the attempts here go through the
// path calls any other program makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "fs/held_folder.h"
#include "fs/platform.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

using Tree = std::set<std::u16string>;

class HeldFolderSharing : public fwtest::ScratchTest {
protected:
    void SetUp() override {
        if (!kPathsHaveDrives)
            GTEST_SKIP() << "a POSIX folder held by descriptor may be renamed: the calls follow "
                            "it (HeldFileCalls)";
        ASSERT_TRUE(scratch.AddFile(u"a/b/kept.txt", "kept"));
        ASSERT_TRUE(scratch.AddFolder(u"a/b/empty"));
        ASSERT_TRUE(scratch.AddFile(u"f.txt", "f"));
        ASSERT_TRUE(scratch.AddFile(u"r.txt", "r"));
        ASSERT_TRUE(OpenRootFolder(scratch.Path(), root));
    }

    // What another program tries against the held folder (emptied first, so that only the
    // hold can stop its removal) and a folder above it: each attempt that succeeded.
    std::vector<std::string> Intrusions(const std::u16string& held, const std::u16string& above) {
        namespace stdfs = std::filesystem;
        std::vector<std::string> done;
        std::error_code error;
        stdfs::rename(stdfs::path(scratch.PathOf(held)), stdfs::path(scratch.PathOf(u"moved")),
                      error);
        if (!error) done.push_back("renamed the held folder");
        stdfs::remove(stdfs::path(scratch.PathOf(held + u"/empty")), error);
        stdfs::remove(stdfs::path(scratch.PathOf(held + u"/kept.txt")), error);
        if (stdfs::remove(stdfs::path(scratch.PathOf(held)), error))
            done.push_back("removed the held folder");
        if (!above.empty()) {
            stdfs::rename(stdfs::path(scratch.PathOf(above)),
                          stdfs::path(scratch.PathOf(u"moved-above")), error);
            if (!error) done.push_back("renamed a folder on the way");
        }
        return done;
    }

    HeldFolder root;
};

std::u16string Below(std::initializer_list<const char16_t*> parts) {
    std::u16string path;
    for (const char16_t* part : parts) {
        if (!path.empty()) path += kPathSeparator;
        path += part;
    }
    return path;
}

TEST_F(HeldFolderSharing, AFolderHeldWithItsWayIsNeitherMovedNorRemovedAndTheActsLandInIt) {
    HeldFolder held;
    ASSERT_TRUE(OpenFolderBelow(root, Below({u"a", u"b"}), false, held));
    EXPECT_EQ(Intrusions(u"a/b", u"a"), std::vector<std::string>());
    ASSERT_TRUE(scratch.AddFile(u"a/b/kept.txt", "kept"));
    ASSERT_TRUE(scratch.AddFolder(u"a/b/empty"));

    ASSERT_TRUE(MoveEntryBetween(root, u"f.txt", held, u"g.txt"));
    ASSERT_TRUE(ReplaceEntryBetween(root, u"r.txt", held, u"kept.txt"));
    ASSERT_TRUE(MoveEntryBetween(held, u"g.txt", root, u"back.txt"));
    EXPECT_EQ(scratch.ReadBytes(u"a/b/kept.txt"), "r");
    EXPECT_EQ(scratch.ReadBytes(u"back.txt"), "f");
    ASSERT_TRUE(RemoveSubfolderIn(held, u"empty"));
    EXPECT_EQ(scratch.ListTree(), (Tree{u"a/", u"a/b/", u"a/b/kept.txt", u"back.txt"}));

    // Let go, the folder is anybody's again: the refusals above were the hold's.
    held.Close();
    EXPECT_EQ(Intrusions(u"a/b", u""), std::vector<std::string>{"renamed the held folder"});
}

// The walk holds each folder while it lists it; a parking batch keeps a second handle of a
// folder after the walk has left it, and that handle keeps the folder and the folders above it
// where they are.
TEST_F(HeldFolderSharing, ASecondHandleHoldsTheFolderAfterTheWalkLetItGo) {
    HeldFolder a, b, batch;
    ASSERT_TRUE(OpenSubfolder(root, u"a", a));
    ASSERT_TRUE(OpenSubfolder(a, u"b", b));
    ASSERT_TRUE(DuplicateHeldFolder(b, batch));
    b.Close();
    a.Close();
    EXPECT_EQ(Intrusions(u"a/b", u"a"), std::vector<std::string>());
    ASSERT_TRUE(scratch.AddFile(u"a/b/kept.txt", "kept"));
    ASSERT_TRUE(MoveEntryBetween(batch, u"kept.txt", root, u"~~~1"));
    EXPECT_EQ(scratch.ReadBytes(u"~~~1"), "kept");
}

// A folder let go before a subfolder opened from it leaves the subfolder's second handles to
// hold what is still held: the handle it was opened from is the system's again.
TEST_F(HeldFolderSharing, ASubfolderOutlivingItsParentStillGetsASecondHandle) {
    HeldFolder a, b, copy;
    ASSERT_TRUE(OpenSubfolder(root, u"a", a));
    ASSERT_TRUE(OpenSubfolder(a, u"b", b));
    a.Close();
    HeldFolder other; // may take the handle a had
    ASSERT_TRUE(OpenSubfolder(root, u"a", other));
    other.Close();
    ASSERT_TRUE(DuplicateHeldFolder(b, copy)) << "error " << GetLastErrorCode();
    b.Close();
    EXPECT_EQ(Intrusions(u"a/b", u""), std::vector<std::string>());
}

// A real folder made by OpenFolderBelow is held from the moment it is made.
TEST_F(HeldFolderSharing, AFolderMadeOnTheWayIsHeldAsItIsMade) {
    HeldFolder held;
    size_t createdFrom = 0;
    ASSERT_TRUE(OpenFolderBelow(root, Below({u"a", u"new", u"newer"}), true, held, &createdFrom));
    EXPECT_EQ(createdFrom, 2u);
    ASSERT_TRUE(scratch.AddFolder(u"a/new/newer/empty"));
    EXPECT_EQ(Intrusions(u"a/new/newer", u"a/new"), std::vector<std::string>());
    ASSERT_TRUE(MoveEntryBetween(root, u"f.txt", held, u"f.txt"));
    EXPECT_EQ(scratch.ReadBytes(u"a/new/newer/f.txt"), "f");
}

} // namespace
} // namespace fw
