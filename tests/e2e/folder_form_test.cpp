// Folders through a park and a restore of the built program: every folder that
// parking removes comes back, with its mode, owner and group (POSIX) or its
// attributes (Windows).
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

#include "fs/platform.h"
#include "tests/support/folder_look.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fwtest {
namespace {

// A folder of the tree: its look is set once the tree is made (deepest first),
// on the platform the values are for. A file named in the folder is parked,
// which empties it; the others are empty from the start.
struct FolderCase {
    const char16_t* path;
    uint32_t mode;       // POSIX; 0: as created
    bool otherGroup;     // POSIX, as root: group 100 and owner 65534
    uint32_t attributes; // Windows
    const char16_t* localizedFile;
};

const FolderCase kFolders[] = {
    {u"private", 0700, false, 0, u"Ann\u00e9e.pdf"},
    {u"shared", 0, false, 0, nullptr},
    {u"shared/\u00d1and\u00fa", 02775, true, 0, u"x\u00e9.txt"},
    {u"empty", 0, false, 0, nullptr},
    {u"\u00e9mpty \u00e9", 0, false, 0, nullptr},
    {u"\u00e9mpty \u00e9/inner", 0750, false, 0, nullptr},
    {u"locked", 0555, false, 0x1 /* read-only */, nullptr},
    {u"hidden", 01777, true, 0x2 /* hidden */, u"h\u00e9.txt"},
    {u"system", 0711, false, 0x4 /* system */, nullptr},
    {u"unindexed", 0, false, 0x2000 /* not content indexed */, u"\u00e9.txt"},
};

class FolderForms : public ScratchTest {
protected:
    std::u16string Root() const { return scratch.PathOf(u"root"); }

    void MakeTree() {
        ASSERT_TRUE(scratch.AddFile(u"root/keep/plain.txt", "stays"));
        for (const FolderCase& folder : kFolders) {
            ASSERT_TRUE(scratch.AddFolder(u"root/" + std::u16string(folder.path)));
            if (folder.localizedFile != nullptr) {
                ASSERT_TRUE(scratch.AddFile(u"root/" + std::u16string(folder.path) + u"/" +
                                                folder.localizedFile,
                                            "parked"));
            }
        }
        for (size_t i = std::size(kFolders); i-- > 0;) {
            const FolderCase& folder = kFolders[i];
            const std::u16string path = scratch.PathOf(u"root/" + std::u16string(folder.path));
            if (MayChangeOwners() && folder.otherGroup) {
                ASSERT_TRUE(SetFolderOwner(path, 65534, 100));
            }
            if (FoldersHaveModes() && folder.mode != 0) {
                ASSERT_TRUE(SetFolderMode(path, folder.mode));
            }
            if (!FoldersHaveModes() && folder.attributes != 0) {
                ASSERT_TRUE(SetFolderAttributes(path, folder.attributes));
            }
        }
    }

    std::map<std::u16string, FolderLook> Looks() const {
        std::map<std::u16string, FolderLook> looks;
        for (const FolderCase& folder : kFolders) {
            FolderLook look;
            if (ReadFolderLook(scratch.PathOf(u"root/" + std::u16string(folder.path)), look))
                looks[folder.path] = look;
        }
        return looks;
    }
};

TEST_F(FolderForms, EveryRemovedFolderComesBackAsItWas) {
    MakeTree();
    const std::map<std::u16string, FolderLook> before = Looks();
    ASSERT_EQ(before.size(), std::size(kFolders));
    if (!FoldersHaveModes()) {
        // A look the platform does not keep could not show whether it came back.
        for (const FolderCase& folder : kFolders) {
            const uint32_t kept = before.at(folder.path).attributes & folder.attributes;
            if (kept == 0 && fwtest::RunningUnderWine() &&
                (folder.attributes == 0x1 || folder.attributes == 0x2000)) {
                // Wine stores neither a read-only nor a not-content-indexed attribute on a
                // folder: that case shows nothing there, and is compared as the plain
                // folder it is.
                std::cerr << "Wine keeps no read-only or not-content-indexed attribute on folder "
                          << Printable(folder.path) << "\n";
                continue;
            }
            ASSERT_EQ(kept, folder.attributes) << Printable(folder.path);
        }
    }

    fw::ProcessResult parked = RunFernwick({Root()});
    EXPECT_EQ(parked.output, kCleanRunOutput);
    EXPECT_EQ(parked.exitCode, 0);
    // Every case folder is gone: emptied by parking, or empty from the start.
    EXPECT_TRUE(Looks().empty());
    EXPECT_TRUE(scratch.Exists(u"root/keep/plain.txt"));

    fw::ProcessResult restored = RunFernwick({Root()});
    EXPECT_EQ(restored.output, kCleanRunOutput);
    EXPECT_EQ(restored.exitCode, 0);
    const std::map<std::u16string, FolderLook> after = Looks();
    for (const FolderCase& folder : kFolders) {
        const auto found = after.find(folder.path);
        if (found == after.end()) {
            ADD_FAILURE() << Printable(folder.path) << " did not come back";
            continue;
        }
        EXPECT_EQ(found->second, before.at(folder.path))
            << Printable(folder.path) << ": " << Describe(found->second) << ", was "
            << Describe(before.at(folder.path));
    }
    for (const FolderCase& folder : kFolders) {
        if (folder.localizedFile != nullptr) {
            EXPECT_EQ(scratch.ReadBytes(u"root/" + std::u16string(folder.path) + u"/" +
                                        folder.localizedFile),
                      "parked");
        }
    }
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(FolderForms, AFolderThatStandsAgainIsLeftAsItIsAndItsRecordGoes) {
    MakeTree();
    ASSERT_EQ(RunFernwick({Root()}).exitCode, 0);
    // Someone made one of the folders again before the restore, plainly.
    ASSERT_TRUE(scratch.AddFolder(u"root/private"));
    FolderLook standing;
    ASSERT_TRUE(ReadFolderLook(scratch.PathOf(u"root/private"), standing));

    fw::ProcessResult restored = RunFernwick({Root()});
    EXPECT_EQ(restored.output, kCleanRunOutput);
    FolderLook after;
    ASSERT_TRUE(ReadFolderLook(scratch.PathOf(u"root/private"), after));
    EXPECT_EQ(after, standing) << Describe(after) << ", was " << Describe(standing);
    EXPECT_EQ(scratch.ReadBytes(u"root/private/Ann\u00e9e.pdf"), "parked");
    EXPECT_FALSE(scratch.Exists(u"root/~FileList~.txt"));
}

TEST_F(FolderForms, AListWithoutFolderRecordsRestoresAsBefore) {
    // As an earlier build wrote it: the program's section alone.
    ASSERT_TRUE(scratch.AddFile(u"root/~~~1", "parked"));
    ASSERT_TRUE(
        scratch.AddFile(u"root/~FileList~.txt", Utf16LeFile({u"[" + ProgramSection() + u"]",
                                                             u"1=deep\\\u00e9r\\\u00e9.txt"})));
    fw::ProcessResult restored = RunFernwick({Root()});
    EXPECT_EQ(restored.output, kCleanRunOutput);
    EXPECT_EQ(restored.exitCode, 0);
    EXPECT_EQ(scratch.ListTree(),
              (std::set<std::u16string>{u"root/", u"root/deep/", u"root/deep/\u00e9r/",
                                        u"root/deep/\u00e9r/\u00e9.txt"}));
}

} // namespace
} // namespace fwtest
