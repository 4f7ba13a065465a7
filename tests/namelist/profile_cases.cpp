#include "tests/namelist/profile_cases.h"

namespace fwtest {

const std::vector<ProfileLookupCase>& ProfileLookupCases() {
    static const std::vector<ProfileLookupCase> cases = {
        {"plain entry", u"[s]\r\nk=v\r\n", u"s", u"k", u"v"},
        {"section and key ignore ASCII letter case", u"[SeC]\r\nKeY=v\r\n", u"sEc", u"kEy", u"v"},
        {"white space around key and value is dropped", u"[s]\r\n \t k \t = \t v  w \t\r\n", u"s",
         u"k", u"v  w"},
        {"0x1A counts as white space", u"[s]\r\nk=\x1Av\x1A\r\n", u"s", u"k", u"v"},
        {"vertical tab and form feed count as white space", u"[s]\r\nk=\x0Bv\x0C\r\n", u"s", u"k",
         u"v"},
        {"no-break and ideographic spaces are kept", u"[s]\r\nk=\u00A0v\u3000\r\n", u"s", u"k",
         u"\u00A0v\u3000"},
        {"the first '=' separates", u"[s]\r\nk=a=b\r\n", u"s", u"k", u"a=b"},
        {"single quotes are stripped", u"[s]\r\nk='a'\r\n", u"s", u"k", u"a"},
        {"double quotes are stripped", u"[s]\r\nk=\"a\"\r\n", u"s", u"k", u"a"},
        {"quotes keep white space", u"[s]\r\nk= \" a \" \r\n", u"s", u"k", u" a "},
        {"only one pair is stripped", u"[s]\r\nk=\"\"a\"\"\r\n", u"s", u"k", u"\"a\""},
        {"inner quotes stay", u"[s]\r\nk=\"a\"b\"\r\n", u"s", u"k", u"a\"b"},
        {"unmatched quotes stay", u"[s]\r\nk=\"a'\r\n", u"s", u"k", u"\"a'"},
        {"a lone quote stays", u"[s]\r\nk=\"\r\n", u"s", u"k", u"\""},
        {"a pair of quotes is empty", u"[s]\r\nk=\"\"\r\n", u"s", u"k", u""},
        {"a value is cut to 259 units", u"[s]\r\nk=" + std::u16string(300, u'x') + u"\r\n", u"s",
         u"k", std::u16string(259, u'x')},
        {"a quoted value is cut after its quotes are stripped",
         u"[s]\r\nk=\"" + std::u16string(300, u'x') + u"\"\r\n", u"s", u"k",
         std::u16string(259, u'x')},
        {"a missing key yields nothing", u"[s]\r\nk=v\r\n", u"s", u"other", u""},
        {"a missing section yields nothing", u"[s]\r\nk=v\r\n", u"t", u"k", u""},
        {"a key without '=' yields nothing", u"[s]\r\nk\r\n", u"s", u"k", u""},
        {"a key is found in its own section only", u"[s]\r\na=1\r\n[t]\r\nk=v\r\n", u"s", u"k",
         u""},
        {"the first of two equal keys counts", u"[s]\r\nk=1\r\nK=2\r\n", u"s", u"k", u"1"},
        {"the first of two equal sections counts", u"[s]\r\nk=1\r\n[S]\r\nk=2\r\nj=3\r\n", u"s",
         u"j", u""},
        {"white space in the requested key is dropped", u"[s]\r\nk=v\r\n", u"s", u" k ", u"v"},
        {"white space inside a header is dropped", u"  [ s ]  \r\nk=v\r\n", u"s", u"k", u"v"},
        {"text after the header's bracket is ignored", u"[s] x\r\nk=v\r\n", u"s", u"k", u"v"},
        {"the name runs to the last bracket", u"[s]]\r\nk=v\r\n", u"s]", u"k", u"v"},
        {"a line with '[' and no ']' opens no section", u"[s]\r\n[t\r\nk=v\r\n", u"s", u"k", u"v"},
        {"lines before the first header have the empty name", u"k=v\r\n[s]\r\n", u"", u"k", u"v"},
        {"a comment line is found by its own key", u"[s]\r\n;c=v\r\n", u"s", u";c", u"v"},
        {"a comment is no key without its ';'", u"[s]\r\n;c=v\r\n", u"s", u"c", u""},
        {"line feeds end lines", u"[s]\nj=1\nk=v\n", u"s", u"k", u"v"},
        {"a lone carriage return ends a line", u"[s]\rk=v\rj=1", u"s", u"k", u"v"},
        {"the last line needs no line end", u"[s]\r\nk=v", u"s", u"k", u"v"},
        {"non-ASCII keys and values", u"[s]\r\n\u00E9=\u00D1and\u00FA\\\U0001F600\r\n", u"s",
         u"\u00E9", u"\u00D1and\u00FA\\\U0001F600"},
    };
    return cases;
}

const std::vector<ProfileEntriesCase>& ProfileEntriesCases() {
    static const std::vector<ProfileEntriesCase> cases = {
        {"header only", u"[s]\r\n", false},
        {"blank lines only", u"[s]\r\n\r\n   \r\n\t\x1A\r\n", false},
        {"comments only", u"[s]\r\n;a=1\r\n  ;b\r\n", false},
        {"a '[' line without ']' is a bare key", u"[s]\r\n[t\r\n", true},
        {"entries of another section", u"[s]\r\n[t]\r\nk=v\r\n", false},
        {"one entry", u"[s]\r\nk=v\r\n", true},
        {"a key without '='", u"[s]\r\nk\r\n", true},
        {"an empty value", u"[s]\r\nk=\r\n", true},
        {"an ideographic space is not white space", u"[s]\r\n\u3000\r\n", true},
        {"an entry behind blank lines", u"[s]\r\n\r\n    \r\nk=v", true},
    };
    return cases;
}

const std::vector<std::u16string>& OddProfileValues() {
    static const std::vector<std::u16string> values = {
        u" leading.txt",
        u"trailing.txt ",
        u"  both  ",
        u"\ttab.txt",
        u"'single'",
        u"\"double\"",
        u"'",
        u"\"",
        u"\"\"",
        u"'mixed\"",
        u"a\"",
        u"\"a",
        u"a=b=c",
        u"=",
        u";not a comment",
        u"[not a section]",
        u"x]",
        u"docs\\R\u00E9sum\u00E9.txt",
        u"\u00D1and\u00FA\\notes.txt",
        u"\U0001F600 smile",
        u"unpaired \xD800 high",
        u"unpaired \xDC00 low",
        u"\xDBFF",
        u"\u3000ideographic\u3000",
        u"\u00A0no-break",
        u"end\x1A",
        u"",
        u"a",
        std::u16string(259, u'x'),
    };
    return values;
}

} // namespace fwtest
