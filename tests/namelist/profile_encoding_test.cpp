#include <gtest/gtest.h>

#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"

namespace fw {
namespace {

TEST(ProfileEncoding, FilesAreRecognizedByMarkOrContent) {
    struct Case {
        const char* what;
        std::string bytes;
        ProfileEncoding encoding;
        std::u16string text;
    };
    const Case cases[] = {
        {"UTF-16LE after FF FE", std::string("\xFF\xFE[\0s\0]\0\xE9\0", 10),
         ProfileEncoding::Utf16Le, u"[s]\u00E9"},
        {"UTF-16BE after FE FF", std::string("\xFE\xFF\0[\0s\0]\0\xE9", 10),
         ProfileEncoding::Utf16Be, u"[s]\u00E9"},
        {"UTF-8 after its mark", "\xEF\xBB\xBFk=\xC3\xA9", ProfileEncoding::Utf8, u"k=\u00E9"},
        {"valid UTF-8 without mark", "k=\xC3\xA9\xE2\x82\xAC", ProfileEncoding::Utf8,
         u"k=\u00E9\u20AC"},
        {"plain ASCII", "k=v", ProfileEncoding::Utf8, u"k=v"},
        {"anything else is Windows-1252", "k=\xE9\x80\x81\x9F", ProfileEncoding::Windows1252,
         u"k=\u00E9\u20AC\u0081\u0178"},
        {"after the UTF-8 mark, invalid bytes are kept", "\xEF\xBB\xBF\xE9", ProfileEncoding::Utf8,
         u"\xDCE9"},
    };
    for (const Case& c : cases) {
        DecodedProfile decoded = DecodeProfileBytes(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
        EXPECT_EQ(decoded.text, c.text) << c.what;
        EXPECT_FALSE(decoded.endsInHalfUnit) << c.what;
    }
}

TEST(ProfileEncoding, HalfAUtf16UnitAtTheEndIsNoted) {
    DecodedProfile decoded = DecodeProfileBytes(std::string("\xFF\xFEk\0=", 5));
    EXPECT_EQ(decoded.text, u"k");
    EXPECT_TRUE(decoded.endsInHalfUnit);
}

TEST(ProfileEncoding, EveryWindows1252ByteRoundTrips) {
    std::string bytes = "\x80"; // one byte that is not UTF-8, so the whole file is 1252
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    DecodedProfile decoded = DecodeProfileBytes(bytes);
    ASSERT_EQ(decoded.encoding, ProfileEncoding::Windows1252);
    std::string again;
    ASSERT_TRUE(EncodeProfileText(ProfileEncoding::Windows1252, decoded.text, again));
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(ProfileByteCount(ProfileEncoding::Windows1252, decoded.text), bytes.size());
}

TEST(ProfileEncoding, TextThatWouldNotReadBackIsRefused) {
    struct Case {
        const char* what;
        ProfileEncoding encoding;
        std::u16string text;
        bool exact;
    };
    const Case cases[] = {
        {"1252 holds the euro sign", ProfileEncoding::Windows1252, u"\u20AC\u00E9", true},
        {"1252 has no Cyrillic", ProfileEncoding::Windows1252, u"\u0416", false},
        {"UTF-8 holds any character", ProfileEncoding::Utf8, u"\u0416\U0001F600", true},
        {"UTF-8 cannot hold an unpaired surrogate", ProfileEncoding::Utf8, u"a\xD800", false},
        {"units for raw bytes would merge into a character", ProfileEncoding::Utf8, u"\xDCC3\xDCA9",
         false},
        {"UTF-16LE holds unpaired surrogates", ProfileEncoding::Utf16Le, u"a\xD800", true},
    };
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_EQ(EncodeProfileText(c.encoding, c.text, bytes), c.exact) << c.what;
    }
}

TEST(ProfileEncoding, LineLengthsMatchTheBytesOfTheFile) {
    const std::string files[] = {
        "[s]\r\n1=\xC3\xA9\xE2\x82\xAC\r\n2=\xF0\x9F\x98\x80\r\n",
        "\xEF\xBB\xBF[s]\r\n1=\xC3\xA9\xFF\r\n",
        "[s]\r\n1=\xE9\x80\r\n2=x\n",
        std::string("\xFE\xFF\0[\0s\0]\0\r\0\n\0\xE9\0\r", 16),
    };
    for (const std::string& bytes : files) {
        DecodedProfile decoded = DecodeProfileBytes(bytes);
        ProfileDocument document = ParseProfileText(decoded.text);
        uint64_t total = decoded.byteOrderMark.size();
        for (const ProfileLine& line : document.lines)
            total += ProfileByteCount(decoded.encoding, line.text + LineEndText(line.end));
        EXPECT_EQ(total, bytes.size());
    }
}

TEST(ProfileEncoding, NameListLayoutIsMarkThenUtf16Le) {
    EXPECT_EQ(Utf16LeFileBytes(u"[a]\r\n\u00E9\xD800"),
              std::string("\xFF\xFE[\0a\0]\0\r\0\n\0\xE9\0\0\xD8", 16));
}

} // namespace
} // namespace fw
