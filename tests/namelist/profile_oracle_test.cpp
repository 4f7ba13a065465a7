// The platform's own profile functions as the reference: they must read every
// file our code writes as our reader does, and our reader must read what they
// write as they do.
#include <gtest/gtest.h>

#include "core/decimal_text.h"
#include "core/run_state.h"
#include "fs/file_io.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "namelist/name_list.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"
#include "tests/namelist/profile_cases.h"
#include "tests/support/file_bytes.h"
#include "tests/support/profile_oracle.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wine.h"
#include "tests/support/entry_calls.h"

namespace fw {
namespace {

using fwtest::Printable;

class ProfileOracle : public fwtest::ScratchTest {
protected:
    void SetUp() override {
        if (!PlatformProfileAvailable())
            GTEST_SKIP() << "this platform has no private-profile functions to compare with";
        fw::Run() = fw::RunState();
    }
    fw::HeldFolder root = fwtest::HeldFolderAt(scratch.Path());
    fw::NameList nameList{root};
    void TearDown() override {
        nameList.Close();
        fw::Run() = fw::RunState();
    }

    static std::u16string PlatformString(const std::u16string& section, const std::u16string& key,
                                         const std::u16string& path) {
        std::u16string value;
        EXPECT_TRUE(PlatformGetProfileString(section, key, path, value));
        return value;
    }

    // GetPrivateProfileSectionW with the 10-unit buffer of the emptiness check.
    static bool PlatformSectionIsEmpty(const std::u16string& section, const std::u16string& path) {
        std::u16string lines;
        EXPECT_TRUE(PlatformGetProfileSection(section, path, lines, 10));
        return lines.empty();
    }

    // Both readers agree on every key of the list, and on whether it is empty.
    void ExpectPlatformReadsTheListAsWeDo(const std::vector<std::u16string>& keys) {
        const std::u16string section = GetProgramBaseName();
        for (const std::u16string& key : keys) {
            EXPECT_EQ(PlatformString(section, key, nameList.Path()), nameList.Get(key))
                << "key " << Printable(key);
        }
        EXPECT_EQ(PlatformSectionIsEmpty(section, nameList.Path()), nameList.IsEmpty());
    }
};

TEST_F(ProfileOracle, ReadsTheRuleTextsAsOurReaderDoes) {
    const std::u16string path = scratch.PathOf(u"rules.ini");
    for (const fwtest::ProfileLookupCase& c : fwtest::ProfileLookupCases()) {
        ASSERT_TRUE(fwtest::WriteNewFile(path, Utf16LeFileBytes(c.text)));
        EXPECT_EQ(PlatformString(c.section, c.key, path), c.expected) << c.rule;
    }
    for (const fwtest::ProfileEntriesCase& c : fwtest::ProfileEntriesCases()) {
        ASSERT_TRUE(fwtest::WriteNewFile(path, Utf16LeFileBytes(c.text)));
        EXPECT_EQ(PlatformSectionIsEmpty(u"s", path), !c.hasEntries) << c.rule;
    }
}

TEST_F(ProfileOracle, ReadsEveryListWeWrite) {
    nameList.Create();
    const auto& values = fwtest::OddProfileValues();
    std::vector<std::u16string> keys;
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(nameList.Add(static_cast<int32_t>(i + 1), values[i]));
        ASSERT_TRUE(nameList.Flush()); // appended entries reach the file with the flush
        keys.push_back(DecimalText(i + 1));
        EXPECT_EQ(PlatformString(GetProgramBaseName(), keys.back(), nameList.Path()), values[i])
            << Printable(values[i]);
    }
    ExpectPlatformReadsTheListAsWeDo(keys);

    // Blanked lines, then the compacted list, then a list with every entry
    // removed.
    for (size_t i = 0; i < keys.size(); i += 2) ASSERT_TRUE(nameList.Remove(keys[i]));
    ExpectPlatformReadsTheListAsWeDo(keys);
    ASSERT_TRUE(nameList.Compact());
    ExpectPlatformReadsTheListAsWeDo(keys);
    for (size_t i = 1; i < keys.size(); i += 2) ASSERT_TRUE(nameList.Remove(keys[i]));
    ExpectPlatformReadsTheListAsWeDo(keys);
    EXPECT_TRUE(nameList.IsEmpty());
}

TEST_F(ProfileOracle, AQuotedValueOfTheFullLength) {
    nameList.Create();
    const std::u16string value = u" " + std::u16string(258, u'x');
    ASSERT_TRUE(nameList.Add(1, value));
    EXPECT_EQ(nameList.Get(u"1"), value);
    std::u16string platform = PlatformString(GetProgramBaseName(), u"1", nameList.Path());
    if (fwtest::RunningUnderWine()) {
        // Wine drops the last character of a quoted value that fills the buffer
        // exactly.
        EXPECT_EQ(platform, value.substr(0, 258)) << "Wine now reads the full value";
    } else {
        EXPECT_EQ(platform, value);
    }
}

TEST_F(ProfileOracle, OurReaderReadsWhatThePlatformWrites) {
    const std::u16string section = GetProgramBaseName();
    const auto& values = fwtest::OddProfileValues();
    std::vector<std::u16string> keys;
    ASSERT_TRUE(fwtest::WriteNewFile(nameList.Path(), Utf16LeFileBytes(u"")));
    for (size_t i = 0; i < values.size(); ++i) {
        keys.push_back(DecimalText(i + 1));
        ASSERT_TRUE(PlatformWriteProfileString(section, keys.back(), &values[i], nameList.Path()));
    }
    nameList.Close(); // another writer: the list is read anew
    ExpectPlatformReadsTheListAsWeDo(keys);

    // Our changes to the platform's file, and the platform's to ours.
    ASSERT_TRUE(nameList.Remove(keys[0]));
    ASSERT_TRUE(nameList.Add(1000, u"\u00E9\\added by us.txt"));
    ASSERT_TRUE(PlatformWriteProfileString(section, keys[1], nullptr, nameList.Path()));
    const std::u16string added = u"\u00FC\\added by the platform.txt";
    ASSERT_TRUE(PlatformWriteProfileString(section, u"1001", &added, nameList.Path()));
    keys.push_back(u"1000");
    keys.push_back(u"1001");
    nameList.Close();
    ExpectPlatformReadsTheListAsWeDo(keys);
    EXPECT_EQ(nameList.Get(u"1001"), added);
    EXPECT_EQ(DecodeProfileBytes(scratch.ReadBytes(u"~FileList~.txt")).encoding,
              ProfileEncoding::Utf16Le);
}

TEST_F(ProfileOracle, OurReaderReadsAnAnsiFileThePlatformCreated) {
    const std::u16string path = scratch.PathOf(kUpdateSettingsName);
    const std::u16string suffix = u"alt \u00E9t\u00E9";
    ASSERT_TRUE(PlatformWriteProfileString(u"update", u"backup", &suffix, path));
    EXPECT_EQ(DecodeProfileBytes(scratch.ReadBytes(u"~SP-Update~.txt")).encoding,
              ProfileEncoding::Windows1252);
    std::u16string read;
    ASSERT_TRUE(ReadBackupSuffix(fwtest::HeldFolderAt(scratch.Path()), read));
    EXPECT_EQ(read, PlatformString(u"update", u"backup", path));
    EXPECT_EQ(read, suffix);
}

} // namespace
} // namespace fw
