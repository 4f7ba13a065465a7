// Whether a folder lists a name exactly, and listings of a held folder beside a walk of it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fs/find.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "tests/support/entry_calls.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

class ExactListing : public fwtest::ScratchTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.AddFile(u"folder/R\u00e9sum\u00e9.txt", "one"));
        ASSERT_TRUE(scratch.AddFile(u"folder/plain", "two"));
        ASSERT_TRUE(scratch.AddFolder(u"folder/sub"));
        folder = fwtest::HeldFolderAt(scratch.PathOf(u"folder"));
        ASSERT_TRUE(folder.IsOpen());
    }
    HeldFolder folder;
};

TEST_F(ExactListing, OnlyTheNameAsListedCounts) {
    struct Case {
        const char* what;
        std::u16string name;
        bool listed;
    };
    const Case cases[] = {
        {"the file's own name", u"R\u00e9sum\u00e9.txt", true},
        {"a folder's own name", u"sub", true},
        {"a name without an extension", u"plain", true},
        // A folding file system or the Windows path rules reach the file by these; the
        // listing holds none of them.
        {"other letter case", u"R\u00c9SUM\u00c9.TXT", false},
        {"ASCII letters in the other case", u"r\u00e9sum\u00e9.TXT", false},
        {"a trailing dot", u"plain.", false},
        {"a trailing space", u"plain ", false},
        {"a part of the name", u"plai", false},
        {"nothing of the name", u"missing", false},
    };
    for (const Case& c : cases) {
        SetLastErrorCode(0);
        EXPECT_EQ(FolderListsExactly(folder, c.name), c.listed) << c.what;
        if (!c.listed) {
            EXPECT_EQ(GetLastErrorCode(), kErrorFileNotFound) << c.what;
        }
    }
}

TEST_F(ExactListing, AFailedListingIsNoAnswer) {
    InjectFault({SysCall::FindFirst, kErrorAccessDenied, u"", 0, -1});
    EXPECT_FALSE(FolderListsExactly(folder, u"plain"));
    EXPECT_EQ(GetLastErrorCode(), kErrorAccessDenied);
    ClearInjectedFaults();
}

// The walk lists a folder through a duplicate of its handle while the run asks about the same
// folder: each entry must still come once.
TEST_F(ExactListing, AskingDoesNotMoveAWalkOfTheSameFolder) {
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(scratch.AddFile(u"folder/f" + std::u16string(1, u'a' + i % 26) +
                                        std::u16string(1, u'a' + i / 26),
                                    "x"));
    HeldFolder walked;
    ASSERT_TRUE(DuplicateHeldFolder(folder, walked));
    FolderFind find;
    ASSERT_TRUE(StartFolderFindIn(find, std::move(walked)));
    std::map<std::u16string, int> seen;
    FindEntry entry;
    while (NextFolderEntry(find, entry)) {
        ++seen[entry.name];
        EXPECT_TRUE(FolderListsExactly(folder, u"plain"));
        std::set<std::u16string> names;
        EXPECT_TRUE(ListHeldFolder(folder, [&](const FindEntry& listed) {
            names.insert(listed.name);
            return true;
        }));
        EXPECT_EQ(names.size(), 303u) << "every entry but . and ..";
    }
    EXPECT_EQ(find.error, 0);
    EXPECT_EQ(seen.size(), 305u);
    for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << fwtest::Printable(name);
}

TEST_F(ExactListing, AListingStopsWhereItsVisitorSays) {
    int visited = 0;
    EXPECT_TRUE(ListHeldFolder(folder, [&](const FindEntry&) { return ++visited < 2; }));
    EXPECT_EQ(visited, 2);
}

} // namespace
} // namespace fw
