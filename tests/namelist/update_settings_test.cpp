/*
 * Checks how the backup suffix is read from the settings file "~SP-Update~.txt" in a folder. Each
 * test writes the file's exact bytes into a scratch folder, holds that folder and asks for the
 * suffix. A missing file, section or key succeeds with an empty suffix, whereas a file over the
 * size limit is an error.
 */
#include <gtest/gtest.h>

#include "core/run_state.h"
#include "namelist/name_list.h"
#include "tests/support/name_list_reader.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/entry_calls.h"

namespace fw {
namespace {

// Gives each test a scratch folder and one call that reads the suffix from it.
class NameListUpdateSettings : public fwtest::ScratchTest {
protected:
    // The suffix the settings in the scratch folder name; a failed read fails the test.
    std::u16string Suffix() {
        // Starts with a text no case expects, so a read that leaves the suffix untouched is not
        // taken for an empty one.
        std::u16string suffix = u"unread";
        EXPECT_TRUE(ReadBackupSuffix(fwtest::HeldFolderAt(scratch.Path()), suffix))
            << "error " << GetLastErrorCode();
        return suffix;
    }
};

TEST_F(NameListUpdateSettings, MissingFileGivesNoSuffix) { EXPECT_EQ(Suffix(), u""); }

// Settings that cannot be read as such are a failure, not settings without a suffix.
TEST_F(NameListUpdateSettings, AFileTooLargeOrUnreadableIsRefused) {
    // The two settings lines take 10 and 12 bytes with their line ends, so this file is 22 bytes
    // over 64 KiB.
    ASSERT_TRUE(scratch.AddFile(u"~SP-Update~.txt",
                                "[update]\r\nbackup=old\r\n" + std::string(64 * 1024, ';')));
    std::u16string suffix = u"unread";
    EXPECT_FALSE(ReadBackupSuffix(fwtest::HeldFolderAt(scratch.Path()), suffix));
    EXPECT_NE(GetLastErrorCode(), 0);
    // A failed read clears the suffix, although the setting itself stands at the front of the
    // file.
    EXPECT_EQ(suffix, u"");

    // With the 22 bytes taken off the padding the file is exactly 64 KiB, which is still accepted.
    ASSERT_TRUE(scratch.AddFile(u"~SP-Update~.txt", "[update]\r\nbackup=old\r\n" +
                                                        std::string(64 * 1024 - 22, ';')));
    EXPECT_EQ(Suffix(), u"old");
}

TEST_F(NameListUpdateSettings, SuffixIsReadInEveryEncoding) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string suffix;
    };
    // Without a byte-order mark, bytes that are valid UTF-8 are read as such. An \xE4 followed by
    // "l" is not, so that file is read as Windows-1252, where \x80 is the euro sign. Quotes
    // protect the spaces inside them from trimming.
    const Case cases[] = {
        {"ASCII", "[update]\r\nbackup=old\r\n", u"old"},
        {"UTF-8", "[update]\nbackup=\xC3\xA4lter\n", u"\u00E4lter"},
        {"UTF-8 with mark", "\xEF\xBB\xBF[update]\r\nbackup=\xE2\x82\xAC\r\n", u"\u20AC"},
        {"Windows-1252", "[update]\r\nbackup=\xE4lter\x80\r\n", u"\u00E4lter\u20AC"},
        {"UTF-16LE", fwtest::Utf16LeFile({u"[update]", u"backup=\u0416"}), u"\u0416"},
        {"white space around the value", "[update]\r\n  backup \t=  old copy \t\r\n", u"old copy"},
        {"quoted", "[update]\r\nbackup=\" old \"\r\n", u" old "},
        {"other letter case", "[UPDATE]\r\nBackUp=old\r\n", u"old"},
        {"among other sections and keys", "[a]\r\nbackup=no\r\n[update]\r\nx=1\r\nbackup=yes\r\n",
         u"yes"},
        {"no section update", "[other]\r\nbackup=old\r\n", u""},
        {"no key backup", "[update]\r\nbackups=old\r\n", u""},
        {"empty value", "[update]\r\nbackup=\r\n", u""},
        {"empty file", "", u""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(scratch.AddFile(u"~SP-Update~.txt", c.bytes));
        EXPECT_EQ(Suffix(), c.suffix) << c.what;
    }
}

} // namespace
} // namespace fw
