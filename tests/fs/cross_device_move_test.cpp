// A move between held folders on two file systems: on POSIX the file is copied with its
// permissions and time and the source removed, never replacing what stands at the target;
// on Windows such a move fails (the Windows build has no second file system here to try).
#include <gtest/gtest.h>

#include "fs/attributes.h"
#include "fs/file_io.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/entry_calls.h"

namespace fwtest {
namespace {

using CrossDeviceMove = ScratchTest;

TEST_F(CrossDeviceMove, CopiesContentsPermissionsAndTimeThenRemovesTheSource) {
    // /dev/shm is a memory file system on Linux, apart from the disk the scratch folder is on.
    const std::u16string shm = u"/dev/shm";
    fw::FileIdentity shmIdentity, scratchIdentity;
    if (fw::kPathsHaveDrives || !fw::GetFileIdentity(shm, shmIdentity) ||
        !fw::GetFileIdentity(scratch.Path(), scratchIdentity) ||
        shmIdentity.volume == scratchIdentity.volume)
        GTEST_SKIP() << "no second file system to move across here";
    fw::HeldFolder other, root;
    ASSERT_TRUE(fw::OpenRootFolder(shm, other));
    ASSERT_TRUE(fw::OpenRootFolder(scratch.Path(), root));

    const std::u16string name = u"fernwick-move-\u00e9-" +
                                scratch.Path().substr(scratch.Path().find_last_of(u'/') + 1);
    std::string bytes(200000, 'x');
    ASSERT_TRUE(fwtest::WriteNewFile(other.PathOf(name), bytes));
    ASSERT_TRUE(fwtest::SetAttributesAt(other.PathOf(name), fw::kAttrReadOnly));
    fw::FileStamp before;
    ASSERT_TRUE(fw::GetFileStampIn(other, name, before));

    ASSERT_TRUE(scratch.AddFile(u"taken", "taken"));
    fw::SetLastErrorCode(0);
    EXPECT_FALSE(fw::MoveEntryBetween(other, name, root, u"taken"));
    EXPECT_EQ(fw::GetLastErrorCode(), fw::kErrorAlreadyExists);
    EXPECT_EQ(scratch.ReadBytes(u"taken"), "taken");

    ASSERT_TRUE(fw::MoveEntryBetween(other, name, root, u"moved-\u00e9"));
    EXPECT_EQ(fw::EntryAttributesIn(other, name), fw::kInvalidAttributes);
    EXPECT_EQ(scratch.ReadBytes(u"moved-\u00e9"), bytes);
    EXPECT_NE(fw::EntryAttributesIn(root, u"moved-\u00e9") & fw::kAttrReadOnly, 0u);
    fw::FileStamp after;
    ASSERT_TRUE(fw::GetFileStampIn(root, u"moved-\u00e9", after));
    EXPECT_EQ(after.modified, before.modified);
    fwtest::SetAttributesAt(root.PathOf(u"moved-\u00e9"), 0);
}

} // namespace
} // namespace fwtest
