// The held name list against the file on disk: after every change, a reader
// that has never seen the list parses it afresh, and must find what the held
// list says, in every encoding, and the other sections' entries as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>

#include "core/decimal_text.h"
#include "fs/utf8.h"
#include "namelist/list_file.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"
#include "tests/support/entry_calls.h"
#include "tests/support/scratch_folder.h"

namespace fw {
namespace {

using fwtest::Printable;
using Entries = std::vector<std::pair<std::u16string, std::u16string>>;
using SectionEntries = std::vector<std::tuple<std::u16string, std::u16string, std::u16string>>;

const char16_t kSection[] = u"List";

std::u16string Cut(const std::u16string& value) { return value.substr(0, kMaxProfileValueLength); }

std::string EightBit(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) bytes += static_cast<char>(c);
    return bytes;
}

std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

class ListModel : public fwtest::ScratchTest {
protected:
    void TearDown() override { list.Forget(); }

    // The text without a last line that has no line end: such a line was cut short and is
    // no entry of any section.
    static std::u16string WithoutCutLastLine(std::u16string text) {
        const size_t end = text.find_last_of(u"\r\n");
        const size_t start = end == std::u16string::npos ? 0 : end + 1;
        if (text.find_first_not_of(u" \t", start) != std::u16string::npos) text.erase(start);
        return text;
    }

    // Every entry of every section, as a reader new to the file finds it.
    static SectionEntries AllEntries(const std::string& bytes) {
        const ProfileDocument document = ParseProfileText(
            WithoutCutLastLine(DecodeProfileBytes(bytes).text));
        SectionEntries all;
        std::vector<std::u16string> seen;
        for (const ProfileSection& section : document.sections) {
            const std::u16string folded = FoldProfileName(section.name);
            bool known = false;
            for (const std::u16string& s : seen) known = known || s == folded;
            if (known) continue;
            seen.push_back(folded);
            VisitProfileEntries(document, section.name,
                                [&](const std::u16string& key, const std::u16string& value) {
                                    all.emplace_back(folded, key, value);
                                });
        }
        return all;
    }

    // The entries of the other sections, and of the list's section, on disk now.
    void ReadDisk(SectionEntries& others, Entries& own) {
        others.clear();
        own.clear();
        const std::u16string folded = FoldProfileName(section);
        for (const auto& entry : AllEntries(scratch.ReadBytes(name))) {
            if (std::get<0>(entry) == folded)
                own.emplace_back(std::get<1>(entry), std::get<2>(entry));
            else
                others.push_back(entry);
        }
    }

    Entries Held() {
        Entries entries;
        list.Visit([&](const std::u16string& key, const std::u16string& value) {
            entries.emplace_back(key, value);
        });
        return entries;
    }

    void Start(const std::string& bytes, const std::u16string& sectionName) {
        list.Forget();
        section = sectionName;
        name = u"list" + DecimalText(++lists) + u".ini";
        ASSERT_TRUE(scratch.AddFile(name, bytes));
        ASSERT_EQ(list.Use(folder, name, section), ListFile::State::Ready);
        ReadDisk(othersAtStart, model);
        ExpectDiskIsTheModel("the start");
    }

    // The disk, a fresh reader of it, and the held list all say what the model
    // says.
    void ExpectDiskIsTheModel(const std::string& after) {
        SectionEntries others;
        Entries own;
        ReadDisk(others, own);
        EXPECT_EQ(others, othersAtStart) << "other sections changed after " << after;
        EXPECT_EQ(own, model) << "the file after " << after;
        EXPECT_EQ(Held(), model) << "the held list after " << after;
        for (const auto& entry : model)
            EXPECT_EQ(list.Get(entry.first), entry.second) << "after " << after;
        EXPECT_EQ(list.HasEntries(), !model.empty()) << "after " << after;
    }

    void Add(const std::u16string& key, const std::u16string& value) {
        const std::string what = "adding " + Printable(key) + "=" + Printable(value);
        ASSERT_TRUE(list.Add(key, value)) << what;
        bool replaced = false;
        for (auto& entry : model) {
            if (FoldProfileName(entry.first) == FoldProfileName(key)) {
                entry.second = Cut(value);
                replaced = true;
                break;
            }
        }
        if (!replaced) model.emplace_back(key, Cut(value));
        ExpectDiskIsTheModel(what);
    }

    void Remove(const std::u16string& key) {
        const std::string what = "removing " + Printable(key);
        ASSERT_TRUE(list.Remove(key)) << what;
        for (auto it = model.begin(); it != model.end(); ++it) {
            if (FoldProfileName(it->first) == FoldProfileName(key)) {
                model.erase(it);
                break;
            }
        }
        ExpectDiskIsTheModel(what);
    }

    void Compact() {
        ASSERT_TRUE(list.Compact());
        ASSERT_EQ(list.Use(folder, name, section), ListFile::State::Ready);
        ExpectDiskIsTheModel("compacting");
        EXPECT_FALSE(scratch.Exists(name + u".new"));
    }

    fw::HeldFolder folder = fwtest::HeldFolderAt(scratch.Path());
    ListFile list;
    int lists = 0;
    std::u16string name; // of the list in the scratch folder
    std::u16string section;
    SectionEntries othersAtStart;
    Entries model;
};

// Inputs that once broke the list: a four-byte head of fuzzing parameters, the
// second pair the count of list bytes that follow (little-endian), then the
// list's bytes.
std::string ListBytesOfFinding(const char* name) {
    std::ifstream in(std::string(FERNWICK_REGRESSIONS_DIR) + "/" + name, std::ios::binary);
    std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(input.size(), 4u) << name;
    if (input.size() < 4) return std::string();
    const size_t count = static_cast<unsigned char>(input[2]) |
                         (static_cast<size_t>(static_cast<unsigned char>(input[3])) << 8);
    return input.substr(4, count);
}

TEST_F(ListModel, RemovingTheOnlyLineThatIsNotUtf8ChangesNoOtherEntry) {
    // Windows-1252; entry 2 is the bytes C3 83, valid UTF-8 on their own.
    const std::string bytes = ListBytesOfFinding("namelist-removal-resniffs-encoding.bin");
    ASSERT_EQ(DecodeProfileBytes(bytes).encoding, ProfileEncoding::Windows1252);
    ASSERT_NO_FATAL_FAILURE(Start(bytes, u"namelist_fuzz"));
    ASSERT_EQ(list.Get(u"0"), u"caf\u00E9");
    ASSERT_EQ(list.Get(u"2"), u"\u00C3\u0192");
    Remove(u"0");
    Add(u"3", u"\u00C3");
    Remove(u"2");
    Compact();
}

TEST_F(ListModel, AnEntryAddedToAListWhoseRewriteWouldBeginWithAMarkReadsBack) {
    // 8-bit, beginning with a blank line and then the bytes FF FE; no section of
    // the name.
    const std::string bytes = ListBytesOfFinding("namelist-added-entry-missing.bin");
    ASSERT_EQ(bytes.substr(0, 3), "\r\xFF\xFE");
    ASSERT_NO_FATAL_FAILURE(Start(bytes, u"namelist_fuzz"));
    ASSERT_FALSE(othersAtStart.empty());
    Add(u"1", u"\u00AFve");
    Add(u"2", u"b");
    Remove(u"1");
    Compact();
}

// Values that each encoding holds differently, or not at all.
const std::vector<std::u16string>& Values() {
    static const std::vector<std::u16string> values = {
        u"a.txt",
        u"docs\\R\u00E9sum\u00E9.txt",
        u"\u20AC\\\u0160",
        u"\u0416\u0436.txt",
        u"\xD83D\xDE00.txt",
        u"lone \xD800",
        u" quoted ",
        u"\"q\"",
        u"\u00C3\u0192", // in Windows-1252 the bytes C3 83: valid UTF-8
        std::u16string(300, u'\u00E9'),
        u"x",
        u"",
    };
    return values;
}

struct StartingList {
    const char* what;
    std::string bytes;
};

std::vector<StartingList> StartingLists() {
    const std::u16string h = u"[List]";
    const std::u16string text = u"[Other]\r\n1=o\u00E9\r\n" + h + u"\r\n1=\u00E9\r\n2=b\r\n";
    return {
        {"UTF-16LE", Utf16(text, false)},
        {"UTF-16BE", Utf16(text, true)},
        {"UTF-8", Utf16ToUtf8(text)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + Utf16ToUtf8(text)},
        {"Windows-1252", EightBit(text)},
        {"ASCII only", EightBit(u"[Other]\r\n1=o\r\n" + h + u"\r\n1=a\n")},
        {"section not last, no last line end", Utf16(h + u"\r\n1=a\r\n\r\n[Other]\r\n5=x", false)},
        // Units with a CR or LF byte that end no line; lines that end in CR or LF alone.
        {"UTF-16LE, line-end bytes inside units",
         Utf16(h + u"\r\n1=\u0D0A\u0A0D\u0D00\r2=\u0A00b\n3=c\r\n", false)},
        {"UTF-16BE, line-end bytes inside units",
         Utf16(h + u"\r\n1=\u0D0A\u0A0D\u0D00\r2=\u0A00b\n3=c\r\n", true)},
        {"half a unit at the end", Utf16(h + u"\r\n1=a\r\n", false) + "x"},
        {"empty", ""},
        {"no section", EightBit(u"[Other]\r\n1=\u00E9\r\n")},
    };
}

TEST_F(ListModel, EveryChangeReadsBackInEveryEncoding) {
    for (const StartingList& start : StartingLists()) {
        SCOPED_TRACE(start.what);
        ASSERT_NO_FATAL_FAILURE(Start(start.bytes, kSection));
        // A fixed walk through adds, replacements and removals.
        uint64_t state = 12345;
        auto next = [&](uint64_t bound) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return static_cast<size_t>((state >> 33) % bound);
        };
        for (int step = 0; step < 60 && !HasFatalFailure(); ++step) {
            const std::u16string key = DecimalText(static_cast<int64_t>(next(12)));
            switch (next(5)) {
            case 0:
            case 1:
            case 2:
                Add(key, Values()[next(Values().size())]);
                break;
            case 3:
                Remove(key);
                break;
            default:
                if (next(4) == 0) Compact();
                break;
            }
        }
    }
}

} // namespace
} // namespace fw
