// Contracts of the calls on the root's own files by name in a held folder, on the real disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "fs/attributes.h"
#include "fs/file_io.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/run_lock.h"
#include "fs/scratch_file.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fw {
namespace {

using fwtest::Printable;
using Tree = std::set<std::u16string>;

class HeldFileCalls : public fwtest::ScratchTest {
protected:
    void SetUp() override {
        // Asserted in SetUp, so if the folder cannot be opened the test body does not run with an
        // empty `root`. The file "program" added next is part of every tree these tests expect.
        ASSERT_TRUE(OpenRootFolder(scratch.Path(), root));
        ASSERT_TRUE(scratch.AddFile(u"program", "program bytes"));
    }
    HeldFolder root;
};

// Invalid attributes are ruled out first, so that their bits are not taken for a reparse point. A
// missing entry therefore gives false, just as a regular file does, and a caller has to check
// separately that something stands at the name.
bool IsLink(const HeldFolder& folder, const std::u16string& name) {
    const uint32_t attributes = EntryAttributesIn(folder, name);
    return attributes != kInvalidAttributes && (attributes & kAttrReparsePoint) != 0;
}

// Every held form acts on the folder it was given: moved away and replaced by another
// folder of its path, the held folder stays the one the calls reach (POSIX); while it is held
// it cannot be moved at all (Windows).
TEST_F(HeldFileCalls, ActOnTheFolderHeldNeverOnWhatLaterHasItsPath) {
    ASSERT_TRUE(scratch.AddFile(u"held/list.txt", "list"));
    ASSERT_TRUE(scratch.AddFile(u"held/list.new", "new list"));
    HeldFolder held;
    ASSERT_TRUE(OpenSubfolder(root, u"held", held));
    // With an error code passed in, rename reports failure without throwing. That matters because
    // failure is the expected outcome on Windows.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(scratch.PathOf(u"held")),
                            std::filesystem::path(scratch.PathOf(u"moved")), error);
    if (kPathsHaveDrives) {
        ASSERT_TRUE(error) << "a folder the run holds was renamed";
    }
    if (!kPathsHaveDrives) {
        ASSERT_FALSE(error) << error.message();
    }
    // The path under which the held folder can be found now. The checks below use it, while the
    // calls being tested go through `held`.
    const std::u16string heldNow = error ? u"held" : u"moved";
    if (!error) {
        // Puts a new folder with a different list at the old path. A call that went by path would
        // read "decoy", 5 bytes, where 4 are expected.
        ASSERT_TRUE(scratch.AddFile(u"held/list.txt", "decoy"));
    }
    SCOPED_TRACE(error ? "the held folder could not be moved" : "the held folder was moved");

    std::string bytes;
    FileStamp stamp;
    ASSERT_TRUE(ReadFileBytesIn(held, u"list.txt", bytes, &stamp));
    EXPECT_EQ(bytes, "list");
    EXPECT_EQ(stamp.size, 4u);
    OpenFile file;
    ASSERT_TRUE(OpenFileIn(held, u"list.txt", file));
    EXPECT_EQ(file.Path(), held.PathOf(u"list.txt"));
    // Makes the list "list+", which the replacement below then discards: the stamp's 8 bytes are
    // those of "new list".
    ASSERT_TRUE(WriteFileAt(file, 4, "+"));
    file.Close();
    ASSERT_TRUE(CreateFileIn(held, u"mark.txt", file));
    ASSERT_TRUE(WriteFileAt(file, 0, "mark"));
    file.Close();
    ASSERT_TRUE(ReplaceFileIn(held, u"list.new", u"list.txt"));
    ASSERT_TRUE(GetFileStampIn(held, u"list.txt", stamp));
    EXPECT_EQ(stamp.size, 8u);
    ASSERT_TRUE(CopyFileInto(scratch.PathOf(u"program"), held, u"program"));
    OpenFile notes;
    ASSERT_TRUE(CreateScratchFileIn(held, u"notes", notes));
    ASSERT_TRUE(WriteFileAt(notes, 0, "notes"));

    EXPECT_EQ(scratch.ReadBytes(heldNow + u"/list.txt"), "new list");
    EXPECT_EQ(scratch.ReadBytes(heldNow + u"/mark.txt"), "mark");
    EXPECT_EQ(scratch.ReadBytes(heldNow + u"/program"), "program bytes");
    if (!error) {
        EXPECT_EQ(scratch.ReadBytes(u"held/list.txt"), "decoy");
    }
    // `notes` was open during the checks above. It is closed before the tree is listed, because a
    // scratch file's name has to be gone by then.
    notes.Close();
    Tree expected{u"program", heldNow + u"/", heldNow + u"/list.txt", heldNow + u"/mark.txt",
                  heldNow + u"/program"};
    // The decoy folder and its list are expected only where the move succeeded, with nothing added
    // to them by the calls on `held`.
    if (!error) expected.insert({u"held/", u"held/list.txt"});
    EXPECT_EQ(scratch.ListTree(), expected);
}

TEST_F(HeldFileCalls, NoOpenOrCreationGoesThroughALink) {
    if (fwtest::RunningUnderWine()) GTEST_SKIP() << "Wine reports a link made but makes none";
    ASSERT_TRUE(scratch.AddFile(u"outside.txt", "outside"));
    if (!CreateSymbolicLink(scratch.PathOf(u"outside.txt"), scratch.PathOf(u"list.txt"), false))
        GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(
        CreateSymbolicLink(scratch.PathOf(u"nowhere.txt"), scratch.PathOf(u"dangling"), false));
    OpenFile file;
    SetLastErrorCode(0);
    EXPECT_FALSE(OpenFileIn(root, u"list.txt", file));
    // Only some error is required here, not a particular code.
    EXPECT_NE(GetLastErrorCode(), 0);
    EXPECT_FALSE(CreateFileIn(root, u"list.txt", file));
    EXPECT_FALSE(CreateFileIn(root, u"dangling", file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(scratch.ReadBytes(u"outside.txt"), "outside");
    EXPECT_FALSE(scratch.Exists(u"nowhere.txt"));
}

TEST_F(HeldFileCalls, OpensOnlyRegularFilesAndCreatesOnlyWhereNothingIs) {
    ASSERT_TRUE(scratch.AddFolder(u"folder"));
    ASSERT_TRUE(scratch.AddFile(u"list.txt", "list"));
    OpenFile file;
    EXPECT_FALSE(OpenFileIn(root, u"folder", file));
    // Creation is refused for a folder and for a file alike, and the final listing shows that
    // neither was replaced and that nothing was added.
    EXPECT_FALSE(CreateFileIn(root, u"folder", file));
    EXPECT_FALSE(CreateFileIn(root, u"list.txt", file));
    SetLastErrorCode(0);
    EXPECT_FALSE(OpenFileIn(root, u"missing.txt", file));
    EXPECT_EQ(GetLastErrorCode(), kErrorFileNotFound);
    std::string bytes;
    EXPECT_FALSE(ReadFileBytesIn(root, u"folder", bytes, nullptr));
    EXPECT_FALSE(ReadFileBytesIn(root, u"missing.txt", bytes, nullptr));
    EXPECT_EQ(scratch.ReadBytes(u"list.txt"), "list");
    EXPECT_EQ(scratch.ListTree(), (Tree{u"folder/", u"list.txt", u"program"}));
}

// The program's copy: whatever stands at the name is replaced, never written through, and
// the running program reached under that name is never its own target.
TEST_F(HeldFileCalls, CopyFileIntoReplacesWhatStandsAtTheNameItself) {
    // The old contents are 16 bytes and the program's 13, so a copy written over them without
    // cutting the file would end in a leftover "ger".
    ASSERT_TRUE(scratch.AddFile(u"older", "older and longer"));
    ASSERT_TRUE(CopyFileInto(scratch.PathOf(u"program"), root, u"older"));
    EXPECT_EQ(scratch.ReadBytes(u"older"), "program bytes");

    SetLastErrorCode(0);
    // Source and target are the same file here. Clearing the target first would destroy the
    // source, so the call has to refuse and leave the bytes as they are.
    EXPECT_FALSE(CopyFileInto(scratch.PathOf(u"program"), root, u"program"));
    EXPECT_NE(GetLastErrorCode(), 0);
    EXPECT_EQ(scratch.ReadBytes(u"program"), "program bytes");

    ASSERT_TRUE(scratch.AddFolder(u"folder"));
    EXPECT_FALSE(CopyFileInto(scratch.PathOf(u"program"), root, u"folder"));
    EXPECT_TRUE(scratch.IsFolder(u"folder"));

    SetLastErrorCode(0);
    // A missing source must not leave an empty file under the target's name.
    EXPECT_FALSE(CopyFileInto(scratch.PathOf(u"missing"), root, u"copy"));
    EXPECT_EQ(GetLastErrorCode(), kErrorFileNotFound);
    EXPECT_FALSE(scratch.Exists(u"copy"));

    if (fwtest::RunningUnderWine()) return; // Wine reports a link made but makes none
    ASSERT_TRUE(scratch.AddFile(u"outside.txt", "outside"));
    if (!CreateSymbolicLink(scratch.PathOf(u"outside.txt"), scratch.PathOf(u"link"), false)) return;
    ASSERT_TRUE(
        CreateSymbolicLink(scratch.PathOf(u"nowhere.txt"), scratch.PathOf(u"dangling"), false));
    // One link leads to a file and the other to nothing. In both cases the link itself must give
    // way to a regular file: following the first would overwrite outside.txt, and following the
    // second would create nowhere.txt.
    for (const char16_t* name : {u"link", u"dangling"}) {
        SCOPED_TRACE(Printable(name));
        ASSERT_TRUE(CopyFileInto(scratch.PathOf(u"program"), root, name));
        EXPECT_FALSE(IsLink(root, name));
        EXPECT_EQ(scratch.ReadBytes(name), "program bytes");
    }
    EXPECT_EQ(scratch.ReadBytes(u"outside.txt"), "outside");
    EXPECT_FALSE(scratch.Exists(u"nowhere.txt"));
}

TEST_F(HeldFileCalls, AScratchFileLeavesNoNameBehind) {
    OpenFile notes;
    ASSERT_TRUE(CreateScratchFileIn(root, u"notes", notes));
    ASSERT_TRUE(WriteFileAt(notes, 0, "noted"));
    std::string bytes;
    // The file can be read and written through its handle while it is open. The listing after
    // Close then finds no "notes".
    ASSERT_TRUE(ReadWholeFile(notes, bytes));
    EXPECT_EQ(bytes, "noted");
    notes.Close();
    EXPECT_EQ(scratch.ListTree(), Tree{u"program"});
}

TEST_F(HeldFileCalls, TheRunLockOnAHeldFolderKeepsAnotherRunOut) {
    ASSERT_TRUE(scratch.AddFile(u"\u00e9t\u00e9/a.txt", "a"));
    // Taken before the lock, so the comparison at the end covers both what the lock might leave
    // behind and what the refused run might have changed.
    const Tree before = scratch.ListTree();
    ASSERT_TRUE(TakeRunLockOn(root)) << "error " << GetLastErrorCode();
    // The second run is started on the same folder while this process holds the lock. Its result
    // is kept and checked only after the release, so the lock is given up whatever the outcome.
    const ProcessResult other = fwtest::RunFernwick({scratch.Path()});
    ReleaseRunLock();
    EXPECT_EQ(other.exitCode, kErrorSharingViolation) << other.output;
    EXPECT_EQ(scratch.ListTree(), before);
}

} // namespace
} // namespace fw
