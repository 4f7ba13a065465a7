// Contracts of the byte I/O under the two profile files, on the real disk, through the held
// folder they stand in.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "fs/attributes.h"
#include "fs/fault_injection.h"
#include "fs/file_io.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/entry_calls.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fw {
namespace {

using Tree = std::set<std::u16string>;

// Bytes as the name list holds them: a byte-order mark, NULs, CR LF, and high
// bytes.
const std::string kListBytes("\xFF\xFE[\0F\0]\0\r\0\n\0\xE9\0", 14);

// The base class builds `scratch` before these members, so their initializers can use it. `path`
// only spells out where list.txt would stand: each test puts a file, a folder, a link or nothing
// there, and then reaches it by bare name through `folder`.
class FileIoCalls : public fwtest::ScratchTest {
protected:
    std::u16string path = scratch.PathOf(u"list.txt");
    HeldFolder folder = fwtest::HeldFolderAt(scratch.Path());
};

TEST_F(FileIoCalls, ReadsBytesUntranslatedWithTheStampOfWhatWasRead) {
    ASSERT_TRUE(scratch.AddFile(u"list.txt", kListBytes));
    std::string bytes;
    FileStamp read, now;
    // The stamp comes out of the read itself. Nothing touches the file before the separate query
    // below, so the two must be equal; a difference would mean that the read stamped something
    // other than what it returned.
    ASSERT_TRUE(ReadFileBytesIn(folder, u"list.txt", bytes, &read));
    EXPECT_EQ(bytes, kListBytes);
    EXPECT_EQ(read.size, kListBytes.size());
    ASSERT_TRUE(GetFileStampIn(folder, u"list.txt", now));
    EXPECT_TRUE(read == now);
}

TEST_F(FileIoCalls, ReadsAFileLargerThanOneChunk) {
    std::string large(300000, '\0');
    // i * 7 alone would repeat every 256 bytes, so i / 251 shifts the pattern as it goes: byte 0
    // is 0, while byte 256 is 1792 + 1 = 1793, which is 1 as a byte. A chunk that is read twice,
    // dropped or put in the wrong place therefore shows up in the comparison.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 251);
    ASSERT_TRUE(scratch.AddFile(u"list.txt", large));
    std::string bytes;
    FileStamp stamp;
    ASSERT_TRUE(ReadFileBytesIn(folder, u"list.txt", bytes, &stamp));
    // Compared as a bool, so a failure does not print two strings of 300000 bytes.
    EXPECT_TRUE(bytes == large);
    EXPECT_EQ(stamp.size, large.size());
}

TEST_F(FileIoCalls, AChangeInPlaceChangesTheStamp) {
    ASSERT_TRUE(scratch.AddFile(u"list.txt", "0123456789"));
    FileStamp before, after;
    ASSERT_TRUE(GetFileStampIn(folder, u"list.txt", before));
    // File times tick coarsely; without a pause a same-size change could keep the
    // stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    OpenFile file;
    ASSERT_TRUE(OpenFileIn(folder, u"list.txt", file));
    // The last argument is what stands at the offset before the write: "345" at offset 3. It is as
    // long as the new bytes, so the size stays at 10.
    ASSERT_TRUE(OverwriteFileAt(file, 3, "   ", "345"));
    file.Close();
    EXPECT_EQ(scratch.ReadBytes(u"list.txt"), "012   6789");
    ASSERT_TRUE(GetFileStampIn(folder, u"list.txt", after));
    EXPECT_EQ(after.size, 10u);
    // Size and identity both stay the same after a change in place, which leaves the modification
    // time as the part of the stamp that gives the change away.
    EXPECT_TRUE(after.identity.SameAs(before.identity));
    EXPECT_NE(after.modified, before.modified);
}

TEST_F(FileIoCalls, StampsTellFilesApart) {
    ASSERT_TRUE(scratch.AddFile(u"other.txt", "0123456789"));
    ASSERT_TRUE(scratch.AddFile(u"list.txt", "0123456789"));
    FileStamp mine, other;
    ASSERT_TRUE(GetFileStampIn(folder, u"list.txt", mine));
    ASSERT_TRUE(GetFileStampIn(folder, u"other.txt", other));
    // Both files have the same bytes and size and lie on one volume, so the identities have to
    // differ in something other than the volume.
    EXPECT_FALSE(mine.identity.SameAs(other.identity));
    EXPECT_EQ(mine.identity.volume, other.identity.volume);
}

TEST_F(FileIoCalls, AMissingFileIsNeitherReadNorOpenedAndNothingIsCreated) {
    std::string bytes;
    // Cleared first, so that a code left by an earlier call cannot pass for the one expected here.
    SetLastErrorCode(0);
    EXPECT_FALSE(ReadFileBytesIn(folder, u"list.txt", bytes, nullptr));
    EXPECT_EQ(GetLastErrorCode(), kErrorFileNotFound);
    OpenFile file;
    SetLastErrorCode(0);
    EXPECT_FALSE(OpenFileIn(folder, u"list.txt", file));
    EXPECT_EQ(GetLastErrorCode(), kErrorFileNotFound);
    FileStamp stamp;
    EXPECT_FALSE(GetFileStampIn(folder, u"list.txt", stamp));
    // An open that created the missing file would leave list.txt in this listing.
    EXPECT_EQ(scratch.ListTree(), Tree{});
}

TEST_F(FileIoCalls, AFolderIsNoFileToWriteOrRead) {
    ASSERT_TRUE(scratch.AddFolder(u"list.txt"));
    std::string bytes;
    EXPECT_FALSE(ReadFileBytesIn(folder, u"list.txt", bytes, nullptr));
    OpenFile file;
    EXPECT_FALSE(OpenFileIn(folder, u"list.txt", file));
    // Creation is refused as well, although no file has the name: a folder occupies it. The
    // trailing slash in the listing shows that the entry is still a folder.
    EXPECT_FALSE(CreateFileIn(folder, u"list.txt", file));
    EXPECT_EQ(scratch.ListTree(), Tree{u"list.txt/"});
}

TEST_F(FileIoCalls, ReplacingPutsTheSourceInPlaceOfTheTarget) {
    ASSERT_TRUE(scratch.AddFile(u"list.txt", "old list"));
    ASSERT_TRUE(scratch.AddFile(u"list.tmp", "new"));
    FileStamp source, replaced;
    // Taken before the replacement, because afterwards the name list.tmp is gone and the source's
    // identity could no longer be asked for.
    ASSERT_TRUE(GetFileStampIn(folder, u"list.tmp", source));

    ASSERT_TRUE(ReplaceFileIn(folder, u"list.tmp", u"list.txt"));
    EXPECT_EQ(scratch.ListTree(), Tree{u"list.txt"});
    EXPECT_EQ(scratch.ReadBytes(u"list.txt"), "new");
    ASSERT_TRUE(GetFileStampIn(folder, u"list.txt", replaced));
    EXPECT_TRUE(replaced.identity.SameAs(source.identity)) << "the file was renamed, not copied";

    ASSERT_TRUE(scratch.AddFile(u"fresh.tmp", "fresh"));
    // No fresh.txt exists yet: replacing also works as a plain rename when there is no target.
    ASSERT_TRUE(ReplaceFileIn(folder, u"fresh.tmp", u"fresh.txt"));
    EXPECT_EQ(scratch.ReadBytes(u"fresh.txt"), "fresh");

    // A missing source must fail before the target is touched, or the only good copy of the list
    // would be lost.
    EXPECT_FALSE(ReplaceFileIn(folder, u"missing.tmp", u"list.txt"));
    EXPECT_EQ(scratch.ReadBytes(u"list.txt"), "new");
}

// A full disk, as the tests have it, and a failing cleanup after it.
constexpr ErrorCode kDiskFull = 1234;
// Differs from kDiskFull, so the tests can tell whether the write's error or that of the undoing
// reached the caller.
constexpr ErrorCode kCleanupFailed = 4321;

TEST_F(FileIoCalls, AWriteThatStoresPartOfItsBytesIsUndone) {
    struct Case {
        const char* what;
        std::function<bool(OpenFile&)> write;
    };
    // Each write is given what it needs for undoing: the append its offset 10, the old end of the
    // file, and the overwrite the six bytes "234567" that it covers from offset 2.
    const Case cases[] = {
        {"AppendFileAt", [](OpenFile& f) { return AppendFileAt(f, 10, "appended bytes"); }},
        {"OverwriteFileAt", [](OpenFile& f) { return OverwriteFileAt(f, 2, "XXXXXX", "234567"); }},
    };
    for (const Case& c : cases) {
        // Covers nothing stored, a single byte, and several. With 5 stored, the append would leave
        // "0123456789appen" and the overwrite "01XXXXX789" if they were not undone; 5 is also just
        // one short of the overwrite's six bytes.
        for (uint64_t stored : {0, 1, 5}) {
            SCOPED_TRACE(std::string(c.what) + ", bytes stored " + std::to_string(stored));
            // Written anew in each round, because the second half of a round makes the undoing
            // fail and may leave the file damaged.
            ASSERT_TRUE(scratch.AddFile(u"list.txt", "0123456789"));
            OpenFile file;
            ASSERT_TRUE(OpenFileIn(folder, u"list.txt", file));
            InjectFault({SysCall::WriteFile, kDiskFull, u"list", 0, 1, stored});
            SetLastErrorCode(0);
            EXPECT_FALSE(c.write(file));
            EXPECT_EQ(GetLastErrorCode(), kDiskFull);
            ClearInjectedFaults();
            EXPECT_EQ(scratch.ReadBytes(u"list.txt"), "0123456789");

            // When undoing fails as well, the error is still the write's.
            InjectFault({SysCall::WriteFile, kDiskFull, u"list", 0, 1, stored});
            // Both calls are made to fail, so the undoing fails whether it cuts off a tail or
            // writes old bytes back. The contents are not checked after this, only the error code.
            InjectFault({SysCall::CutFile, kCleanupFailed, u"list"});
            InjectFault({SysCall::WriteFile, kCleanupFailed, u"list"});
            SetLastErrorCode(0);
            EXPECT_FALSE(c.write(file));
            EXPECT_EQ(GetLastErrorCode(), kDiskFull);
            ClearInjectedFaults();
        }
    }
}

TEST_F(FileIoCalls, TheRunsHandleReadsAndWritesByOffset) {
    ASSERT_TRUE(scratch.AddFile(u"list.txt", "0123456789"));
    OpenFile file;
    ASSERT_TRUE(OpenFileIn(folder, u"list.txt", file));
    EXPECT_EQ(file.Path(), path);
    // Offset 10 is the end of the file, so this write extends it, while the next one replaces a
    // single byte in the middle. Together they turn "0123456789" into "0x23456789ab".
    ASSERT_TRUE(WriteFileAt(file, 10, "ab"));
    ASSERT_TRUE(WriteFileAt(file, 1, "x"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(file, bytes));
    EXPECT_EQ(bytes, "0x23456789ab");
    ASSERT_TRUE(CutFileAt(file, 4));
    ASSERT_TRUE(FlushFile(file));
    // `bytes` still holds the 12 bytes of the first read, so the read must replace what is in the
    // string and not add to it.
    ASSERT_TRUE(ReadWholeFile(file, bytes));
    EXPECT_EQ(bytes, "0x23");

    // Moved, the handle goes with it; the moved-from object holds nothing.
    OpenFile moved(std::move(file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(scratch.ReadBytes(u"list.txt"), "0x23");
}

TEST_F(FileIoCalls, AnExclusiveCreationFailsWhereAnythingHasTheName) {
    OpenFile file;
    ASSERT_TRUE(CreateFileIn(folder, u"list.txt", file));
    ASSERT_TRUE(WriteFileAt(file, 0, "new"));
    file.Close();
    EXPECT_EQ(scratch.ReadBytes(u"list.txt"), "new");
    // The name is now taken by a file, and creation must neither open it nor empty it: "new" has
    // to survive. The failed call also leaves `file` closed.
    EXPECT_FALSE(CreateFileIn(folder, u"list.txt", file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(scratch.ReadBytes(u"list.txt"), "new");
    SetLastErrorCode(0);
    EXPECT_FALSE(OpenFileIn(folder, u"missing.txt", file));
    EXPECT_EQ(GetLastErrorCode(), kErrorFileNotFound);
}

TEST_F(FileIoCalls, ALinkIsNeverOpenedNorCreatedThrough) {
    if (fwtest::RunningUnderWine()) GTEST_SKIP() << "Wine reports a link made but makes none";
    ASSERT_TRUE(scratch.AddFile(u"outside.txt", "outside"));
    if (!CreateSymbolicLink(scratch.PathOf(u"outside.txt"), path, false))
        GTEST_SKIP() << "no symbolic links here";
    // This link's target does not exist. A creation that followed the link would succeed and make
    // nowhere.txt, which the last check rules out.
    ASSERT_TRUE(
        CreateSymbolicLink(scratch.PathOf(u"nowhere.txt"), scratch.PathOf(u"dangling"), false));
    OpenFile file;
    EXPECT_FALSE(OpenFileIn(folder, u"list.txt", file));
    EXPECT_FALSE(CreateFileIn(folder, u"list.txt", file));
    EXPECT_FALSE(CreateFileIn(folder, u"dangling", file));
    EXPECT_EQ(scratch.ReadBytes(u"outside.txt"), "outside");
    EXPECT_FALSE(scratch.Exists(u"nowhere.txt"));
}

} // namespace
} // namespace fw
