// What a failed write, a crash during compaction and a planted link leave of
// the name list.
#include <gtest/gtest.h>

#include <functional>

#include "core/run_state.h"
#include "fs/attributes.h"
#include "fs/fault_injection.h"
#include "fs/file_io.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tests/support/entry_calls.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fw {
namespace {

using fwtest::Utf16LeFile;

const char16_t kListName[] = u"~FileList~.txt";
const char16_t kTempName[] = u"~FileList~.txt.new";

// A code no real failure of these calls produces: a full disk, as the tests
// have it.
constexpr ErrorCode kDiskFull = 1234;
// Differs from kDiskFull so that a test can tell which error reached the caller: the write's own,
// or that of the clean-up after it.
constexpr ErrorCode kCleanupFailed = 4321;

// Fixture for a list in a folder one level below the scratch folder, which leaves room beside it
// for a file outside the root that a link can point to. The root has to be declared ahead of the
// list, as the list is built from it, and it only becomes a real folder in SetUp.
class NameListSafety : public fwtest::ScratchTest {
protected:
    void SetUp() override {
        // Run-wide state outlives a test, so it is reset here and again in TearDown; otherwise one
        // test's leftovers could change the next.
        fw::Run() = fw::RunState();
        ASSERT_TRUE(scratch.AddFolder(u"root"));
        root = fwtest::HeldFolderAt(scratch.PathOf(u"root"));
    }
    fw::HeldFolder root;
    fw::NameList nameList{root};
    void TearDown() override {
        // Faults go first: a test that stopped at a failed assertion may have left one behind, and
        // closing the list can write waiting entries, which that fault would hit.
        ClearInjectedFaults();
        nameList.Close();
        fw::Run() = fw::RunState();
    }

    static std::u16string Header() { return u"[" + GetProgramBaseName() + u"]"; }
    std::u16string InRoot(const std::u16string& name) { return u"root/" + name; }
    std::string ListBytes() { return scratch.ReadBytes(InRoot(kListName)); }

    // A link in the root under the name, to a file outside it; false where none
    // can be made.
    bool PlantLink(const std::u16string& name, const std::string& outsideBytes) {
        if (fwtest::RunningUnderWine()) return false; // Wine reports a link made but makes none
        if (!scratch.AddFile(u"outside.txt", outsideBytes)) return false;
        return CreateSymbolicLink(scratch.PathOf(u"outside.txt"), scratch.PathOf(InRoot(name)),
                                  false);
    }
};

// Each change to the list, tried with a write that stores part of its bytes and
// then finds the disk full.
struct WriteCase {
    const char* what;
    std::function<void()> prepare; // the list before the change
    std::function<bool()> change;  // true when it was written
    bool listExistsBefore;
};

// Seven cases, four byte counts and a clean-up that works or fails make 56 rounds, each starting
// from a deleted list. Where a list existed, the bytes before and after the failed change are
// compared; where none did, the half-written file must be gone.
TEST_F(NameListSafety, AWriteThatFailsPartWayLeavesTheListAsItWasWithTheWritesError) {
    const std::vector<WriteCase> cases = {
        // An entry appended to a list the run created is written by the flush.
        {"appending to a list created by the run",
         [this] {
             ASSERT_TRUE(nameList.Create());
             ASSERT_TRUE(nameList.Add(1, u"\u00E9.txt"));
             // Flushed so that the first entry is on the disk when the bytes are noted; left
             // waiting, it would be part of the write that is made to fail.
             ASSERT_TRUE(nameList.Flush());
         },
         [this] { return nameList.Add(2, u"docs\\\u00FC.txt") && nameList.Flush(); }, true},
        {"appending to a list read from the disk",
         [this] {
             ASSERT_TRUE(nameList.Create());
             ASSERT_TRUE(nameList.Add(1, u"\u00E9.txt"));
             // Closing writes the entry out and forgets the list, so the next Add reads it from
             // the disk. Add to such a list writes at once, which is why the change below has no
             // flush.
             nameList.Close();
         },
         [this] { return nameList.Add(2, u"docs\\\u00FC.txt"); }, true},
        {"blanking an entry in place",
         [this] {
             ASSERT_TRUE(nameList.Create());
             ASSERT_TRUE(nameList.Add(1, u"\u00E9.txt"));
             ASSERT_TRUE(nameList.Add(2, u"b.txt"));
             ASSERT_TRUE(nameList.Flush());
         },
         [this] { return nameList.Remove(u"1"); }, true},
        {"blanking an entry of a list read from the disk",
         [this] {
             ASSERT_TRUE(nameList.Create());
             ASSERT_TRUE(nameList.Add(1, u"\u00E9.txt"));
             ASSERT_TRUE(nameList.Add(2, u"b.txt"));
             nameList.Close();
         },
         [this] { return nameList.Remove(u"2"); }, true},
        {"overwriting a value of the same length",
         [this] {
             ASSERT_TRUE(nameList.Create());
             ASSERT_TRUE(nameList.Add(1, u"\u00E9.txt"));
             ASSERT_TRUE(nameList.Flush());
         },
         [this] { return nameList.Add(1, u"\u00FC.txt"); }, true},
        {"creating the list", [] {}, [this] { return nameList.Create(); }, false},
        {"creating the list with its first entry", [] {},
         [this] { return nameList.Add(1, u"\u00E9.txt") && nameList.Flush(); }, false},
    };
    for (const WriteCase& c : cases) {
        // The odd counts stop inside a two-byte UTF-16 code unit: 7 bytes are three units and half
        // of a fourth. With 0 the write fails with nothing stored.
        for (uint64_t stored : {0, 1, 3, 7}) {
            for (bool cleanupFails : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", bytes stored " + std::to_string(stored) +
                             (cleanupFails ? ", the cut fails too" : ""));
                ASSERT_TRUE(nameList.Delete());
                // An ASSERT inside the lambda only leaves the lambda; this check ends the test as
                // well.
                ASSERT_NO_FATAL_FAILURE(c.prepare());
                const std::string before = c.listExistsBefore ? ListBytes() : std::string();
                // No write passes first and just one fails, after storing part of its bytes, so a
                // later write that puts the old bytes back can succeed.
                InjectFault({SysCall::WriteFile, kDiskFull, kListName, 0, 1, stored});
                if (cleanupFails) InjectFault({SysCall::CutFile, kCleanupFailed, kListName});
                // Cleared so that a code left by an earlier call cannot satisfy the check below.
                SetLastErrorCode(0);
                EXPECT_FALSE(c.change());
                EXPECT_EQ(GetLastErrorCode(), kDiskFull);
                ClearInjectedFaults();
                // A file that did not exist before is still checked, as it must go even when the
                // cut fails.
                if (cleanupFails && c.listExistsBefore) continue; // what is left is undefined
                if (c.listExistsBefore) {
                    EXPECT_EQ(ListBytes(), before);
                } else {
                    EXPECT_FALSE(scratch.Exists(InRoot(kListName)));
                    EXPECT_FALSE(nameList.Exists());
                    // The case is picked by its text, so these words and those in the table have
                    // to stay the same. The code must have survived the two existence checks
                    // above.
                    if (std::string(c.what) == "creating the list") {
                        EXPECT_EQ(GetLastErrorCode(), kDiskFull) << "parking reports it";
                    }
                }
                // The change then goes through, in the list as the disk has it.
                EXPECT_TRUE(c.change());
                const std::string after = ListBytes();
                nameList.Close();
                EXPECT_EQ(ListBytes(), after);
            }
        }
    }
}

// Appended entries wait for the next flush, which writes them in one go. When that write
// fails, wherever it happens, the next flush fails (the files waiting for it stay), the
// entries are cut back, and later entries go on from there.
TEST_F(NameListSafety, AFailedAppendIsCutBackAndFailsTheFlushTheFilesWaitFor) {
    struct Case {
        const char* what;
        std::function<void()> writeOnTheWay; // an operation that writes the waiting entries
    };
    // The removal has to write the waiting entries before it can go on, and fails with them; the
    // lookup has no way to report the failure and finds nothing.
    const Case cases[] = {
        {"written by the flush", [] {}},
        {"written by a removal of an older entry", [this] { EXPECT_FALSE(nameList.Remove(u"1")); }},
        {"written by a lookup", [this] { EXPECT_EQ(nameList.Get(u"2"), u""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(nameList.Delete());
        ASSERT_TRUE(nameList.Create());
        ASSERT_TRUE(nameList.Add(1, u"a\u00E9"));
        ASSERT_TRUE(nameList.Flush());
        ASSERT_TRUE(nameList.Add(2, u"b\u00E9"));
        ASSERT_TRUE(nameList.Add(3, u"c\u00E9"));
        // Five bytes store "2=" and half of the third character, far short of the two waiting
        // lines.
        InjectFault({SysCall::WriteFile, kDiskFull, kListName, 0, 1, 5});
        c.writeOnTheWay();
        SetLastErrorCode(0);
        // The fault strikes once. In the last two cases it is used up by then, so this flush must
        // fail from a remembered error and set that code again.
        EXPECT_FALSE(nameList.Flush());
        EXPECT_EQ(GetLastErrorCode(), kDiskFull);
        ClearInjectedFaults();
        EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=a\u00E9"}));
        // The failure has been reported once; it must not stick to the entries that follow.
        ASSERT_TRUE(nameList.Add(4, u"d\u00E9"));
        EXPECT_TRUE(nameList.Flush());
        EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=a\u00E9", u"4=d\u00E9"}));
        nameList.Close();
        EXPECT_EQ(nameList.Get(u"4"), u"d\u00E9");
        EXPECT_EQ(nameList.Get(u"2"), u"");
        nameList.Close();
    }
}

TEST_F(NameListSafety, ACompactionThatFailsLeavesTheListAndNoTemporaryFile) {
    struct Case {
        const char* what;
        InjectedFault fault;
    };
    // The four steps of a compaction, in the order they happen. The replacement is named by the
    // list, whose place is taken; the steps before it by the temporary file.
    const Case cases[] = {
        {"creating the temporary file", {SysCall::OpenFile, kDiskFull, kTempName}},
        {"a short write", {SysCall::WriteFile, kDiskFull, kTempName, 0, -1, 9}},
        {"flushing it to the disk", {SysCall::FlushFile, kDiskFull, kTempName}},
        {"putting it in the list's place", {SysCall::ReplaceFile, kDiskFull, kListName}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(nameList.Create());
        ASSERT_TRUE(nameList.Add(1, u"a"));
        ASSERT_TRUE(nameList.Add(2, u"b"));
        // The blanked line gives the compaction something to do: without one it writes nothing and
        // would never meet the fault.
        ASSERT_TRUE(nameList.Remove(u"1"));
        const std::string blanked = ListBytes();
        InjectFault(c.fault);
        SetLastErrorCode(0);
        EXPECT_FALSE(nameList.Compact());
        EXPECT_EQ(GetLastErrorCode(), kDiskFull);
        ClearInjectedFaults();
        EXPECT_EQ(ListBytes(), blanked);
        EXPECT_FALSE(scratch.Exists(InRoot(kTempName)));
        EXPECT_EQ(nameList.Get(u"2"), u"b");
        EXPECT_TRUE(nameList.Compact());
        EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"2=b"}));
    }
}

TEST_F(NameListSafety, ALeftoverTemporaryFileIsClearedAndNeverWrittenThrough) {
    // Left by a compaction that was cut short.
    ASSERT_TRUE(scratch.AddFile(InRoot(kTempName), Utf16LeFile({Header(), u"1=half"})));
    nameList.RemoveCompactionLeftover();
    EXPECT_FALSE(scratch.Exists(InRoot(kTempName)));
    nameList.RemoveCompactionLeftover(); // nothing there: nothing done

    // Still there when a compaction starts: replaced, not written into.
    ASSERT_TRUE(scratch.AddFile(InRoot(kTempName), "leftover"));
    // On Windows a read-only file can be neither opened for writing nor plainly deleted, so the
    // leftover has to be dealt with in spite of its attribute.
    ASSERT_TRUE(fwtest::SetAttributesAt(scratch.PathOf(InRoot(kTempName)), kAttrReadOnly));
    ASSERT_TRUE(nameList.Create());
    ASSERT_TRUE(nameList.Add(1, u"a"));
    ASSERT_TRUE(nameList.Add(2, u"b"));
    ASSERT_TRUE(nameList.Remove(u"2"));
    EXPECT_TRUE(nameList.Compact());
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=a"}));
    EXPECT_FALSE(scratch.Exists(InRoot(kTempName)));
}

TEST_F(NameListSafety, ALinkAtTheTemporaryNameStaysAndIsNotWrittenThrough) {
    if (!PlantLink(kTempName, "outside")) GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(nameList.Create());
    ASSERT_TRUE(nameList.Add(1, u"a"));
    ASSERT_TRUE(nameList.Add(2, u"b"));
    ASSERT_TRUE(nameList.Remove(u"1"));
    EXPECT_FALSE(nameList.Compact()) << "the list is not rewritten beside somebody else's link";
    EXPECT_EQ(scratch.ReadBytes(u"outside.txt"), "outside");
    EXPECT_NE(GetAttributes(scratch.PathOf(InRoot(kTempName))) & kAttrReparsePoint, 0u)
        << "the link stays as it was";
    EXPECT_EQ(GetAttributes(scratch.PathOf(InRoot(kListName))) & kAttrReparsePoint, 0u);
    EXPECT_EQ(nameList.Get(u"2"), u"b");
    EXPECT_EQ(nameList.Get(u"1"), u"");
}

TEST_F(NameListSafety, ALinkAtTheListsNameIsNeitherReadNorWrittenThrough) {
    // The outside file is a valid list with an entry under 1, so reading through the link would
    // show up as a value below.
    const std::string outside = Utf16LeFile({Header(), u"1=outside"});
    if (!PlantLink(kListName, outside)) GTEST_SKIP() << "no symbolic links here";
    EXPECT_FALSE(nameList.Exists());
    EXPECT_FALSE(nameList.Add(2, u"b"));
    EXPECT_FALSE(nameList.Remove(u"1"));
    EXPECT_FALSE(nameList.IsEmpty()) << "a list that cannot be read is not known to be empty";
    EXPECT_EQ(nameList.Get(u"1"), u"");
    EXPECT_FALSE(nameList.Compact());
    EXPECT_EQ(scratch.ReadBytes(u"outside.txt"), outside);

    // A fresh list takes the link's place.
    ASSERT_TRUE(nameList.Create());
    ASSERT_TRUE(nameList.Add(1, u"\u00E9"));
    ASSERT_TRUE(nameList.Flush());
    EXPECT_EQ(scratch.ReadBytes(u"outside.txt"), outside);
    EXPECT_EQ(GetAttributes(scratch.PathOf(InRoot(kListName))) & kAttrReparsePoint, 0u);
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"1=\u00E9"}));
}

TEST_F(NameListSafety, CompactionKeepsTheListsAttributes) {
    if (!kPathsHaveDrives) GTEST_SKIP() << "file attributes are a Windows matter";
    ASSERT_TRUE(nameList.Create());
    ASSERT_TRUE(nameList.Add(1, u"a"));
    ASSERT_TRUE(nameList.Add(2, u"b"));
    ASSERT_TRUE(nameList.Remove(u"1"));
    nameList.Close();
    const std::u16string path = scratch.PathOf(InRoot(kListName));
    ASSERT_TRUE(fwtest::SetAttributesAt(path, kAttrReadOnly | kAttrHidden));
    // Read back instead of built from the two flags, since Windows can add others, such as the
    // archive bit.
    const uint32_t before = GetAttributes(path);
    EXPECT_EQ(nameList.Get(u"2"), u"b");
    EXPECT_TRUE(nameList.Compact()) << "error " << GetLastErrorCode();
    EXPECT_EQ(ListBytes(), Utf16LeFile({Header(), u"2=b"}));
    EXPECT_EQ(GetAttributes(path), before);
    // Windows refuses to delete a read-only file plainly, so the attribute is taken off again.
    fwtest::SetAttributesAt(path, kAttrNormal);
}

TEST_F(NameListSafety, DeletingTheListLetsItGoFirst) {
    ASSERT_TRUE(nameList.Create());
    ASSERT_TRUE(nameList.Add(1, u"a"));
    // Leaves a blanked line behind. If Delete kept the list in memory, the compaction below would
    // find work and bring the file back.
    ASSERT_TRUE(nameList.Remove(u"1"));
    EXPECT_TRUE(nameList.Delete());
    EXPECT_FALSE(scratch.Exists(InRoot(kListName)));
    EXPECT_TRUE(nameList.Compact()) << "nothing to write";
    EXPECT_FALSE(scratch.Exists(InRoot(kListName)));
    EXPECT_TRUE(nameList.Delete()) << "no list left is what was asked for";
}

} // namespace
} // namespace fw
