// Contracts of the platform calls in sys.h that parking and restoring rely on,
// on the real disk.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fs/attributes.h"
#include "fs/file_io.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/process.h"
#include "tests/support/entry_calls.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"

namespace fw {
namespace {

using fwtest::Printable;
using Tree = std::set<std::u16string>;

// The program's moves: between held folders, never replacing what stands at the target.
class MoveEntryCall : public fwtest::ScratchTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests below use root
    // without checking again that it is open.
    void SetUp() override { ASSERT_TRUE(OpenRootFolder(scratch.Path(), root)); }
    HeldFolder root;
};

// The identity is read under the first name and again under the last one. A move done as a copy
// and a delete would leave the same tree and the same bytes, and only the identity would give it
// away.
TEST_F(MoveEntryCall, MovesAFileWithItsBytesAndIdentity) {
    ASSERT_TRUE(scratch.AddFile(u"a.txt", "alpha"));
    ASSERT_TRUE(scratch.AddFolder(u"sub"));
    HeldFolder sub;
    ASSERT_TRUE(OpenSubfolder(root, u"sub", sub));
    FileIdentity before, after;
    ASSERT_TRUE(EntryIdentityIn(root, u"a.txt", before));

    // The first move stays inside one held folder, the second crosses from root to sub: a.txt
    // becomes b.txt, then sub/c.txt.
    ASSERT_TRUE(MoveEntryBetween(root, u"a.txt", root, u"b.txt"));
    EXPECT_EQ(scratch.ListTree(), (Tree{u"b.txt", u"sub/"}));
    ASSERT_TRUE(MoveEntryBetween(root, u"b.txt", sub, u"c.txt"));
    EXPECT_EQ(scratch.ListTree(), (Tree{u"sub/", u"sub/c.txt"}));
    EXPECT_EQ(scratch.ReadBytes(u"sub/c.txt"), "alpha");
    ASSERT_TRUE(EntryIdentityIn(sub, u"c.txt", after));
    EXPECT_TRUE(before.SameAs(after));
}

// Parking and restoring count on a move that never replaces what stands at the
// target.
TEST_F(MoveEntryCall, FailsWithoutChangingAnything) {
    // The expected code is exact here: a taken name gives the same code whether a file or a folder
    // has it, and a missing source gives another.
    struct Case {
        const char* what;
        const char16_t* from;
        const char16_t* to;
        ErrorCode error;
    } cases[] = {
        {"target file exists", u"a.txt", u"b.txt", kErrorAlreadyExists},
        {"target folder exists", u"a.txt", u"sub", kErrorAlreadyExists},
        {"source missing", u"missing.txt", u"c.txt", kErrorFileNotFound},
    };
    ASSERT_TRUE(scratch.AddFile(u"a.txt", "alpha"));
    ASSERT_TRUE(scratch.AddFile(u"b.txt", "beta"));
    ASSERT_TRUE(scratch.AddFile(u"sub/x.txt", "x"));
    // One snapshot serves all the cases, since none of them may change the tree. A case that did
    // would make the later ones fail too.
    const Tree before = scratch.ListTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared first, so that the code read after the call was set by the call and not left
        // over from the preparation.
        SetLastErrorCode(0);
        EXPECT_FALSE(MoveEntryBetween(root, c.from, root, c.to));
        EXPECT_EQ(GetLastErrorCode(), c.error);
        EXPECT_EQ(scratch.ListTree(), before);
        // The tree holds only names. The bytes show that a.txt was not written over b.txt, nor
        // emptied, while both names stayed.
        EXPECT_EQ(scratch.ReadBytes(u"a.txt"), "alpha");
        EXPECT_EQ(scratch.ReadBytes(u"b.txt"), "beta");
    }
}

TEST_F(MoveEntryCall, RenamesWhenOnlyTheLetterCaseChanges) {
    if (fwtest::RunningUnderWine())
        GTEST_SKIP() << "Wine reports success for a rename that only changes "
                        "letter case and "
                        "leaves the name unchanged";
    ASSERT_TRUE(scratch.AddFile(u"name.txt", "n"));
    // Where names are compared without regard to case, NAME.txt already exists as the source
    // itself. The rule against replacing must not refuse this move.
    ASSERT_TRUE(MoveEntryBetween(root, u"name.txt", root, u"NAME.txt"));
    // The set compares names unit by unit, so a move that reports success but leaves name.txt as
    // it was fails here.
    EXPECT_EQ(scratch.ListTree(), (Tree{u"NAME.txt"}));
}

class CopyFileIntoCall : public fwtest::ScratchTest {};

TEST_F(CopyFileIntoCall, CopiesBytesAndTheModificationTimeAndLeavesTheSource) {
    // The length is given because of the zero byte: 2 letters, the zero, 3 letters and the line
    // end make 8. Without it the string would stop after "al". The zero and the line end would
    // also show a copy made as text.
    const std::string bytes("al\0pha\r\n", 8);
    ASSERT_TRUE(scratch.AddFile(u"a.txt", bytes));
    // File times tick coarsely; a copy made at once could carry the same time by
    // chance.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const HeldFolder root = fwtest::HeldFolderAt(scratch.Path());
    // The source is given as a full path, the target as a held folder and a name in it.
    ASSERT_TRUE(CopyFileInto(scratch.PathOf(u"a.txt"), root, u"b.txt"));
    EXPECT_EQ(scratch.ListTree(), (Tree{u"a.txt", u"b.txt"}));
    EXPECT_EQ(scratch.ReadBytes(u"b.txt"), bytes);
    EXPECT_EQ(scratch.ReadBytes(u"a.txt"), bytes);
    FileStamp source, copy;
    ASSERT_TRUE(GetFileStampIn(root, u"a.txt", source));
    ASSERT_TRUE(GetFileStampIn(root, u"b.txt", copy));
    EXPECT_EQ(copy.modified, source.modified);
    // A second name for the same file would pass every check above; only a different identity
    // shows that b.txt is a file of its own.
    EXPECT_FALSE(copy.identity.SameAs(source.identity));
}

TEST_F(CopyFileIntoCall, NeverCopiesAFileOntoItselfByAnyName) {
    ASSERT_TRUE(scratch.AddFile(u"a.txt", "alpha"));
    ASSERT_TRUE(scratch.AddFolder(u"sub"));
    // The path goes into sub and back out, as in sub/../a.txt, so its text differs from the
    // target's although both name one file. The folder sub has to exist, because POSIX looks it up
    // before it follows the two dots.
    const std::u16string sameFile = scratch.PathOf(u"sub") + kPathSeparator + u".." +
                                    kPathSeparator + u"a.txt";
    const HeldFolder root = fwtest::HeldFolderAt(scratch.Path());
    SetLastErrorCode(0);
    EXPECT_FALSE(CopyFileInto(sameFile, root, u"a.txt"));
    EXPECT_NE(GetLastErrorCode(), 0);
    // A copy that emptied its target before reading the source would have lost the bytes here, as
    // the two are the same file.
    EXPECT_EQ(scratch.ReadBytes(u"a.txt"), "alpha");
}

// Links are planted by the test; a platform or user that cannot create them
// skips.
#define CREATE_LINK_OR_SKIP(target, link)                                         \
    if (!CreateSymbolicLink(scratch.PathOf(target), scratch.PathOf(link), false)) \
    GTEST_SKIP() << "this platform or user cannot create symbolic links"

// A missing entry counts as no link. Without the first test the bits of kInvalidAttributes would
// be read as if they were attributes. The tests also use this on dangling links, so the attributes
// have to be those of the link and not of what it points to.
bool IsLink(const std::u16string& path) {
    uint32_t attributes = GetAttributes(path);
    return attributes != kInvalidAttributes && (attributes & kAttrReparsePoint) != 0;
}

class CopyEntryAsIsCall : public fwtest::ScratchTest {
protected:
    void SetUp() override { ASSERT_TRUE(OpenRootFolder(scratch.Path(), root)); }
    // Both ends are in root, so a test names only the two entries.
    bool CopyAsIs(const char16_t* from, const char16_t* to) {
        return CopyEntryAsIsBetween(root, from, root, to);
    }
    HeldFolder root;
};

TEST_F(CopyEntryAsIsCall, CopiesAFileAndNeverAnExistingTarget) {
    ASSERT_TRUE(scratch.AddFile(u"a.txt", std::string("al\0pha", 6)));
    ASSERT_TRUE(CopyAsIs(u"a.txt", u"b.txt"));
    EXPECT_EQ(scratch.ReadBytes(u"b.txt"), std::string("al\0pha", 6));
    // The target's bytes differ from the source's, so an overwrite would show even if the call
    // reported failure.
    ASSERT_TRUE(scratch.AddFile(u"c.txt", "older"));
    SetLastErrorCode(0);
    EXPECT_FALSE(CopyAsIs(u"a.txt", u"c.txt"));
    EXPECT_NE(GetLastErrorCode(), 0);
    EXPECT_EQ(scratch.ReadBytes(u"c.txt"), "older");
}

TEST_F(CopyEntryAsIsCall, ALinkIsCopiedAsTheLink) {
    ASSERT_TRUE(scratch.AddFile(u"outside.txt", "outside"));
    // This first link finds out whether links can be made at all. Once it has succeeded, the
    // dangling one is asserted instead of skipped.
    CREATE_LINK_OR_SKIP(u"outside.txt", u"link.txt");
    ASSERT_TRUE(
        CreateSymbolicLink(scratch.PathOf(u"nowhere.txt"), scratch.PathOf(u"dangling.txt"), false));
    ASSERT_TRUE(CopyAsIs(u"link.txt", u"link-copy.txt"));
    // A dangling link has no bytes behind it to read, so this copy can only succeed if the link
    // itself is copied.
    ASSERT_TRUE(CopyAsIs(u"dangling.txt", u"dangling-copy.txt"));
    EXPECT_TRUE(IsLink(scratch.PathOf(u"link-copy.txt")));
    EXPECT_TRUE(IsLink(scratch.PathOf(u"dangling-copy.txt")));
    FileIdentity outside, copy;
    ASSERT_TRUE(GetFileIdentity(scratch.PathOf(u"outside.txt"), outside));
    ASSERT_TRUE(GetFileIdentity(scratch.PathOf(u"link-copy.txt"), copy));
    // GetFileIdentity follows the link. Together with IsLink above, this shows that the copy is a
    // link and that it leads to the same file as the first one.
    EXPECT_TRUE(outside.SameAs(copy));
    // An existing link at the target is an existing target: nothing is written
    // through it.
    ASSERT_TRUE(scratch.AddFile(u"a.txt", "new"));
    EXPECT_FALSE(CopyAsIs(u"a.txt", u"link.txt"));
    // Creating a file through a dangling link would make the file it points to, which is why
    // nowhere.txt is looked for below.
    EXPECT_FALSE(CopyAsIs(u"a.txt", u"dangling.txt"));
    EXPECT_EQ(scratch.ReadBytes(u"outside.txt"), "outside");
    EXPECT_FALSE(scratch.Exists(u"nowhere.txt"));
}

class ReplaceEntryCall : public fwtest::ScratchTest {
protected:
    void SetUp() override { ASSERT_TRUE(OpenRootFolder(scratch.Path(), root)); }
    HeldFolder root;
};

TEST_F(ReplaceEntryCall, ReplacesAFileOrLinkInOneStep) {
    ASSERT_TRUE(scratch.AddFile(u"new.txt", "new"));
    ASSERT_TRUE(scratch.AddFile(u"old.txt", "old"));
    std::u16string old = scratch.PathOf(u"old.txt");
    // The old file is made read-only to show that this does not stop a replacement. Its other
    // attributes are kept by adding the bit to those it has.
    ASSERT_TRUE(fwtest::SetAttributesAt(old, GetAttributes(old) | kAttrReadOnly));
    FileIdentity before, after;
    ASSERT_TRUE(GetFileIdentity(scratch.PathOf(u"new.txt"), before));
    ASSERT_TRUE(ReplaceEntryBetween(root, u"new.txt", root, u"old.txt"));
    // The path in old now names the file that was new.txt. The same identity means that the file
    // itself took over the name, not that its bytes were written into the old file.
    ASSERT_TRUE(GetFileIdentity(old, after));
    EXPECT_TRUE(before.SameAs(after));
    EXPECT_EQ(scratch.ListTree(), (Tree{u"old.txt"}));
    EXPECT_EQ(scratch.ReadBytes(u"old.txt"), "new");

    ASSERT_TRUE(scratch.AddFile(u"outside.txt", "outside"));
    CREATE_LINK_OR_SKIP(u"outside.txt", u"link.txt");
    // By now old.txt holds "new". The link is replaced as an entry: the name becomes a plain file,
    // and outside.txt, which the link led to, keeps its bytes.
    ASSERT_TRUE(ReplaceEntryBetween(root, u"old.txt", root, u"link.txt"));
    EXPECT_FALSE(IsLink(scratch.PathOf(u"link.txt")));
    EXPECT_EQ(scratch.ReadBytes(u"link.txt"), "new");
    EXPECT_EQ(scratch.ReadBytes(u"outside.txt"), "outside");
}

TEST_F(ReplaceEntryCall, AFailedReplacementChangesNothing) {
    ASSERT_TRUE(scratch.AddFile(u"new.txt", "new"));
    ASSERT_TRUE(scratch.AddFile(u"folder/inside.txt", "inside"));
    ASSERT_TRUE(scratch.AddFile(u"old.txt", "old"));
    const Tree before = scratch.ListTree();
    struct Case {
        const char16_t* from;
        const char16_t* to;
    } cases[] = {
        {u"new.txt", u"folder"},      // a folder is never replaced
        {u"missing.txt", u"old.txt"}, // nothing to move: the old file stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.from) + " -> " + Printable(c.to));
        SetLastErrorCode(0);
        EXPECT_FALSE(ReplaceEntryBetween(root, c.from, root, c.to));
        // Only the presence of an error code is asked for, not a certain one; the checks that
        // matter are that the call fails and the tree stays.
        EXPECT_NE(GetLastErrorCode(), 0);
        EXPECT_EQ(scratch.ListTree(), before);
    }
    // This is for the second case: a replacement that removed the target before it looked for the
    // source would have lost old.txt.
    EXPECT_EQ(scratch.ReadBytes(u"old.txt"), "old");
}

class FolderCalls : public fwtest::ScratchTest {
protected:
    void SetUp() override { ASSERT_TRUE(OpenRootFolder(scratch.Path(), root)); }
    HeldFolder root;
};

// Restoring makes the folders of a target part by part, top down, and holds the last.
TEST_F(FolderCalls, OpenFolderBelowMakesEveryMissingLevel) {
    ASSERT_TRUE(scratch.AddFolder(u"a"));
    HeldFolder folder;
    size_t createdFrom = 0;
    ASSERT_TRUE(OpenFolderBelow(root, u"a", true, folder, &createdFrom));
    // The variable started at 0, so npos was written by the call: it means that no folder had to
    // be made.
    EXPECT_EQ(createdFrom, std::u16string::npos);
    const std::u16string deep = std::u16string(u"a") + kPathSeparator + u"b" + kPathSeparator +
                                u"c" + kPathSeparator + u"d";
    // The holder still has "a" open from the call before and is passed again, so the call has to
    // accept one that is in use and leave it holding the new folder.
    ASSERT_TRUE(OpenFolderBelow(root, deep, true, folder, &createdFrom));
    EXPECT_EQ(createdFrom, 2u) << "the first folder made is b, after \"a\" and its separator";
    EXPECT_EQ(folder.Path(), root.PathOf(deep));
    OpenFile file;
    // A file made through the holder lands in the folder it really holds. Its place in the tree
    // below shows that this is d, the last level, and not one on the way.
    ASSERT_TRUE(CreateFileIn(folder, u"inside.txt", file));
    file.Close();
    EXPECT_EQ(scratch.ListTree(),
              (Tree{u"a/", u"a/b/", u"a/b/c/", u"a/b/c/d/", u"a/b/c/d/inside.txt"}));
}

TEST_F(FolderCalls, OpenFolderBelowMakesNothingWhereItCannot) {
    struct Case {
        const char* what;
        const char16_t* path;
        bool create;
    } cases[] = {
        {"a file stands on the way", u"file.txt/sub", true},
        {"a file has the name", u"file.txt", true},
        {"a missing folder is not made unless asked", u"missing/sub", false},
    };
    ASSERT_TRUE(scratch.AddFile(u"file.txt", "f"));
    const Tree before = scratch.ListTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string path = c.path;
        // The table spells its paths with a slash; each is turned into the platform's own
        // separator before the call, so that file.txt/sub is split into its two parts everywhere.
        for (char16_t& unit : path)
            if (unit == u'/') unit = kPathSeparator;
        HeldFolder folder;
        SetLastErrorCode(0);
        EXPECT_FALSE(OpenFolderBelow(root, path, c.create, folder));
        EXPECT_NE(GetLastErrorCode(), 0);
        // After a failure the holder is closed, so a caller cannot go on working in some folder on
        // the way to the one it asked for.
        EXPECT_FALSE(folder.IsOpen());
        EXPECT_EQ(scratch.ListTree(), before);
    }
}

TEST_F(FolderCalls, RemoveSubfolderInRemovesOnlyAnEmptyFolder) {
    ASSERT_TRUE(scratch.AddFolder(u"empty"));
    ASSERT_TRUE(scratch.AddFile(u"full/keep.txt", "k"));
    ASSERT_TRUE(scratch.AddFile(u"file.txt", "f"));

    EXPECT_TRUE(RemoveSubfolderIn(root, u"empty"));
    // Three different refusals: a folder with something in it, a file, and a name that does not
    // exist. The file in full must still be there afterwards, so the removal never works its way
    // down a tree.
    for (const char16_t* name : {u"full", u"file.txt", u"missing"}) {
        SCOPED_TRACE(Printable(name));
        SetLastErrorCode(0);
        EXPECT_FALSE(RemoveSubfolderIn(root, name));
        EXPECT_NE(GetLastErrorCode(), 0);
    }
    EXPECT_EQ(scratch.ListTree(), (Tree{u"file.txt", u"full/", u"full/keep.txt"}));
}

TEST_F(FolderCalls, DeleteEntryInRemovesFilesReadOnlyOnesTooNeverFolders) {
    ASSERT_TRUE(scratch.AddFile(u"file.txt", "f"));
    ASSERT_TRUE(scratch.AddFile(u"locked.txt", "l"));
    ASSERT_TRUE(fwtest::SetAttributesAt(scratch.PathOf(u"locked.txt"), kAttrReadOnly));
    ASSERT_TRUE(scratch.AddFolder(u"empty"));
    const HeldFolder root = fwtest::HeldFolderAt(scratch.Path());

    SetLastErrorCode(0);
    // Even an empty folder is refused. Removing folders is left to RemoveSubfolderIn, which in
    // turn refuses files.
    EXPECT_FALSE(DeleteEntryIn(root, u"empty"));
    EXPECT_NE(GetLastErrorCode(), 0);
    SetLastErrorCode(0);
    EXPECT_FALSE(DeleteEntryIn(root, u"missing.txt"));
    EXPECT_EQ(GetLastErrorCode(), kErrorFileNotFound);
    EXPECT_TRUE(DeleteEntryIn(root, u"file.txt"));
    // Windows by itself refuses to delete a read-only file, so the call has to get past the
    // attribute; its callers need not clear it first.
    EXPECT_TRUE(DeleteEntryIn(root, u"locked.txt"));
    EXPECT_EQ(scratch.ListTree(), Tree{u"empty/"});
}

class AttributeCalls : public fwtest::ScratchTest {};

TEST_F(AttributeCalls, ReportFoldersFilesAndMissingEntries) {
    ASSERT_TRUE(scratch.AddFile(u"file.txt", "f"));
    ASSERT_TRUE(scratch.AddFolder(u"sub"));

    const uint32_t folder = GetAttributes(scratch.PathOf(u"sub"));
    // Checked before any bit is looked at, because the value for a failure is no set of attributes
    // and could pass a test of single bits.
    ASSERT_NE(folder, kInvalidAttributes);
    EXPECT_NE(folder & kAttrDirectory, 0u);
    const uint32_t file = GetAttributes(scratch.PathOf(u"file.txt"));
    ASSERT_NE(file, kInvalidAttributes);
    EXPECT_EQ(file & (kAttrDirectory | kAttrReadOnly), 0u);

    SetLastErrorCode(0);
    EXPECT_EQ(GetAttributes(scratch.PathOf(u"missing.txt")), kInvalidAttributes);
    EXPECT_EQ(GetLastErrorCode(), kErrorFileNotFound);
    SetLastErrorCode(0);
    // Here the folder is missing as well, not only the file, and the code differs from the one
    // above. Callers can tell the two situations apart.
    EXPECT_EQ(GetAttributes(scratch.PathOf(u"missing/file.txt")), kInvalidAttributes);
    EXPECT_EQ(GetLastErrorCode(), kErrorPathNotFound);
}

// A file system that gives no id (0) cannot tell files apart: such ids are never the same, so
// no caller takes two files for one.
TEST(FileIdentityRules, AnUnknownIdIsNeverTheSame) {
    const FileIdentity unknown{7, 0, 0};
    EXPECT_FALSE(unknown.IsKnown());
    // An unknown identity is not even the same as itself. SameAs is therefore no ordinary
    // equality, and code that expects a value to match itself must ask IsKnown first.
    EXPECT_FALSE(unknown.SameAs(unknown));
    EXPECT_FALSE(unknown.SameAs(FileIdentity{7, 0, 0}));
    const FileIdentity known{7, 5, 0};
    EXPECT_TRUE(known.SameAs(FileIdentity{7, 5, 0}));
    EXPECT_FALSE(known.SameAs(unknown));
    EXPECT_FALSE(known.SameAs(FileIdentity{8, 5, 0})); // another volume
    // 128-bit ids that share their low half are other files.
    const FileIdentity wide{7, 5, 1};
    EXPECT_TRUE(wide.IsKnown());
    // One half that is not zero is enough: here the low half is 0 and the high half is 1, and the
    // id still counts as known.
    EXPECT_TRUE(FileIdentity({7, 0, 1}).IsKnown());
    EXPECT_FALSE(wide.SameAs(known));
    EXPECT_TRUE(wide.SameAs(FileIdentity{7, 5, 1}));
}

TEST_F(AttributeCalls, FileIdentityTellsFilesApartAndSeesThroughSpellings) {
    ASSERT_TRUE(scratch.AddFile(u"a.txt", "a"));
    ASSERT_TRUE(scratch.AddFile(u"b.txt", "b"));
    ASSERT_TRUE(scratch.AddFolder(u"sub"));
    FileIdentity a, aAgain, b, folder;
    ASSERT_TRUE(GetFileIdentity(scratch.PathOf(u"a.txt"), a));
    // The second spelling goes through sub and back, so equal identities come from the file and
    // not from equal text.
    ASSERT_TRUE(
        GetFileIdentity(scratch.PathOf(u"sub") + kPathSeparator + u".." + kPathSeparator + u"a.txt",
                        aAgain));
    ASSERT_TRUE(GetFileIdentity(scratch.PathOf(u"b.txt"), b));
    ASSERT_TRUE(GetFileIdentity(scratch.PathOf(u"sub"), folder));
    EXPECT_TRUE(a.IsKnown());
    EXPECT_TRUE(a.SameAs(aAgain));
    EXPECT_FALSE(a.SameAs(b));
    EXPECT_FALSE(a.SameAs(folder));
    FileIdentity missing;
    EXPECT_FALSE(GetFileIdentity(scratch.PathOf(u"missing.txt"), missing));
}

class FullPathCall : public fwtest::ScratchTest {};

TEST_F(FullPathCall, ResolvesDotsAsTextAndRelativePathsFromTheCurrentFolder) {
    ASSERT_TRUE(scratch.AddFolder(u"sub"));
    std::u16string base;
    // The expected paths are built on the full form of the scratch folder, since its own spelling
    // need not be in that form already.
    ASSERT_TRUE(GetFullPathForm(scratch.Path(), base));
    const std::u16string sep(1, kPathSeparator);

    std::u16string full;
    // Step by step: sub and the single dot stay in sub, the two dots lead back to the base, then
    // missing and x.txt are added. Nothing called missing exists, so the result cannot depend on
    // the disk.
    ASSERT_TRUE(GetFullPathForm(scratch.Path() + sep + u"sub" + sep + u"." + sep + u".." + sep +
                                    u"missing" + sep + u"x.txt",
                                full));
    EXPECT_EQ(full, base + sep + u"missing" + sep + u"x.txt");
    ASSERT_TRUE(GetFullPathForm(scratch.PathOf(u"sub") + sep, full));
    EXPECT_EQ(full, base + sep + u"sub" + sep) << "keeps a trailing separator";

    // The current folder belongs to the whole process, so the guard is in place before the test
    // changes it.
    fwtest::CurrentFolderGuard guard;
    ASSERT_TRUE(SetCurrentFolder(scratch.PathOf(u"sub")));
    ASSERT_TRUE(GetFullPathForm(u"x.txt", full));
    EXPECT_EQ(full, base + sep + u"sub" + sep + u"x.txt");
    // Relative to sub, the two dots cancel sub itself, which leaves y.txt directly under the base.
    ASSERT_TRUE(GetFullPathForm(u".." + sep + u"y.txt", full));
    EXPECT_EQ(full, base + sep + u"y.txt");
}

TEST(ModulePathCall, NamesTheRunningProgramFile) {
    const std::u16string path = GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_LT(path.size(), 260u);
    const uint32_t attributes = GetAttributes(path);
    ASSERT_NE(attributes, kInvalidAttributes) << Printable(path);
    EXPECT_EQ(attributes & kAttrDirectory, 0u);
    std::u16string full;
    // Resolving the path a second time must change nothing, so callers can use it as it comes.
    ASSERT_TRUE(GetFullPathForm(path, full));
    EXPECT_EQ(full, path) << "already in full form";
}

// Full paths whose parts the platform can only take as written are handed over in the long
// form, which Windows reads without rewriting a name; anything else keeps its usual reading.
TEST(CallPath, OnlyPlainFullPathsTakeTheLongForm) {
    // A full path starts with a letter, colon and backslash, or with a server and a share, whose
    // two leading backslashes give way to the UNC prefix. The long form switches off the system's
    // own clean-up, so a path with a slash, an empty part or a part that is just one or two dots
    // must not get it. Names such as "dot." or "...x" may, as they are meant literally. A path
    // that already has a prefix stays as it is.
    const struct {
        const char16_t* path;
        // Where paths have no drives this column is not used, and each path has to come back
        // unchanged.
        const char16_t* onWindows;
    } cases[] = {
        {u"C:\\tree\\a.txt", u"\\\\?\\C:\\tree\\a.txt"},
        {u"z:\\", u"\\\\?\\z:\\"},
        {u"C:\\tree\\", u"\\\\?\\C:\\tree\\"},
        {u"C:\\dot.\\space \\CON", u"\\\\?\\C:\\dot.\\space \\CON"},
        {u"C:\\...x\\.y", u"\\\\?\\C:\\...x\\.y"},
        {u"\\\\server\\share", u"\\\\?\\UNC\\server\\share"},
        {u"\\\\server\\share\\\u00e9.txt", u"\\\\?\\UNC\\server\\share\\\u00e9.txt"},
        // Read by the usual rules.
        {u"C:", u"C:"},
        {u"C:tree", u"C:tree"},
        {u"C:/tree", u"C:/tree"},
        {u"C:\\tree/a", u"C:\\tree/a"},
        {u"C:\\a\\.\\b", u"C:\\a\\.\\b"},
        {u"C:\\a\\..\\b", u"C:\\a\\..\\b"},
        {u"C:\\a\\..", u"C:\\a\\.."},
        {u"C:\\a\\\\b", u"C:\\a\\\\b"},
        {u"C:\\\\", u"C:\\\\"},
        {u"1:\\a", u"1:\\a"},
        {u"tree\\a", u"tree\\a"},
        {u"\\tree", u"\\tree"},
        {u"\\\\server", u"\\\\server"},
        {u"\\\\server\\", u"\\\\server\\"},
        {u"\\\\\\server\\share", u"\\\\\\server\\share"},
        {u"\\\\?\\C:\\x.", u"\\\\?\\C:\\x."},
        {u"\\\\.\\pipe\\x", u"\\\\.\\pipe\\x"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallPathOf(c.path), kPathsHaveDrives ? c.onWindows : c.path)
            << fwtest::Printable(c.path);
}

// A path handed over in the long form names what it says, so it is its own full form.
TEST_F(FullPathCall, KeepsNamesEndingInADotOrASpaceOfAPlainFullPath) {
    std::u16string base;
    ASSERT_TRUE(GetFullPathForm(scratch.Path(), base));
    const std::u16string sep(1, kPathSeparator);
    std::u16string full;
    // By its usual rules Windows drops dots and spaces at the end of a name, which would turn
    // these into other names. Neither entry exists; only the text is compared.
    ASSERT_TRUE(GetFullPathForm(base + sep + u"dot." + sep + u"space ", full));
    EXPECT_EQ(full, base + sep + u"dot." + sep + u"space ");
}

TEST(SystemMessageCall, GivesTheSystemTextForAKnownCode) {
    std::u16string text;
    ASSERT_TRUE(GetSystemMessage(kErrorFileNotFound, text));
    // At least three units means there is some text before the line end, and it keeps the
    // subtraction below from wrapping around on a very short message.
    ASSERT_GE(text.size(), 3u);
    if (kPathsHaveDrives) {
        // The wording differs between Windows and Wine; the line end is the
        // system's own.
        EXPECT_EQ(text.substr(text.size() - 2), u"\r\n") << Printable(text);
    } else {
        EXPECT_NE(text.back(), u'\n') << Printable(text);
    }
}

TEST(SystemMessageCall, HasNoTextForAnUnknownCode) {
    std::u16string text = u"unchanged";
    EXPECT_FALSE(GetSystemMessage(0x3FFFFFF7, text));
    if (kPathsHaveDrives) {
        // ERROR_MR_MID_NOT_FOUND: what a report reads as the last error after this
        // failure.
        EXPECT_EQ(GetLastErrorCode(), 317);
    }
}

TEST(LastErrorCode, IsWhatWasSetLast) {
    SetLastErrorCode(kErrorAccessDenied);
    EXPECT_EQ(GetLastErrorCode(), kErrorAccessDenied);
    // Setting 0 must really replace the earlier code, because the tests above clear it this way
    // before a call whose error they read.
    SetLastErrorCode(0);
    EXPECT_EQ(GetLastErrorCode(), 0);
}

} // namespace
} // namespace fw
