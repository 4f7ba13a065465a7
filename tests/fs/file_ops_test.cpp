// Probes and entry operations on the real disk.
#include <gtest/gtest.h>

#include "fs/attributes.h"
#include "fs/fault_injection.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "fs/sys.h"
#include "tests/support/entry_calls.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

using FileOps = ScratchTest;

TEST_F(FileOps, ProbesTellFoldersFromFiles) {
    ASSERT_TRUE(scratch.AddFile(u"d/f.txt", "f"));
    const std::u16string folder = scratch.PathOf(u"d");
    const std::u16string file = scratch.PathOf(u"d/f.txt");
    EXPECT_TRUE(fw::DirectoryExists(folder));
    EXPECT_TRUE(fw::DirectoryExists(folder + u"\\"));
    // Only one trailing backslash is dropped; the finder names no entry by a trailing separator.
    EXPECT_FALSE(fw::DirectoryExists(folder + u"\\\\"));
    EXPECT_FALSE(fw::DirectoryExists(folder + u"/"));
    EXPECT_FALSE(fw::FileExists(file + u"\\"));
    EXPECT_FALSE(fw::DirectoryExists(file));
    EXPECT_FALSE(fw::DirectoryExists(scratch.PathOf(u"missing")));
    EXPECT_FALSE(fw::DirectoryExists(u""));
    EXPECT_TRUE(fw::FileExists(file));
    EXPECT_FALSE(fw::FileExists(folder));
    EXPECT_FALSE(fw::FileExists(scratch.PathOf(u"d/missing.txt")));
    // The same question through the held folder, as the run asks it of its own files.
    const fw::HeldFolder held = HeldFolderAt(scratch.PathOf(u"d"));
    EXPECT_TRUE(fw::FileExistsIn(held, u"f.txt"));
    EXPECT_FALSE(fw::FileExistsIn(held, u"missing.txt"));
    ASSERT_TRUE(scratch.AddFolder(u"d/sub"));
    EXPECT_FALSE(fw::FileExistsIn(held, u"sub"));
}

TEST_F(FileOps, ProbesStopAtTheStatusQueryLengthLimit) {
    // Build a folder whose path is exactly 259 code units, and a file path of 259 and 260.
    const std::u16string base = scratch.Path();
    ASSERT_LT(base.size(), 200u);
    std::u16string folderName(259 - base.size() - 1, u'd');
    ASSERT_TRUE(scratch.AddFolder(folderName));
    const std::u16string folder = scratch.PathOf(folderName);
    ASSERT_EQ(folder.size(), 259u);
    EXPECT_TRUE(fw::DirectoryExists(folder));
    // 260 with its trailing backslash: that one is dropped first, so the folder is found.
    EXPECT_TRUE(fw::DirectoryExists(folder + u"\\"));
    EXPECT_FALSE(fw::DirectoryExists(folder + u"\\\\"));

    std::u16string name258(258 - base.size() - 1, u'f');
    ASSERT_TRUE(scratch.AddFile(name258 + u"x", "259"));
    ASSERT_TRUE(scratch.AddFile(name258 + u"xy", "260"));
    EXPECT_TRUE(fw::FileExists(scratch.PathOf(name258 + u"x")));
    EXPECT_FALSE(fw::FileExists(scratch.PathOf(name258 + u"xy")));
    const fw::HeldFolder held = HeldFolderAt(base);
    EXPECT_TRUE(fw::FileExistsIn(held, name258 + u"x"));
    EXPECT_FALSE(fw::FileExistsIn(held, name258 + u"xy"));

    // A relative path under the limit whose full form reaches it is not found either.
    CurrentFolderGuard keep;
    ASSERT_TRUE(fw::SetCurrentFolder(base));
    EXPECT_TRUE(fw::FileExists(name258 + u"x"));
    EXPECT_FALSE(fw::FileExists(name258 + u"xy"));
}

TEST_F(FileOps, DeletingAnEntryReportsAFailedRemovalAsFalse) {
    ASSERT_TRUE(scratch.AddFile(u"kept.txt", "k"));
    const fw::HeldFolder root = HeldFolderAt(scratch.Path());
    fw::InjectFault({fw::SysCall::DeleteEntry, fw::kErrorAccessDenied, u"", 0, -1});
    EXPECT_FALSE(fw::DeleteEntryIn(root, u"kept.txt"));
    EXPECT_EQ(fw::GetLastErrorCode(), fw::kErrorAccessDenied);
    EXPECT_TRUE(scratch.Exists(u"kept.txt"));
}

TEST_F(FileOps, MakingFoldersBelowKeepsTheErrorOfTheFailingLevel) {
    fw::HeldFolder root, made;
    ASSERT_TRUE(fw::OpenRootFolder(scratch.Path(), root));
    const std::u16string way = std::u16string(u"top") + fw::kPathSeparator + u"middle" +
                               fw::kPathSeparator + u"bottom";
    // The top missing level fails; nothing below it is tried, and its error is what remains.
    fw::InjectFault({fw::SysCall::MakeFolder, fw::kErrorAccessDenied, u"top", 0, -1});
    EXPECT_FALSE(fw::OpenFolderBelow(root, way, true, made));
    EXPECT_EQ(fw::GetLastErrorCode(), fw::kErrorAccessDenied);
    EXPECT_FALSE(scratch.Exists(u"top"));

    // A level that fails after its parents were made leaves them, and its own error.
    fw::ClearInjectedFaults();
    fw::InjectFault({fw::SysCall::MakeFolder, fw::kErrorPathNotFound, u"bottom", 0, -1});
    EXPECT_FALSE(fw::OpenFolderBelow(root, way, true, made));
    EXPECT_EQ(fw::GetLastErrorCode(), fw::kErrorPathNotFound);
    EXPECT_TRUE(scratch.IsFolder(u"top/middle"));
    EXPECT_FALSE(scratch.Exists(u"top/middle/bottom"));
}

} // namespace
} // namespace fwtest
