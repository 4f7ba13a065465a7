// Which reparse tags make an entry a link, for the tags Windows documents and a few others.
#include <gtest/gtest.h>

#include <cstdint>

#include "fs/attributes.h"
#include "fs/find.h"
#include "fs/platform.h"
#include "fs/reparse_tags.h"
#include "fs/sys.h"
#include "tests/support/reparse_point.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

// Windows marks a name surrogate with the bit 0x20000000. It is set in 0xA000000C, a link, and
// clear in 0x9000001A and 0xC0000004, which are not. The two tags of another maker differ in that
// bit alone. A tag of 0 lacks the bit and still counts as a link, so it needs a case of its own.
TEST(ReparseTags, OnlyNameSurrogatesAndUnreadableTagsAreLinks) {
    struct Case {
        const char* tag;
        uint32_t value;
        bool link;
    } cases[] = {
        {"symbolic link", 0xA000000C, true},
        {"mount point (junction)", 0xA0000003, true},
        {"WSL symbolic link", 0xA000001D, true},
        {"global reparse", 0xA0000019, true},
        {"container isolation link", 0xA0000027, true},
        {"projected file system tombstone", 0xA0000022, true},
        {"another maker's name surrogate", 0x20000123, true},
        {"none readable (Wine's Unix symbolic link)", 0x00000000, true},
        {"cloud files placeholder", 0x9000001A, false},
        {"cloud files placeholder, first sub-tag", 0x9000101A, false},
        {"cloud files placeholder, last sub-tag", 0x9000F01A, false},
        {"older cloud-sync placeholder", 0x80000021, false},
        {"deduplicated file", 0x80000013, false},
        {"WOF-compressed file", 0x80000017, false},
        {"app execution alias", 0x8000001B, false},
        {"projected file system", 0x9000001C, false},
        {"hierarchical storage", 0xC0000004, false},
        {"single-instance store", 0x80000007, false},
        {"distributed file system", 0x8000000A, false},
        {"NFS special file", 0x80000014, false},
        {"Unix domain socket", 0x80000023, false},
        {"storage sync", 0x8000001E, false},
        {"another maker's tag", 0x00000123, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLinkReparseTag(c.value), c.link) << c.tag;
}

using ReparsePoints = fwtest::ScratchTest;

// Files and folders of sync clients and storage filters are met by the folder search and the
// attribute query as what they are, so the walk goes into them and parks them.
TEST_F(ReparsePoints, OtherTagsAreReportedAsOrdinaryFilesAndFolders) {
    if (!kPathsHaveDrives)
        GTEST_SKIP() << "POSIX has no reparse points; its one kind of link is the symbolic link";
    const struct {
        const char16_t* name;
        uint32_t tag;
    } tags[] = {{u"cloud", 0x9000001A}, {u"dedup", 0x80000013}, {u"wof", 0x80000017}};
    // Each tag is put on one folder and one file, which makes the six entries counted at the end.
    // The name endings tell the loop below what kind to expect.
    for (const auto& t : tags) {
        const std::u16string folder = std::u16string(t.name) + u"-folder";
        const std::u16string file = std::u16string(t.name) + u"-file";
        ASSERT_TRUE(scratch.AddFolder(folder));
        ASSERT_TRUE(scratch.AddFile(file, "f"));
        if (!SetReparsePoint(scratch.PathOf(folder), t.tag) ||
            !SetReparsePoint(scratch.PathOf(file), t.tag))
            GTEST_SKIP() << "the platform refuses to set a reparse point (error "
                         << GetLastErrorCode() << "; Wine 8 supports none)";
    }
    void* handle = nullptr;
    FindEntry entry;
    // FindFirst already delivers an entry, so the loop looks at it before asking for the next.
    ASSERT_TRUE(FindFirst(scratch.PathOf(u"*.*"), handle, entry));
    int listed = 0;
    do {
        // In a do loop, continue goes on to the condition, so FindNext still runs and the search
        // moves past the dot entries.
        if (IsDotOrDotDot(entry.name)) continue;
        ++listed;
        // The ending "-folder" is 7 units long, and the size test keeps the subtraction in range.
        // From "cloud-file" the last 7 are "ud-file", so it counts as a file.
        const bool isFolder = entry.name.size() > 7 &&
                              entry.name.substr(entry.name.size() - 7) == u"-folder";
        // The reparse bit has to be clear although a tag was set on the entry; other attributes
        // are masked out, as they may vary.
        EXPECT_EQ(entry.attributes & (kAttrDirectory | kAttrReparsePoint),
                  isFolder ? kAttrDirectory : 0u)
            << fwtest::Printable(entry.name);
        EXPECT_EQ(GetAttributes(scratch.PathOf(entry.name)) & (kAttrDirectory | kAttrReparsePoint),
                  isFolder ? kAttrDirectory : 0u)
            << fwtest::Printable(entry.name);
    } while (FindNext(handle, entry));
    FindClose(handle);
    // Without this count the test would also pass if the search skipped some of the entries.
    EXPECT_EQ(listed, 6);
}

} // namespace
} // namespace fw
