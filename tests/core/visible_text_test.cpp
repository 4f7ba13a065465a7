#include "core/visible_text.h"

#include <gtest/gtest.h>

#include "fs/console.h"

namespace fw {
namespace {

TEST(VisibleText, ControlCharactersBecomeEscapesAndEverythingElseStays) {
    struct Case {
        const char* what;
        std::u16string text, shown;
    } cases[] = {
        {"plain and non-ASCII text", u"docs/R\u00e9sum\u00e9 \u6f22 \U0001F600.txt",
         u"docs/R\u00e9sum\u00e9 \u6f22 \U0001F600.txt"},
        {"line ends and tab by name", u"a\nb\rc\td", u"a\\nb\\rc\\td"},
        {"U+0000 and other C0 controls", std::u16string(u"x\0y\x01\x1b[2J", 8),
         u"x\\x00y\\x01\\x1b[2J"},
        {"delete", u"a\x7f", u"a\\x7f"},
        {"a backslash stays itself", u"a\\b", u"a\\b"},
        {"U+00A0 is no control", u"a\u00a0b", u"a\u00a0b"},
    };
    for (const Case& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.what;
}

// C1 controls reach Windows' console as controls; a POSIX name's undecodable bytes would reach
// the terminal raw.
TEST(VisibleText, PlatformControlsAndRawBytesBecomeEscapesWhereTheyWouldSteerTheTerminal) {
    EXPECT_EQ(VisibleText(u"a\u0085\u009bb"),
              kConsoleTakesC1Controls ? u"a\\x85\\x9bb" : u"a\u0085\u009bb");
    const std::u16string rawBytes = {u'n', 0xDC9B, 0xDCFF};
    EXPECT_EQ(VisibleText(rawBytes), kNamesCarryRawBytes ? u"n\\x9b\\xff" : rawBytes);
    // A surrogate pair is text, never a byte.
    EXPECT_EQ(VisibleText(u"\U0001F600"), u"\U0001F600");
}

} // namespace
} // namespace fw
