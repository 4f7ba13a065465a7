#include "core/visible_text.h"
#include "core/decimal_text.h"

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

TEST(VisibleText, ALongTextIsCutWithItsLengthSaidAndAPairStaysWhole) {
    const std::u16string atLimit(kShownTextLimit, u'a');
    EXPECT_EQ(VisibleText(atLimit), atLimit);
    const struct {
        std::u16string text;
        size_t kept; // code units of the text shown before the cut
    } cases[] = {
        {std::u16string(kShownTextLimit + 1, u'a'), kShownTextLimit},
        {std::u16string(3000000, u'b'), kShownTextLimit},
        // A pair that the limit would split goes after the cut whole.
        {std::u16string(kShownTextLimit - 1, u'c') + u"\U0001F600", kShownTextLimit - 1},
    };
    for (const auto& c : cases) {
        const std::u16string shown = VisibleText(c.text);
        EXPECT_EQ(shown.substr(0, c.kept), c.text.substr(0, c.kept));
        EXPECT_EQ(shown.substr(c.kept),
                  u"... (cut; " + GroupedDecimalText(c.text.size()) + u" characters in all)");
    }
    // Escapes are shown for what is kept, and a line end past the cut never reaches the line.
    const std::u16string withControls = std::u16string(kShownTextLimit, u'\n') + u"\r";
    const std::u16string shown = VisibleText(withControls);
    EXPECT_EQ(shown.find(u'\n'), std::u16string::npos);
    EXPECT_EQ(shown.find(u'\r'), std::u16string::npos);
}

} // namespace
} // namespace fw
