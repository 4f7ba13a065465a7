// A second file system mounted inside the tree (a tmpfs, as root): the walk stays on the
// root's file system, names the mount it passed over, never removes it, and gives the tree
// back exactly; a mount point whose path is localized is a name the run could not park.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "fs/platform.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_mount.h"

namespace fwtest {
namespace {

class MountInsideTree : public ScratchTest {
protected:
    // Mounts a tmpfs on the folder below the root and puts a file with a localized name on
    // it; false (the test skips) where nothing can be mounted.
    bool MountAt(const std::u16string& relative) {
        if (!scratch.AddFolder(u"root/" + relative)) return false;
        mounts_.push_back(std::make_unique<ScratchMount>(scratch.PathOf(u"root/" + relative)));
        if (!mounts_.back()->IsMounted()) {
            whyNot_ = mounts_.back()->WhyNot();
            return false;
        }
        return scratch.AddFile(u"root/" + relative + u"/\u00e9t\u00e9.txt", "on the mount");
    }
    std::u16string Root() const { return scratch.PathOf(u"root"); }
    void TearDown() override { mounts_.clear(); }

    std::string whyNot_ = "no mount was tried";

private:
    std::vector<std::unique_ptr<ScratchMount>> mounts_;
};

#define MOUNT_OR_SKIP(relative)                                                          \
    do {                                                                                 \
        if (!MountAt(relative)) GTEST_SKIP() << "no tmpfs inside the tree: " << whyNot_; \
    } while (0)

TEST_F(MountInsideTree, IsPassedOverByNameAndTheTreeComesBackExactly) {
    MOUNT_OR_SKIP(u"data/mnt");
    ASSERT_TRUE(scratch.AddFile(u"root/docs/R\u00e9sum\u00e9.txt", "resume"));
    ASSERT_TRUE(scratch.AddFolder(u"root/empty"));
    const std::set<std::u16string> before = scratch.ListTree();

    const fw::ProcessResult parked = RunFernwick({Root()});
    EXPECT_EQ(parked.exitCode, 0) << parked.output;
    EXPECT_EQ(parked.output, kCleanRunOutput);
    EXPECT_NE(parked.errorOutput.find("'data/mnt' is another file system mounted in the tree: it "
                                      "was not entered."),
              std::string::npos)
        << parked.errorOutput;
    // The mount and the folder holding it stay; what is on the mount is untouched.
    EXPECT_EQ(scratch.ReadBytes(u"root/data/mnt/\u00e9t\u00e9.txt"), "on the mount");
    EXPECT_FALSE(scratch.Exists(u"root/docs"));
    EXPECT_FALSE(scratch.Exists(u"root/empty"));

    const fw::ProcessResult restored = RunFernwick({Root()});
    EXPECT_EQ(restored.exitCode, 0) << restored.output;
    EXPECT_EQ(scratch.ListTree(), before);
    EXPECT_EQ(scratch.ReadBytes(u"root/docs/R\u00e9sum\u00e9.txt"), "resume");
}

// A mount point the parking run cannot move keeps its localized name in the tree: its own
// name or the name of a folder above it.
class LocalizedMountPoint : public MountInsideTree,
                            public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(LocalizedMountPoint, IsANameThatCouldNotBeParked) {
    const std::u16string mountPoint = GetParam();
    MOUNT_OR_SKIP(mountPoint);
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "u"));
    const std::set<std::u16string> before = scratch.ListTree();

    EXPECT_EQ(RunFernwick({u"-test", Root()}).output, "1");

    const fw::ProcessResult parked = RunFernwick({Root()});
    EXPECT_EQ(parked.exitCode, fw::kErrorNotSameDevice) << parked.output;
    EXPECT_NE(parked.output.find("  parking '" + Printable(mountPoint) +
                                 "': another file system is mounted on the folder; the folder "
                                 "stays in place\n"),
              std::string::npos)
        << parked.output;
    EXPECT_NE(parked.errorOutput.find("1 file with a non-ASCII name stayed where it was"),
              std::string::npos)
        << parked.errorOutput;
    EXPECT_FALSE(scratch.Exists(u"root/\u00fc.txt"));

    const fw::ProcessResult restored = RunFernwick({Root()});
    EXPECT_EQ(restored.exitCode, 0) << restored.output;
    EXPECT_EQ(scratch.ListTree(), before);
}

INSTANTIATE_TEST_SUITE_P(OwnNameOrFolderAbove, LocalizedMountPoint,
                         ::testing::Values(u"\u00d1and\u00fa", u"caf\u00e9/mnt"));

} // namespace
} // namespace fwtest
