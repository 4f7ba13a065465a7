// Folder records through runs of the program in this process: the states a run
// cut short leaves, records that must be refused, and the faults that keep a
// folder in place.
#include <gtest/gtest.h>

#include "app/run_driver.h"
#include "core/decimal_text.h"
#include "core/exit_status.h"
#include "core/output.h"
#include "core/run_state.h"
#include "fs/fault_injection.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "tests/support/captured_output.h"
#include "tests/support/entry_calls.h"
#include "tests/support/folder_look.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

// Each test builds a small tree below root, runs the program on it in this process and checks the
// exit status, the output, the records left in the list and the look of the folders. A run that
// finds a list restores from it, and one that finds none parks. Tests of restoring therefore write
// the list by hand, while most tests of parking run twice, first to park and then to restore. The
// field plain, read from the fresh root, is the yardstick for a folder that got no recorded form.
// A fault is injected just before a run and lasts for that run alone.
class FolderRecords : public ScratchTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.AddFolder(u"root"));
        ASSERT_TRUE(ReadFolderLook(scratch.PathOf(u"root"), plain));
    }
    void TearDown() override { fw::ClearInjectedFaults(); }
    // Returns the exit status and leaves the text of this run alone in output, so a search in it
    // cannot match an earlier run's messages.
    int RunInProcess() {
        // The run state is global to the process. Without a new one, a second run in the same test
        // would start from what the first left behind.
        fw::Run() = fw::RunState();
        output.clear();
        int status = fwtest::RunProgramCapturing({u"fernwick", scratch.PathOf(u"root")}, output);
        // Clearing here lets a test inject one fault, see the run fail, and call again for an
        // undisturbed run.
        fw::ClearInjectedFaults();
        return status;
    }
    // The section headings follow the name of the running program, here the test binary, so lists
    // are composed at run time.
    static std::u16string Section() { return fw::GetProgramBaseName(); }
    void WriteList(const std::vector<std::u16string>& entries,
                   const std::vector<std::u16string>& records) {
        std::vector<std::u16string> lines = {u"[" + Section() + u"]"};
        lines.insert(lines.end(), entries.begin(), entries.end());
        lines.push_back(u"[" + Section() + u" folders]");
        lines.insert(lines.end(), records.begin(), records.end());
        ASSERT_TRUE(scratch.AddFile(u"root/~FileList~.txt", Utf16LeFile(lines)));
    }
    std::vector<std::u16string> RecordLines() {
        return SectionLines(Utf16LeLines(scratch.ReadBytes(u"root/~FileList~.txt")),
                            Section() + u" folders");
    }
    // A form unlike a plain folder's, in this platform's kind, and the look it gives.
    std::u16string Form() const {
        // Form and FormLook describe one form twice, as record text and as the look expected on
        // disk, so they must change together: "posix 0700" goes with mode 0700, "windows H" with
        // attribute 0x2. Owner and group are those of plain, so giving the form changes the mode
        // alone.
        if (!FoldersHaveModes()) return u"windows H";
        return u"posix 0700 " + fw::DecimalText(static_cast<int32_t>(plain.owner)) + u" " +
               fw::DecimalText(static_cast<int32_t>(plain.group));
    }
    FolderLook FormLook() const {
        FolderLook look = plain;
        if (FoldersHaveModes())
            look.mode = 0700;
        else
            look.attributes = 0x2;
        return look;
    }
    FolderLook LookOf(const std::u16string& relative) const {
        FolderLook look;
        // A value is returned here, which rules out ASSERT. After a failed read the caller
        // compares a default look, and the test is already marked as failed.
        EXPECT_TRUE(ReadFolderLook(scratch.PathOf(relative), look)) << Printable(relative);
        return look;
    }
    static std::u16string ErrorLine(fw::ErrorCode code) {
        return u"Error Code: (" + fw::DecimalText(code) + u")";
    }

    FolderLook plain; // a folder as the platform makes it
    std::u16string output;
};

// The identity a record names the folder at the path by, as restoring writes it.
std::u16string MadeText(const std::u16string& path) {
    fw::FileIdentity identity;
    EXPECT_TRUE(fw::GetFileIdentity(path, identity)) << Printable(path);
    // Takes the lowest four bits each time and puts their digit in front: 0x1a3 yields "3", "a3",
    // "1a3". The loop tests at its end so that zero still gives "0".
    const auto hex = [](uint64_t value) {
        std::u16string text;
        do {
            text.insert(text.begin(), u"0123456789abcdef"[value & 0xF]);
            value >>= 4;
        } while (value != 0);
        return text;
    };
    // The leading space lets the text follow the form directly, as in " made:2:0:1f".
    return u" made:" + hex(identity.volume) + u":" + hex(identity.indexHigh) + u":" +
           hex(identity.index);
}

TEST_F(FolderRecords, EveryStateARunCutShortLeavesIsCompletedAndOnlyTheFolderMadeGetsTheForm) {
    enum class Made { No, ThisFolder, AnotherFolder };
    // The rows cross the recorded state with whether the folder stands and whose identity the
    // record carries. Only a folder this run makes, or one whose identity matches, may get the
    // form.
    const struct {
        const char* what;
        const char16_t* state;
        bool folderStands; // made plainly, before the run
        Made made;         // the identity the record names
        bool getsTheForm;
    } cases[] = {
        {"parked, not yet restored", u"removed", false, Made::No, true},
        {"standing again before the restore", u"removed", true, Made::No, false},
        {"marked, made and bound, form not yet given", u"created", true, Made::ThisFolder, true},
        // Without the identity of the folder made, a folder that stands may be anybody's.
        {"marked and made, not bound", u"created", true, Made::No, false},
        {"bound to another folder", u"created", true, Made::AnotherFolder, false},
        {"marked, not yet made", u"created", false, Made::No, true},
        {"bound, and gone since", u"created", false, Made::AnotherFolder, true},
    };
    // It stays in place through all rows, so its identity is real but cannot be that of the inner
    // folder.
    ASSERT_TRUE(scratch.AddFolder(u"other"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(scratch.AddFolder(u"root"));
        if (c.folderStands) {
            ASSERT_TRUE(scratch.AddFolder(u"root/\u00e9/inner"));
        }
        // The identity exists only once the folder does, so this must come after the folder is
        // made and before the list is written.
        const std::u16string made = c.made == Made::ThisFolder
                                        ? MadeText(scratch.PathOf(u"root/\u00e9/inner"))
                                    : c.made == Made::AnotherFolder
                                        ? MadeText(scratch.PathOf(u"other"))
                                        : u"";
        WriteList({}, {u"1 " + std::u16string(c.state) + u" " + Form() + made + u"=\u00e9\\inner"});
        // Only "created" records are refused over a standing folder. A "removed" record whose
        // folder stands again has nothing left to do: the run succeeds and the folder keeps its
        // own look.
        const bool refused = c.folderStands && std::u16string(c.state) == u"created" &&
                             c.made != Made::ThisFolder;
        EXPECT_EQ(RunInProcess(), refused ? fw::kErrorInvalidData : 0) << Printable(output);
        if (refused) {
            EXPECT_NE(output.find(u"it is no folder this program made"), std::u16string::npos);
        }
        EXPECT_EQ(LookOf(u"root/\u00e9/inner"), c.getsTheForm ? FormLook() : plain);
        // A folder made on the way without a record of its own is made plainly.
        EXPECT_EQ(LookOf(u"root/\u00e9"), plain);
        // The list goes even after a refusal here, unlike in the tests below where refused records
        // are kept.
        EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
        // The inner folder goes first because only empty folders can be removed. The next row
        // relies on neither being there.
        ASSERT_TRUE(fw::RemoveEmptyTestFolder(scratch.PathOf(u"root/\u00e9/inner")));
        ASSERT_TRUE(fw::RemoveEmptyTestFolder(scratch.PathOf(u"root/\u00e9")));
    }
}

TEST_F(FolderRecords, SetIdBitsComeOnlyWithTheOwnerAndGroupTheyWereRecordedWith) {
    if (!FoldersHaveModes()) GTEST_SKIP() << "folders have no permission bits here";
    // Mode 6755 is set-user-ID 4000 and set-group-ID 2000 on top of 0755, recorded for owner 65534
    // and group 100.
    WriteList({}, {u"1 removed posix 6755 65534 100=\u00e9"});
    EXPECT_EQ(RunInProcess(), 0) << Printable(output);
    const FolderLook look = LookOf(u"root/\u00e9");
    // A user who may change owners gets the whole record back. For others the two bits are
    // dropped, 06755 becoming 0755, and the run still counts as a success.
    if (MayChangeOwners()) {
        EXPECT_EQ(look.mode, 06755u) << Describe(look);
        EXPECT_EQ(look.owner, 65534u);
        EXPECT_EQ(look.group, 100u);
    } else {
        // The folder stays the user's: the bits would make it act as someone else's.
        EXPECT_EQ(look.mode, 0755u) << Describe(look);
        EXPECT_EQ(look.owner, plain.owner);
    }
}

TEST_F(FolderRecords, ARecordNamingOneOfTheRunsOwnPlacesIsRefusedAndKept) {
    const std::u16string names[] = {u"~~~1", u"~FileList~.txt.new", u"~SP-Update~.txt",
                                    u"~Parking~.txt", fw::GetProgramFileName()};
    // Numbered from 1 in the order of the names, so the first reads "1 removed <form>=~~~1".
    std::vector<std::u16string> records;
    uint32_t number = 1;
    for (const std::u16string& name : names)
        records.push_back(fw::DecimalText(static_cast<int32_t>(number++)) + u" removed " + Form() +
                          u"=" + name);
    WriteList({}, records);
    EXPECT_EQ(RunInProcess(), fw::kErrorInvalidName);
    // Compares text and order, so a refused record must survive word for word.
    EXPECT_EQ(RecordLines(), records);
    EXPECT_EQ(scratch.ListTree(), (std::set<std::u16string>{u"root/", u"root/~FileList~.txt"}));
}

TEST_F(FolderRecords, RecordsThatNameNoPlainFolderBelowTheRootAreRefusedAndKept) {
    // The third path steps into a, back to the root and then above it, so a resolved path would
    // land beside root. That is where the check for "escape" looks.
    const std::u16string paths[] = {u"..\\escape", u"\\escape", u"a\\..\\..\\escape", u".",
                                    u"a\\\\b"};
    std::vector<std::u16string> records;
    uint32_t number = 1;
    for (const std::u16string& path : paths)
        records.push_back(fw::DecimalText(static_cast<int32_t>(number++)) + u" removed " + Form() +
                          u"=" + path);
    // The path "a" is acceptable here; what cannot be read is "nowhere" in the place of a form.
    records.push_back(u"9 removed nowhere=a");
    WriteList({}, records);
    EXPECT_EQ(RunInProcess(), fw::kErrorInvalidName);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorInvalidName)), std::u16string::npos);
    EXPECT_EQ(RecordLines(), records);
    EXPECT_FALSE(scratch.Exists(u"escape"));
    EXPECT_EQ(scratch.ListTree(), (std::set<std::u16string>{u"root/", u"root/~FileList~.txt"}));
}

TEST_F(FolderRecords, NoFolderIsMadeThroughALink) {
    // The link's target lies beside root, so a folder made through the link would show up as
    // outside/made.
    ASSERT_TRUE(scratch.AddFolder(u"outside"));
    if (!fw::CreateSymbolicLink(scratch.PathOf(u"outside"), scratch.PathOf(u"root/link"), true))
        GTEST_SKIP() << "this platform or user cannot create symbolic links";
    WriteList({}, {u"1 removed " + Form() + u"=link\\made", u"2 removed " + Form() + u"=link"});
    // A link on the way to a folder, or standing where the folder was, is refused as a link
    // wherever it is met; both records stay.
    EXPECT_EQ(RunInProcess(), fw::kErrorInvalidName);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorInvalidName)), std::u16string::npos);
    EXPECT_FALSE(scratch.Exists(u"outside/made"));
    EXPECT_EQ(RecordLines().size(), 2u);
}

TEST_F(FolderRecords, AFileWhereTheFolderWasIsReportedAndKeepsTheRecord) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9", "a file"));
    WriteList({}, {u"1 removed " + Form() + u"=\u00e9"});
    EXPECT_EQ(RunInProcess(), fw::kErrorAlreadyExists);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorAlreadyExists)), std::u16string::npos);
    // The file in the way must be neither replaced nor altered for the folder's sake.
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9"), "a file");
    EXPECT_EQ(RecordLines().size(), 1u);
}

TEST_F(FolderRecords, FormsWaitUntilEveryFileIsHome) {
    // Kept outside root at first, so the first run cannot find the placeholder that entry 1 asks
    // for.
    ASSERT_TRUE(scratch.AddFile(u"away", "parked"));
    WriteList({u"1=\u00e9\\f.txt"}, {u"1 removed " + Form() + u"=\u00e9"});
    // The placeholder is not there yet: the file is reported missing, the folder made,
    // and its form waits, so nothing bars the file's way in.
    EXPECT_EQ(RunInProcess(), fw::ExitStatusOfCode(fw::kErrorFileNotFound));
    EXPECT_EQ(LookOf(u"root/\u00e9"), plain);
    ASSERT_EQ(RecordLines().size(), 1u);
    // The state moved on from "removed", which tells the next run that the folder now standing may
    // be the program's own and still lacks its form.
    EXPECT_EQ(RecordLines()[0].substr(0, 10), u"1 created ");

    // Under this name the file becomes placeholder 1, and the second run can finish both the entry
    // and the record.
    ASSERT_TRUE(fw::MoveTestEntry(scratch.PathOf(u"away"), scratch.PathOf(u"root/~~~1")));
    EXPECT_EQ(RunInProcess(), 0) << Printable(output);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9/f.txt"), "parked");
    EXPECT_EQ(LookOf(u"root/\u00e9"), FormLook());
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(FolderRecords, AFormThatCannotBeGivenIsReportedAndTheNextRunGivesIt) {
    WriteList({}, {u"1 removed " + Form() + u"=\u00e9"});
    fw::InjectFault({fw::SysCall::SetAttributes, fw::kErrorAccessDenied, u"", 0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorAccessDenied)), std::u16string::npos);
    ASSERT_EQ(RecordLines().size(), 1u);
    EXPECT_EQ(RecordLines()[0].substr(0, 10), u"1 created ");
    // No fault is left now. The folder already stands, so this run has to recognize it as the one
    // made before and give it the form.
    EXPECT_EQ(RunInProcess(), 0) << Printable(output);
    EXPECT_EQ(LookOf(u"root/\u00e9"), FormLook());
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

// Parking keeps a folder it cannot record, with the folders above it, and says so.
TEST_F(FolderRecords, AFolderAFileOfWhichCouldNotMoveStaysWithoutARecord) {
    ASSERT_TRUE(scratch.AddFile(u"root/d/\u00e9.txt", "e"));
    ASSERT_TRUE(scratch.AddFolder(u"root/d/sub"));
    ASSERT_TRUE(scratch.AddFile(u"root/\u00fc.txt", "u"));
    fw::InjectFault({fw::SysCall::MoveEntry, fw::kErrorAccessDenied, u"\u00e9.txt", 0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_EQ(scratch.ReadBytes(u"root/d/\u00e9.txt"), "e");
    EXPECT_FALSE(scratch.Exists(u"root/d/sub"));
    // The emptied subfolder is recorded as removed; the folder that stays is not.
    const std::vector<std::u16string> lines = RecordLines();
    ASSERT_EQ(lines.size(), 1u);
    // The tail "=d\\sub" is six characters long once the escape is read. Comparing it alone leaves
    // the number and form open.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 6), u"=d\\sub");
    // The restoring run gives back exactly the tree parking found.
    EXPECT_EQ(RunInProcess(), 0) << Printable(output);
    EXPECT_TRUE(scratch.IsFolder(u"root/d/sub"));
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00fc.txt"), "u");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(FolderRecords, AFolderParkingCannotRecordStays) {
    // In the second row two writes pass, the header and the entry, and the third fails. The file's
    // entry is thus in the list while its folders have no records.
    const struct {
        const char* what;
        fw::InjectedFault fault;
    } cases[] = {
        {"no scratch file for the records",
         {fw::SysCall::OpenFile, fw::kErrorAccessDenied, u"~FileList~.folders", 0, -1}},
        // The list's writes: its header, the one entry, then the folder section.
        {"no room for the folder section",
         {fw::SysCall::WriteFile, fw::kErrorAccessDenied, u"~FileList~.txt", 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(scratch.AddFile(u"root/a/b/\u00e9.txt", "e"));
        ASSERT_TRUE(scratch.AddFolder(u"root/empty"));
        fw::InjectFault(c.fault);
        EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
        EXPECT_NE(output.find(ErrorLine(fw::kErrorAccessDenied)), std::u16string::npos);
        // The file had already been parked when recording failed, so only the folders stay behind.
        EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "e");
        EXPECT_TRUE(scratch.IsFolder(u"root/a/b"));
        EXPECT_TRUE(scratch.IsFolder(u"root/empty"));
        EXPECT_TRUE(RecordLines().empty());
        EXPECT_EQ(RunInProcess(), 0) << Printable(output);
        EXPECT_EQ(scratch.ReadBytes(u"root/a/b/\u00e9.txt"), "e");
        EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
        // Clears the tree from the inside out, so that the next row parks from the same start.
        ASSERT_TRUE(fwtest::DeleteEntryAt(scratch.PathOf(u"root/a/b/\u00e9.txt")));
        ASSERT_TRUE(fw::RemoveEmptyTestFolder(scratch.PathOf(u"root/a/b")));
        ASSERT_TRUE(fw::RemoveEmptyTestFolder(scratch.PathOf(u"root/a")));
        ASSERT_TRUE(fw::RemoveEmptyTestFolder(scratch.PathOf(u"root/empty")));
    }
}

// A folder the walk emptied that cannot be removed (one the run may not remove, a mount
// point) is named and fails the run; its record goes when restoring finds it standing.
TEST_F(FolderRecords, AnEmptiedFolderThatCannotBeRemovedIsReported) {
    ASSERT_TRUE(scratch.AddFile(u"root/\u00e9/f.txt", "e"));
    fw::InjectFault({fw::SysCall::RemoveFolder, fw::kErrorAccessDenied, u"\u00e9", 0, -1});
    EXPECT_EQ(RunInProcess(), fw::kErrorAccessDenied);
    EXPECT_NE(output.find(ErrorLine(fw::kErrorAccessDenied)), std::u16string::npos)
        << Printable(output);
    EXPECT_NE(output.find(u"removing the folder '\u00e9'"), std::u16string::npos)
        << Printable(output);
    // One folder left standing is enough to withhold the message of success.
    EXPECT_EQ(output.find(u"finished successfully"), std::u16string::npos) << Printable(output);
    EXPECT_TRUE(scratch.IsFolder(u"root/\u00e9"));
    EXPECT_EQ(scratch.ReadBytes(u"root/~~~1"), "e");
    // The folder still stands, so restoring only has to bring the file back into it.
    EXPECT_EQ(RunInProcess(), 0) << Printable(output);
    EXPECT_EQ(scratch.ReadBytes(u"root/\u00e9/f.txt"), "e");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(FolderRecords, ATreeWithOnlyEmptyFoldersWhoseListCannotBeMadeKeepsThem) {
    ASSERT_TRUE(scratch.AddFolder(u"root/empty/\u00e9"));
    // The scratch file of the records passes; the list itself cannot be created.
    fw::InjectFault({fw::SysCall::OpenFile, fw::kErrorAccessDenied, u"~FileList~.txt", 1, -1});
    EXPECT_EQ(RunInProcess(), 2);
    // A folder may go only once its record is stored, for an empty one leaves no other trace to
    // remake it from.
    EXPECT_TRUE(scratch.IsFolder(u"root/empty/\u00e9"));
    // A list left behind would turn the next run into a restoring one.
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

} // namespace
} // namespace fwtest
