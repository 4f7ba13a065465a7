// Contracts of folder enumeration and of non-ASCII names, on the real disk.
#include <gtest/gtest.h>

#include <map>

#include "fs/attributes.h"
#include "fs/file_io.h"
#include "fs/find.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"
#include "tests/support/entry_calls.h"

namespace fw {
namespace {

using fwtest::Printable;
using Tree = std::set<std::u16string>;
using fwtest::ScratchFolder;

// Every entry the raw search yields, by name, with the number of times it was yielded.
struct RawListing {
    std::map<std::u16string, int> count;
    std::map<std::u16string, uint32_t> attributes;
    // The maps sort by name, so the order in which the search yields entries is kept separately.
    std::vector<std::u16string> order;
};

// Returns false when the search cannot be started; there is then nothing to close. FindFirst
// already delivers an entry, which is why the loop records before it asks for the next one. The
// end of the search and an error from FindNext look the same here. Results are added to `listing`,
// so pass an empty one.
bool ListRaw(const std::u16string& folder, RawListing& listing) {
    void* handle = nullptr;
    FindEntry entry;
    if (!FindFirst(folder + kPathSeparator + u"*.*", handle, entry)) return false;
    do {
        ++listing.count[entry.name];
        listing.attributes[entry.name] = entry.attributes;
        listing.order.push_back(entry.name);
    } while (FindNext(handle, entry));
    FindClose(handle);
    return true;
}

class FindCalls : public fwtest::ScratchTest {};

TEST_F(FindCalls, YieldEveryEntryOnceIncludingDotsAndHiddenFiles) {
    ASSERT_TRUE(scratch.AddFile(u"a.txt", "a"));
    ASSERT_TRUE(scratch.AddFile(u".dotfile", "d"));
    ASSERT_TRUE(scratch.AddFile(u"hidden.txt", "h"));
    ASSERT_TRUE(scratch.AddFile(u"sub/inner.txt", "i"));
    const std::u16string hidden = scratch.PathOf(u"hidden.txt");
    // The flag is added to the attributes the file already has, so the others are not cleared.
    ASSERT_TRUE(fwtest::SetAttributesAt(hidden, GetAttributes(hidden) | kAttrHidden));

    RawListing listing;
    ASSERT_TRUE(ListRaw(scratch.Path(), listing));
    // inner.txt is not expected, as a search covers one level only. "sub" shows that the pattern
    // *.* also matches a name without a dot, and an entry yielded twice would show up with a count
    // of 2.
    const std::map<std::u16string, int> expected = {{u".", 1},          {u"..", 1},
                                                    {u".dotfile", 1},   {u"a.txt", 1},
                                                    {u"hidden.txt", 1}, {u"sub", 1}};
    EXPECT_EQ(listing.count, expected);
    // Indexing the map with an absent name would insert 0, which the file checks below would
    // accept. The comparison of counts above is what proves that each name was really listed.
    EXPECT_NE(listing.attributes[u"sub"] & kAttrDirectory, 0u);
    EXPECT_NE(listing.attributes[u"."] & kAttrDirectory, 0u);
    EXPECT_NE(listing.attributes[u".."] & kAttrDirectory, 0u);
    for (const char16_t* file : {u".dotfile", u"a.txt", u"hidden.txt"})
        EXPECT_EQ(listing.attributes[file] & kAttrDirectory, 0u) << Printable(file);
}

TEST_F(FindCalls, AnEmptyFolderYieldsOnlyTheDots) {
    ASSERT_TRUE(scratch.AddFolder(u"empty"));
    RawListing listing;
    ASSERT_TRUE(ListRaw(scratch.PathOf(u"empty"), listing));
    EXPECT_EQ(listing.count, (std::map<std::u16string, int>{{u".", 1}, {u"..", 1}}));
}

TEST_F(FindCalls, DotsComeFirstOnWindows) {
    if (!kPathsHaveDrives) GTEST_SKIP() << "POSIX returns directory entries in no set order";
    // '!' (0x21) and '-' (0x2D) both sort before '.' (0x2E). In plain code unit order these files
    // would come ahead of the dots, so the test does not pass through sorting alone.
    ASSERT_TRUE(scratch.AddFile(u"!first.txt", "a"));
    ASSERT_TRUE(scratch.AddFile(u"-second.txt", "b"));
    RawListing listing;
    ASSERT_TRUE(ListRaw(scratch.Path(), listing));
    // Stops the test here if there are fewer than two entries, since the indexing below would then
    // go out of range.
    ASSERT_GE(listing.order.size(), 2u);
    EXPECT_EQ(listing.order[0], u".");
    EXPECT_EQ(listing.order[1], u"..");
}

TEST_F(FindCalls, HiddenAttributeIsReportedOnWindows) {
    if (!kPathsHaveDrives) GTEST_SKIP() << "POSIX has no hidden attribute";
    ASSERT_TRUE(scratch.AddFile(u"hidden.txt", "h"));
    const std::u16string hidden = scratch.PathOf(u"hidden.txt");
    ASSERT_TRUE(fwtest::SetAttributesAt(hidden, GetAttributes(hidden) | kAttrHidden));
    RawListing listing;
    ASSERT_TRUE(ListRaw(scratch.Path(), listing));
    EXPECT_NE(listing.attributes[u"hidden.txt"] & kAttrHidden, 0u);
}

TEST_F(FindCalls, AMissingFolderCannotBeSearched) {
    void* handle = nullptr;
    FindEntry entry;
    SetLastErrorCode(0);
    EXPECT_FALSE(FindFirst(scratch.PathOf(u"missing") + kPathSeparator + u"*.*", handle, entry));
    // The missing part is the folder to be searched, so the code is path not found, unlike the
    // file not found that opening a missing file gives.
    EXPECT_EQ(GetLastErrorCode(), kErrorPathNotFound);
}

TEST_F(FindCalls, FolderFindGivesEachEntryUnderTheHeldFoldersPath) {
    ASSERT_TRUE(scratch.AddFile(u"a.txt", "a"));
    ASSERT_TRUE(scratch.AddFolder(u"sub"));
    // Held with a trailing separator too (as a drive's root is): no second one is put in.
    for (const std::u16string& given : {scratch.Path(), scratch.Path() + kPathSeparator}) {
        SCOPED_TRACE(Printable(given));
        HeldFolder root;
        ASSERT_TRUE(OpenRootFolder(given, root));
        FolderFind find;
        // The search takes over the held folder; `root` is not used after this.
        ASSERT_TRUE(StartFolderFindIn(find, std::move(root)));
        std::map<std::u16string, std::u16string> paths;
        FindEntry entry;
        while (NextFolderEntry(find, entry)) paths[entry.name] = entry.path;
        // NextFolderEntry returns false both at the end and on a failure, and `error` tells the
        // two apart. It is read before the search is closed.
        EXPECT_EQ(find.error, 0);
        CloseFolderFind(find);

        // Built from the path without a trailing separator, so both ways of giving the folder must
        // lead to the same paths with exactly one separator.
        const std::u16string folder = scratch.Path() + kPathSeparator;
        const std::map<std::u16string, std::u16string> expected = {
            {u".", folder + u"."},
            {u"..", folder + u".."},
            {u"a.txt", folder + u"a.txt"},
            {u"sub", folder + u"sub"},
        };
        EXPECT_EQ(paths, expected);
    }
}

// Moves an entry of the scratch folder, named with '/' between its parts, into the scratch
// folder itself under a plain name, as parking does.
bool MoveIntoTop(const ScratchFolder& scratch, const std::u16string& from,
                 const std::u16string& to) {
    HeldFolder root, folder;
    // Splits at the last '/': "a/b/c.txt" gives the way "a/b" and the name "c.txt". A name without
    // '/' already stands in the scratch folder, and the move is then a rename within it.
    const size_t last = from.find_last_of(u'/');
    if (!OpenRootFolder(scratch.Path(), root)) return false;
    if (last == std::u16string::npos) return MoveEntryBetween(root, from, root, to);
    std::u16string way = from.substr(0, last);
    for (char16_t& unit : way)
        if (unit == u'/') unit = kPathSeparator;
    // With false, OpenFolderBelow makes no missing levels, so a wrong source path fails instead of
    // leaving new folders behind.
    return OpenFolderBelow(root, way, false, folder) &&
           MoveEntryBetween(folder, from.substr(last + 1), root, to);
}

// Names as the walk and the name list see them: exact UTF-16 code units, surrogate pairs
// included, through creating, listing, moving and reading back.
TEST_F(FindCalls, NonAsciiNamesRoundTrip) {
    // The cases cover accented letters, CJK, and characters beyond U+FFFF that take two code
    // units, in file names as well as in folder names on the way.
    struct Case {
        const char16_t* created;
        const char16_t* movedTo;
    } cases[] = {
        {u"R\u00e9sum\u00e9.txt", u"\u00d1and\u00fa.txt"},
        {u"\u6f22\u5b57/\u4e2d\u6587.txt", u"\u65e5\u672c\u8a9e.txt"},
        {u"\U0001F600 smile.txt", u"moved \U0001F680.txt"},
        {u"caf\u00e9 \u00e9t\u00e9/\U0001F4C1/d\u00e9j\u00e0.txt", u"plain.txt"},
    };
    for (const Case& c : cases) {
        const std::u16string created = c.created;
        SCOPED_TRACE(Printable(created));
        // The file's contents are its own name in printable form, so the read after the move shows
        // that this very file arrived.
        ASSERT_TRUE(scratch.AddFile(created, Printable(created)));
        Tree listed = scratch.ListTree();
        EXPECT_EQ(listed.count(created), 1u);

        ASSERT_TRUE(MoveIntoTop(scratch, created, c.movedTo));
        listed = scratch.ListTree();
        EXPECT_EQ(listed.count(c.movedTo), 1u);
        EXPECT_EQ(listed.count(created), 0u);
        EXPECT_EQ(scratch.ReadBytes(c.movedTo), Printable(created));
        // Removed so that only folders remain from each round, which the final listing relies on.
        ASSERT_TRUE(fwtest::DeleteEntryAt(scratch.PathOf(c.movedTo)));
    }
    EXPECT_EQ(scratch.ListTree(), (Tree{u"\u6f22\u5b57/", u"caf\u00e9 \u00e9t\u00e9/",
                                        u"caf\u00e9 \u00e9t\u00e9/\U0001F4C1/"}));
}

// Windows file names are UTF-16 code units with no check of pairing; the program hands
// them to the W functions unchanged, so such a name must survive too.
// On POSIX the name is stored in the generalized UTF-8 form and read back as it was.
TEST_F(FindCalls, UnpairedSurrogateInANameRoundTrips) {
    // 0xD83D is a high surrogate without its low half, and 0xDE00 in the next name a low one
    // without its high half. Side by side they would form U+1F600.
    const std::u16string lone = u"lone \xD83D high.txt";
    const std::u16string moved = u"moved \xDE00 low.txt";
    // The creation is tried even under Wine, and the test is skipped only if it fails there. On
    // any other platform a failure counts as a real one.
    const bool created = fwtest::WriteNewFile(scratch.PathOf(lone), "s");
    if (fwtest::RunningUnderWine() && !created)
        GTEST_SKIP() << "Wine keeps names as UTF-8 on the Linux side, which cannot hold an "
                        "unpaired surrogate; creating the file failed with error "
                     << GetLastErrorCode();
    ASSERT_TRUE(created) << "error " << GetLastErrorCode();
    EXPECT_EQ(scratch.ListTree(), Tree{lone});
    ASSERT_TRUE(MoveIntoTop(scratch, lone, moved));
    EXPECT_EQ(scratch.ListTree(), Tree{moved});
    EXPECT_EQ(scratch.ReadBytes(moved), "s");
}

} // namespace
} // namespace fw
