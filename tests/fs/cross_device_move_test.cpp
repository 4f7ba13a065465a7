// A move to another file system copies the file with its permissions and times, then removes
// the source, as the Windows move does for files.
#include <gtest/gtest.h>

#include "fs/attributes.h"
#include "fs/file_io.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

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

    const std::u16string source = shm + u"/fernwick-move-\u00e9-" +
                                  scratch.Path().substr(scratch.Path().find_last_of(u'/') + 1);
    std::string bytes(200000, 'x');
    ASSERT_TRUE(fwtest::WriteNewFile(source, bytes));
    ASSERT_TRUE(fw::SetAttributes(source, fw::kAttrReadOnly));
    fw::FileStamp before;
    ASSERT_TRUE(fw::GetFileStamp(source, before));

    const std::u16string target = scratch.PathOf(u"moved-\u00e9");
    ASSERT_TRUE(scratch.AddFile(u"taken", "taken"));
    EXPECT_FALSE(fw::MoveEntry(source, scratch.PathOf(u"taken")));
    EXPECT_EQ(fw::GetLastErrorCode(), fw::kErrorAlreadyExists);
    EXPECT_EQ(scratch.ReadBytes(u"taken"), "taken");

    ASSERT_TRUE(fw::MoveEntry(source, target));
    EXPECT_EQ(fw::GetAttributes(source), fw::kInvalidAttributes);
    EXPECT_EQ(scratch.ReadBytes(u"moved-\u00e9"), bytes);
    EXPECT_NE(fw::GetAttributes(target) & fw::kAttrReadOnly, 0u);
    fw::FileStamp after;
    ASSERT_TRUE(fw::GetFileStamp(target, after));
    EXPECT_EQ(after.modified, before.modified);
    fw::SetAttributes(target, 0);
}

} // namespace
} // namespace fwtest
