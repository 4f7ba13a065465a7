// Every platform call consults the fault table first: an injected fault makes
// it fail with the chosen code, touches nothing on disk, and goes away when the
// faults are cleared.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fs/attributes.h"
#include "fs/fault_injection.h"
#include "fs/file_io.h"
#include "fs/find.h"
#include "fs/folder_form.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/run_lock.h"
#include "fs/scratch_file.h"
#include "fs/sys.h"
#include "tests/support/entry_calls.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

using Tree = std::set<std::u16string>;
using fwtest::ScratchFolder;

// A code no real failure of these calls produces.
constexpr ErrorCode kInjected = 1234;

// With alsoNext false the result rests on FindFirst alone; with true it rests on FindNext, which
// needs a second entry to succeed. The starting tree has two, a.txt and empty.
bool SearchFolder(const ScratchFolder& scratch, bool alsoNext) {
    void* handle = nullptr;
    FindEntry entry;
    if (!FindFirst(scratch.PathOf(u"*.*"), handle, entry)) return false;
    bool ok = !alsoNext || FindNext(handle, entry);
    // Kept across FindClose, which could overwrite it, because the test reads the code only after
    // this function has returned.
    ErrorCode error = GetLastErrorCode();
    FindClose(handle);
    SetLastErrorCode(error);
    return ok;
}

// One call with the fault that must stop it. Several cases may share a SysCall, as OpenRootFolder
// and OpenSubfolder share OpenFolder.
struct FaultCase {
    const char* name;
    SysCall call;
    // Runs twice on one tree, first with the fault and then without it, so the second run relies
    // on the first having changed nothing.
    std::function<bool(const ScratchFolder&)> run; // true when the call succeeded
};

// Needs at least one case for each SysCall below Count, which CoverEveryPlatformCall checks. A new
// case has to work on the starting tree alone: a.txt holding "alpha" and the folder empty.
const FaultCase kCases[] = {
    {"GetAttributes", SysCall::GetAttributes,
     [](const ScratchFolder& s) {
         return GetAttributes(s.PathOf(u"a.txt")) != kInvalidAttributes;
     }},
    {"ApplyHeldFolderForm", SysCall::SetAttributes,
     [](const ScratchFolder& s) {
         HeldFolder root, sub;
         FolderForm form;
         if (!OpenRootFolder(s.Path(), root) || !OpenSubfolder(root, u"empty", sub) ||
             !ReadHeldFolderForm(sub, form))
             return false;
         // The exclusive or flips the bit whichever way it stood, so the form differs from the one
         // just read in either case.
         form.attributes ^= kAttrHidden; // a change, so that Windows makes the call
         return ApplyHeldFolderForm(sub, form);
     }},
    {"DeleteEntryIn", SysCall::DeleteEntry,
     [](const ScratchFolder& s) { return fwtest::DeleteEntryAt(s.PathOf(u"a.txt")); }},
    {"GetFullPathForm", SysCall::GetFullPathForm,
     [](const ScratchFolder& s) {
         std::u16string full;
         return GetFullPathForm(s.PathOf(u"a.txt"), full);
     }},
    {"FindFirst", SysCall::FindFirst,
     [](const ScratchFolder& s) { return SearchFolder(s, false); }},
    {"FindNext", SysCall::FindNext, [](const ScratchFolder& s) { return SearchFolder(s, true); }},
    {"ReadFileBytesIn reading", SysCall::ReadFile,
     [](const ScratchFolder& s) {
         // The fault sits on the read, after the open has gone through. The case ReadFileBytesIn
         // further down puts it on the open.
         std::string bytes;
         return fwtest::ReadFileAt(s.PathOf(u"a.txt"), bytes, nullptr);
     }},
    {"WriteFileAt", SysCall::WriteFile,
     [](const ScratchFolder& s) {
         // "alpha" has no capital A, so a write that got past the fault would show when the test
         // compares the bytes.
         OpenFile file;
         return fwtest::OpenFileAt(s.PathOf(u"a.txt"), file) && WriteFileAt(file, 0, "A");
     }},
    {"CutFileAt", SysCall::CutFile,
     [](const ScratchFolder& s) {
         // Two is less than the five bytes of "alpha", so a cut that got past the fault would show
         // in the bytes too.
         OpenFile file;
         return fwtest::OpenFileAt(s.PathOf(u"a.txt"), file) && CutFileAt(file, 2);
     }},
    {"FlushFile", SysCall::FlushFile,
     [](const ScratchFolder& s) {
         OpenFile file;
         return fwtest::OpenFileAt(s.PathOf(u"a.txt"), file) && FlushFile(file);
     }},
    {"OpenRootFolder", SysCall::OpenFolder,
     [](const ScratchFolder& s) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root);
     }},
    {"OpenSubfolder", SysCall::OpenFolder,
     [](const ScratchFolder& s) {
         HeldFolder root, sub;
         return OpenRootFolder(s.Path(), root) && OpenSubfolder(root, u"empty", sub);
     }},
    {"MoveEntryBetween", SysCall::MoveEntry,
     [](const ScratchFolder& s) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) && MoveEntryBetween(root, u"a.txt", root, u"b.txt");
     }},
    {"ReplaceEntryBetween", SysCall::MoveEntry,
     [](const ScratchFolder& s) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) &&
                ReplaceEntryBetween(root, u"a.txt", root, u"b.txt");
     }},
    {"CopyEntryAsIsBetween", SysCall::CopyEntry,
     [](const ScratchFolder& s) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) &&
                CopyEntryAsIsBetween(root, u"a.txt", root, u"b.txt");
     }},
    {"RemoveSubfolderIn", SysCall::RemoveFolder,
     [](const ScratchFolder& s) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) && RemoveSubfolderIn(root, u"empty");
     }},
    {"OpenFolderBelow making folders", SysCall::MakeFolder,
     [](const ScratchFolder& s) {
         HeldFolder root, made;
         return OpenRootFolder(s.Path(), root) && OpenFolderBelow(root, u"new", true, made);
     }},
    {"TakeRunLockOn", SysCall::LockFolder,
     [](const ScratchFolder& s) {
         HeldFolder root;
         // The result is kept so that the lock can be given up before returning. ReleaseRunLock
         // takes no argument and is called after a refused lock as well, so it must leave the
         // error code alone: the test reads it afterwards. Without the release, the lock taken by
         // the successful run would outlast its case.
         bool taken = OpenRootFolder(s.Path(), root) && TakeRunLockOn(root);
         ReleaseRunLock();
         return taken;
     }},
    {"OpenFileIn", SysCall::OpenFile,
     [](const ScratchFolder& s) {
         HeldFolder root;
         OpenFile file;
         return OpenRootFolder(s.Path(), root) && OpenFileIn(root, u"a.txt", file);
     }},
    {"CreateFileIn", SysCall::OpenFile,
     [](const ScratchFolder& s) {
         // b.txt is not in the starting tree, so the second run creates a file that is really new.
         HeldFolder root;
         OpenFile file;
         return OpenRootFolder(s.Path(), root) && CreateFileIn(root, u"b.txt", file);
     }},
    {"CreateScratchFileIn", SysCall::OpenFile,
     [](const ScratchFolder& s) {
         HeldFolder root;
         OpenFile file;
         return OpenRootFolder(s.Path(), root) && CreateScratchFileIn(root, u"notes", file);
     }},
    {"ReadFileBytesIn", SysCall::OpenFile,
     [](const ScratchFolder& s) {
         HeldFolder root;
         std::string bytes;
         return OpenRootFolder(s.Path(), root) && ReadFileBytesIn(root, u"a.txt", bytes, nullptr);
     }},
    {"ReplaceFileIn", SysCall::ReplaceFile,
     [](const ScratchFolder& s) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) && ReplaceFileIn(root, u"a.txt", u"b.txt");
     }},
    {"GetFileStampIn", SysCall::GetIdentity,
     [](const ScratchFolder& s) {
         HeldFolder root;
         FileStamp stamp;
         return OpenRootFolder(s.Path(), root) && GetFileStampIn(root, u"a.txt", stamp);
     }},
    {"CopyFileInto", SysCall::CopyEntry,
     [](const ScratchFolder& s) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) && CopyFileInto(s.PathOf(u"a.txt"), root, u"b.txt");
     }},
    {"GetFileIdentity", SysCall::GetIdentity,
     [](const ScratchFolder& s) {
         FileIdentity identity;
         return GetFileIdentity(s.PathOf(u"a.txt"), identity);
     }},
};

// There is no SetUp that fills the folder: a test that wants the starting tree adds it, and the
// others begin with an empty scratch folder and can compare the whole listing with a short set.
class FaultInjection : public fwtest::ScratchTest {
protected:
    void AddStartingTree() {
        ASSERT_TRUE(scratch.AddFile(u"a.txt", "alpha"));
        ASSERT_TRUE(scratch.AddFolder(u"empty"));
    }
};

// For each case: build the tree, run with the fault, compare, run again without the fault, then
// empty the folder for the next case.
TEST_F(FaultInjection, EveryCallFailsWithTheChosenCodeAndChangesNothing) {
    for (const FaultCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(AddStartingTree());
        const Tree before = scratch.ListTree();

        // Set only after the tree is built and listed, so that the preparation cannot meet the
        // fault.
        InjectFault({c.call, kInjected, u""});
        SetLastErrorCode(0);
        EXPECT_FALSE(c.run(scratch));
        EXPECT_EQ(GetLastErrorCode(), kInjected);
        // Cleared before the checks, which read the disk themselves and must not be stopped by the
        // fault they are checking.
        ClearInjectedFaults();
        EXPECT_EQ(scratch.ListTree(), before);
        EXPECT_EQ(scratch.ReadBytes(u"a.txt"), "alpha");

        // The same call on the same tree succeeds once the fault is gone.
        EXPECT_TRUE(c.run(scratch)) << "error " << GetLastErrorCode();

        // The successful run may have changed the tree, as DeleteEntryIn does by removing a.txt,
        // and the next case compares against a fresh one.
        ASSERT_TRUE(fwtest::RemoveTree(scratch.Path()));
        ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::path(scratch.Path())));
    }
}

// Walks the values from 0 up to Count, so Count has to stay last in the enumeration and the values
// before it without gaps. A platform call added without a case fails here and is named by its
// number. It uses no files, hence the plain TEST.
TEST(FaultInjectionCases, CoverEveryPlatformCall) {
    for (int call = 0; call < static_cast<int>(SysCall::Count); ++call) {
        bool covered = false;
        for (const FaultCase& c : kCases) covered = covered || static_cast<int>(c.call) == call;
        EXPECT_TRUE(covered) << "no fault case for platform call number " << call;
    }
}

TEST_F(FaultInjection, APathFilterPicksTheFailingEntry) {
    ASSERT_TRUE(scratch.AddFile(u"keep.txt", "k"));
    ASSERT_TRUE(scratch.AddFile(u"R\u00e9sum\u00e9.txt", "r"));
    // The filter is a part of a path: it occurs in "Résumé.txt" and not in "keep.txt", so the same
    // fault lets the first delete through and stops the second.
    InjectFault({SysCall::DeleteEntry, kErrorAccessDenied, u"\u00e9sum"});

    EXPECT_TRUE(fwtest::DeleteEntryAt(scratch.PathOf(u"keep.txt")));
    SetLastErrorCode(0);
    EXPECT_FALSE(fwtest::DeleteEntryAt(scratch.PathOf(u"R\u00e9sum\u00e9.txt")));
    EXPECT_EQ(GetLastErrorCode(), kErrorAccessDenied);
    EXPECT_EQ(scratch.ListTree(), Tree{u"R\u00e9sum\u00e9.txt"});
}

// With skip 1 and times 1, the first MakeFolder uses up the skip and passes, the second uses up
// the one failure, and the third passes although the fault was never cleared. Each name is a
// single new folder, so that each OpenFolderBelow counts as one call; a path of two new folders
// would shift the count.
TEST_F(FaultInjection, SkipLetsCallsThroughAndTimesLimitsTheFailures) {
    HeldFolder root, made;
    ASSERT_TRUE(OpenRootFolder(scratch.Path(), root));
    InjectFault({SysCall::MakeFolder, kInjected, u"", /*skip=*/1, /*times=*/1});
    EXPECT_TRUE(OpenFolderBelow(root, u"first", true, made));
    EXPECT_FALSE(OpenFolderBelow(root, u"second", true, made));
    EXPECT_EQ(GetLastErrorCode(), kInjected);
    EXPECT_TRUE(OpenFolderBelow(root, u"third", true, made));
    made.Close();
    // Only "second" is absent; the slash at the end marks a folder in the listing.
    EXPECT_EQ(scratch.ListTree(), (Tree{u"first/", u"third/"}));
}

} // namespace
} // namespace fw
