// A move between held folders on two file systems (a tmpfs mounted inside a scratch tree)
// fails and leaves the entry where it was, untouched: a file only ever moves, so nothing is
// copied in its stead, and nothing appears at the target.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "fs/held_folder.h"
#include "fs/platform.h"
#include "tests/support/entry_calls.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_mount.h"

namespace fwtest {
namespace {

class CrossDeviceMove : public ScratchTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.AddFolder(u"tree/mnt"));
        mount_ = std::make_unique<ScratchMount>(scratch.PathOf(u"tree/mnt"));
        if (!mount_->IsMounted()) GTEST_SKIP() << "no second file system here: " << mount_->WhyNot();
        ASSERT_TRUE(fw::OpenRootFolder(scratch.PathOf(u"tree"), tree_));
        ASSERT_TRUE(fw::OpenSubfolder(tree_, u"mnt", mounted_));
    }
    void TearDown() override {
        tree_.Close();
        mounted_.Close();
        mount_.reset();
    }

    // The entry made at the path for a case: a file with its bytes, a link, or a folder.
    enum class Kind { File, Link, Folder };
    bool Make(Kind kind, const std::u16string& relative) {
        switch (kind) {
        case Kind::File:
            return scratch.AddFile(relative, "contents");
        case Kind::Link:
            return fw::CreateSymbolicLink(u"elsewhere", scratch.PathOf(relative), false);
        case Kind::Folder:
            return scratch.AddFolder(relative + u"/inner") && scratch.AddFile(relative + u"/inner/f");
        }
        return false;
    }

    std::unique_ptr<ScratchMount> mount_;
    fw::HeldFolder tree_, mounted_;
};

TEST_F(CrossDeviceMove, FailsEitherWayAndLeavesTheEntryAsItWas) {
    struct Case {
        const char* what;
        Kind kind;
        bool intoMount; // from the tree's root into the mount, else out of it
    };
    const Case cases[] = {
        {"file into the mount", Kind::File, true},
        {"file out of the mount", Kind::File, false},
        {"link into the mount", Kind::Link, true},
        {"link out of the mount", Kind::Link, false},
        {"folder into the mount", Kind::Folder, true},
        {"folder out of the mount", Kind::Folder, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string name = u"entry-\u00e9" + std::u16string(1, char16_t(u'a' + n++));
        const std::u16string source = (c.intoMount ? u"tree/" : u"tree/mnt/") + name;
        const std::u16string target = (c.intoMount ? u"tree/mnt/" : u"tree/") + name;
        ASSERT_TRUE(Make(c.kind, source));
        const std::set<std::u16string> before = scratch.ListTree();

        fw::SetLastErrorCode(0);
        const fw::HeldFolder& from = c.intoMount ? tree_ : mounted_;
        const fw::HeldFolder& to = c.intoMount ? mounted_ : tree_;
        EXPECT_FALSE(fw::MoveEntryBetween(from, name, to, name));
        EXPECT_EQ(fw::GetLastErrorCode(), fw::kErrorNotSameDevice);
        EXPECT_EQ(scratch.ListTree(), before);
        EXPECT_FALSE(scratch.Exists(target));
        if (c.kind == Kind::File) {
            EXPECT_EQ(scratch.ReadBytes(source), "contents");
        }
    }
}

// What stands at the target on the other file system is not touched either.
TEST_F(CrossDeviceMove, LeavesAFileAtTheTargetAlone) {
    ASSERT_TRUE(scratch.AddFile(u"tree/mnt/taken", "theirs"));
    ASSERT_TRUE(scratch.AddFile(u"tree/mine", "mine"));
    EXPECT_FALSE(fw::MoveEntryBetween(tree_, u"mine", mounted_, u"taken"));
    EXPECT_EQ(scratch.ReadBytes(u"tree/mnt/taken"), "theirs");
    EXPECT_EQ(scratch.ReadBytes(u"tree/mine"), "mine");
}

} // namespace
} // namespace fwtest
