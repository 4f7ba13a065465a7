// Profile texts and what a lookup in them yields, shared by the tests of the reader and by
// the tests that hold the platform's own profile functions to the same answers.
#pragma once

#include <string>
#include <vector>

namespace fwtest {

struct ProfileLookupCase {
    const char* rule;
    std::u16string text;
    std::u16string section;
    std::u16string key;
    std::u16string expected;
};

const std::vector<ProfileLookupCase>& ProfileLookupCases();

// Texts and whether section "s" in them holds any entry: a line that is neither blank, nor
// a comment, nor a section header.
struct ProfileEntriesCase {
    const char* rule;
    std::u16string text;
    bool hasEntries;
};

const std::vector<ProfileEntriesCase>& ProfileEntriesCases();

// Values that the platform's profile functions would not give back as written unless the
// writer protects them; every one must round-trip exactly.
const std::vector<std::u16string>& OddProfileValues();

} // namespace fwtest
