// No path holding U+0000 reaches the platform: every platform call refuses it with the
// invalid-name code, whichever of its paths holds it, and changes nothing. Each path below,
// cut at U+0000, names an entry the call would otherwise act on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/file_io.h"
#include "fs/find.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/scratch_file.h"
#include "fs/sys.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

using Tree = std::set<std::u16string>;
using fwtest::ScratchFolder;

// The length 2 is given because a string built from the bare literal would end at its first unit,
// U+0000, and be empty. With it, "a.txt" + kCut has seven units, and whatever stops at U+0000
// reads it as "a.txt".
const std::u16string kCut(u"\0x", 2);

// The call's paths, each with its own tail: empty, or U+0000 and more.
struct Tails {
    std::u16string first;
    // Ignored by the cases whose pathCount is 1.
    std::u16string second;
};

// One call under test. pathCount has to match the number of tails that run appends: with 2 for a
// call that uses only the first tail, the second pass would hand it no U+0000 and the call would
// succeed where a refusal is expected.
struct GateCase {
    const char* name;
    int pathCount;
    // Must succeed on the starting tree when both tails are empty. The test reads the error code
    // after run returns, so nothing run does after a refused call may overwrite that code.
    std::function<bool(const ScratchFolder&, const Tails&)> run; // true when the call succeeded
};

// The tail goes on the folder, ahead of the pattern, so U+0000 stands inside the path and not at
// its end. Only a search that began is closed.
bool SearchFolder(const ScratchFolder& s, const Tails& t) {
    void* handle = nullptr;
    FindEntry entry;
    if (!FindFirst(s.Path() + t.first + kPathSeparator + u"*.*", handle, entry)) return false;
    FindClose(handle);
    return true;
}

// The held root is opened from the uncut path in each case that needs one. A failure there would
// also give false, which is why the test checks the error code and later runs each case without a
// tail.
const GateCase kCases[] = {
    {"GetAttributes", 1,
     [](const ScratchFolder& s, const Tails& t) {
         // This call reports failure through a special value, not through false.
         return GetAttributes(s.PathOf(u"a.txt") + t.first) != kInvalidAttributes;
     }},
    {"MoveEntryBetween", 2,
     [](const ScratchFolder& s, const Tails& t) {
         // Both names lie in the same held root, so one handle serves as source and target, and
         // the two tails cut the source and the target in turn.
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) &&
                MoveEntryBetween(root, u"a.txt" + t.first, root, u"b.txt" + t.second);
     }},
    {"CopyEntryAsIsBetween", 2,
     [](const ScratchFolder& s, const Tails& t) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) &&
                CopyEntryAsIsBetween(root, u"a.txt" + t.first, root, u"b.txt" + t.second);
     }},
    {"OpenFolderBelow making folders", 1,
     [](const ScratchFolder& s, const Tails& t) {
         // The argument true asks for missing folders to be made. If the path were cut at U+0000,
         // a folder "new" would appear and the tree comparison would show it.
         HeldFolder root, made;
         return OpenRootFolder(s.Path(), root) &&
                OpenFolderBelow(root, u"new" + t.first, true, made);
     }},
    {"RemoveSubfolderIn", 1,
     [](const ScratchFolder& s, const Tails& t) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) && RemoveSubfolderIn(root, u"empty" + t.first);
     }},
    {"DeleteEntryIn", 1,
     [](const ScratchFolder& s, const Tails& t) {
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) && DeleteEntryIn(root, u"a.txt" + t.first);
     }},
    {"EntryIdentityIn", 1,
     [](const ScratchFolder& s, const Tails& t) {
         HeldFolder root;
         FileIdentity identity;
         return OpenRootFolder(s.Path(), root) &&
                EntryIdentityIn(root, u"a.txt" + t.first, identity);
     }},
    {"GetFullPathForm", 1,
     [](const ScratchFolder& s, const Tails& t) {
         std::u16string full;
         return GetFullPathForm(s.PathOf(u"a.txt") + t.first, full);
     }},
    {"FindFirst", 1, SearchFolder},
    {"OpenFileIn", 1,
     [](const ScratchFolder& s, const Tails& t) {
         HeldFolder root;
         OpenFile file;
         return OpenRootFolder(s.Path(), root) && OpenFileIn(root, u"a.txt" + t.first, file);
     }},
    {"CreateFileIn", 1,
     [](const ScratchFolder& s, const Tails& t) {
         HeldFolder root;
         OpenFile file;
         return OpenRootFolder(s.Path(), root) && CreateFileIn(root, u"b.txt" + t.first, file);
     }},
    {"CreateScratchFileIn", 1,
     [](const ScratchFolder& s, const Tails& t) {
         HeldFolder root;
         OpenFile file;
         return OpenRootFolder(s.Path(), root) &&
                CreateScratchFileIn(root, u"notes" + t.first, file);
     }},
    {"ReadFileBytesIn", 1,
     [](const ScratchFolder& s, const Tails& t) {
         HeldFolder root;
         std::string bytes;
         return OpenRootFolder(s.Path(), root) &&
                ReadFileBytesIn(root, u"a.txt" + t.first, bytes, nullptr);
     }},
    {"ReplaceFileIn", 2,
     [](const ScratchFolder& s, const Tails& t) {
         // The starting tree has no b.txt, so the run without tails also expects the call to
         // succeed with nothing there to replace.
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) &&
                ReplaceFileIn(root, u"a.txt" + t.first, u"b.txt" + t.second);
     }},
    {"GetFileStampIn", 1,
     [](const ScratchFolder& s, const Tails& t) {
         HeldFolder root;
         FileStamp stamp;
         return OpenRootFolder(s.Path(), root) && GetFileStampIn(root, u"a.txt" + t.first, stamp);
     }},
    {"CopyFileInto", 2,
     [](const ScratchFolder& s, const Tails& t) {
         // The source is a full path and the target a name below the held root, so the two passes
         // try two ways of giving a path.
         HeldFolder root;
         return OpenRootFolder(s.Path(), root) &&
                CopyFileInto(s.PathOf(u"a.txt") + t.first, root, u"b.txt" + t.second);
     }},
    {"GetFileIdentity", 1,
     [](const ScratchFolder& s, const Tails& t) {
         FileIdentity identity;
         return GetFileIdentity(s.PathOf(u"a.txt") + t.first, identity);
     }},
};

class CallGate : public fwtest::ScratchTest {
protected:
    // A failed ASSERT returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void AddStartingTree() {
        ASSERT_TRUE(scratch.AddFile(u"a.txt", "alpha"));
        ASSERT_TRUE(scratch.AddFolder(u"empty"));
    }
    // Replaces the whole scratch folder, since a successful run may have moved, deleted or added
    // entries. create_directory gives false for a folder that already exists, so a removal that
    // left it standing fails here too.
    void StartAfresh() {
        ASSERT_TRUE(fwtest::RemoveTree(scratch.Path()));
        ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::path(scratch.Path())));
        ASSERT_NO_FATAL_FAILURE(AddStartingTree());
    }
};

TEST_F(CallGate, APathHoldingNulIsRefusedByEveryCallAndChangesNothing) {
    for (const GateCase& c : kCases) {
        // Cuts one path at a time: MoveEntryBetween runs with U+0000 in the source only, then in
        // the target only. Cutting both at once would not show that each is checked.
        for (int cutPath = 0; cutPath < c.pathCount; ++cutPath) {
            SCOPED_TRACE(std::string(c.name) + " with U+0000 in path " +
                         std::to_string(cutPath + 1));
            ASSERT_NO_FATAL_FAILURE(StartAfresh());
            const Tree before = scratch.ListTree();
            Tails tails;
            (cutPath == 0 ? tails.first : tails.second) = kCut;

            // Clears the code the pass before left, which would be the very one expected below.
            SetLastErrorCode(0);
            EXPECT_FALSE(c.run(scratch, tails));
            EXPECT_EQ(GetLastErrorCode(), kErrorInvalidName);
            EXPECT_EQ(scratch.ListTree(), before);
            // The listing holds names only, so a change to the contents or to the read-only
            // attribute needs its own check.
            EXPECT_EQ(scratch.ReadBytes(u"a.txt"), "alpha");
            EXPECT_EQ(GetAttributes(scratch.PathOf(u"a.txt")) & kAttrReadOnly, 0u);
        }
        // Without U+0000 the same call goes through: the refusal above was the gate's.
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        EXPECT_TRUE(c.run(scratch, Tails())) << c.name << ": error " << GetLastErrorCode();
    }
}

// U+DCC3 U+DCA9 stands for the bytes C3 A9 where a name was read, but written out those
// bytes name U+00E9: such a path never reaches the platform.
TEST_F(CallGate, APathWithoutAnExactNativeFormIsRefused) {
    const std::u16string escapes({0xDCC3, 0xDCA9});
    if (kPathsHaveDrives) {
        // The W functions take the name unchanged: it is a name of its own there.
        EXPECT_TRUE(PathHasExactNativeForm(escapes));
        return;
    }
    // The entry those two bytes would reach. Its contents, checked at the end, show that neither
    // the delete nor the move touched it.
    ASSERT_TRUE(scratch.AddFile(u"\u00e9", "home"));
    HeldFolder root;
    ASSERT_TRUE(OpenRootFolder(scratch.Path(), root));
    SetLastErrorCode(0);
    EXPECT_FALSE(DeleteEntryIn(root, escapes));
    EXPECT_EQ(GetLastErrorCode(), kErrorInvalidName);
    OpenFile created;
    EXPECT_FALSE(CreateFileIn(root, escapes, created));
    // The source is a real file with a good name, so only the target gives a reason to refuse.
    EXPECT_FALSE(MoveEntryBetween(root, u"\u00e9", root, escapes));
    EXPECT_EQ(GetLastErrorCode(), kErrorInvalidName);
    EXPECT_EQ(scratch.ListTree(), Tree{u"\u00e9"});
    EXPECT_EQ(scratch.ReadBytes(u"\u00e9"), "home");
}

TEST_F(CallGate, AnInjectedFaultComesBeforeTheNameCheck) {
    constexpr ErrorCode kInjected = 1234;
    InjectFault({SysCall::DeleteEntry, kInjected, u""});
    // Both reasons to refuse hold here, the fault and the U+0000, so the code that comes back
    // tells which was looked at first.
    EXPECT_TRUE(CallRefused(SysCall::DeleteEntry, u"a" + kCut));
    EXPECT_EQ(GetLastErrorCode(), kInjected);
    ClearInjectedFaults();
    // The first path is good: U+0000 in the second is enough.
    EXPECT_TRUE(CallRefused(SysCall::DeleteEntry, u"a", u"b" + kCut));
    EXPECT_EQ(GetLastErrorCode(), kErrorInvalidName);
    // Zero goes in first so that the last check shows a call let through leaves the code as it
    // was.
    SetLastErrorCode(0);
    EXPECT_FALSE(CallRefused(SysCall::DeleteEntry, u"a", u"b"));
    EXPECT_EQ(GetLastErrorCode(), 0);
}

} // namespace
} // namespace fw
