/*
 * Checks the text that a failed step prints and the exit status it leaves. The tests set the last
 * system error code, call ReportError or ReportLastError, and then compare the captured output and
 * the status held in fw::Run(). That run state is shared by the whole program, so the fixture
 * replaces it before each test. Expected lines are mostly built with ComposeErrorLine, which has
 * checks of its own, so the system's wording may differ between platforms. Paths, escapes and the
 * limit on repeated codes are checked on top of that.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/decimal_text.h"
#include "core/error_report.h"
#include "core/exit_status.h"
#include "core/output.h"
#include "core/run_state.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/captured_output.h"

namespace fw {
namespace {

class ErrorReport : public testing::Test {
protected:
    // Assigning a default RunState drops the root folders and exit status that an earlier test
    // wrote.
    void SetUp() override { fw::Run() = fw::RunState(); }
    std::u16string output;
    // Holds a reference to output, so output must stay declared above it: members are built in
    // order and destroyed in reverse.
    fwtest::CapturedOutput capture{output};
};

// Returns the text untrimmed, line end included if the system gives one. A caller that puts it
// inside a line must strip that end first.
std::u16string SystemText(int32_t code) {
    std::u16string text;
    return GetSystemMessage(code, text) ? text : u"Unknown error";
}

// The system's text goes in as it is, less the line end it may carry (Windows' texts end with
// CR LF), so exactly one line end closes the line and no blank line follows.
TEST_F(ErrorReport, LineHasLabelCodeAndTheSystemTextWithOneLineEnd) {
    std::u16string text;
    ASSERT_TRUE(GetSystemMessage(kErrorAccessDenied, text));
    // The empty() test comes first because back() on an empty string is undefined.
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
        text.pop_back();
    // Stops here if nothing but line ends and spaces was left, since the expected line below would
    // then prove little.
    ASSERT_FALSE(text.empty());
    std::u16string expected = u"Error Code: (" + DecimalText(kErrorAccessDenied) + u") " + text +
                              u"\n";
    EXPECT_EQ(ComposeErrorLine(u"Error Code", kErrorAccessDenied), expected);
    for (int32_t code : {kErrorAccessDenied, kErrorFileNotFound, kErrorInvalidName}) {
        const std::u16string line = ComposeErrorLine(u"Error Code", code);
        // The first line end must also be the last character, which rules out both a second line
        // end and text after it.
        EXPECT_EQ(line.find(u'\n'), line.size() - 1) << code;
        // A carriage return here would mean that only half of a CR LF was taken off.
        EXPECT_NE(line[line.size() - 2], u'\r') << code;
    }
}

TEST_F(ErrorReport, CodeWithoutSystemTextStillGivesLabelAndNumber) {
    EXPECT_EQ(ComposeErrorLine(u"Error Code", 987654321),
              u"Error Code: (987654321) Unknown error\n");
    // Only the first 16 characters are compared, which is exactly the label and "(-5)". What
    // follows depends on the system's text for that number.
    EXPECT_EQ(ComposeErrorLine(u"Error Code", -5).substr(0, 16), u"Error Code: (-5)");
}

TEST_F(ErrorReport, CodeZeroPrintsNothingAndKeepsTheStatus) {
    // Starts from a status other than 0, so a report that wrongly reset it would show.
    fw::Run().ExitStatus = 6;
    ReportError(0);
    PrintErrorLine(u"Last Error", 0);
    EXPECT_EQ(output, u"");
    EXPECT_EQ(fw::Run().ExitStatus, 6);
}

TEST_F(ErrorReport, OneLineWhenTheLastErrorIsTheReportedCode) {
    // The last error equals the code passed in, so a "Last Error" line would only repeat the first
    // and is left out.
    SetLastErrorCode(kErrorFileNotFound);
    ReportError(kErrorFileNotFound);
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorFileNotFound));
    // The expected status goes through ExitStatusOfCode because the not-found code is also a
    // status with its own meaning and is mapped to the colliding-code status.
    EXPECT_EQ(fw::Run().ExitStatus, ExitStatusOfCode(kErrorFileNotFound));
}

TEST_F(ErrorReport, SecondLineNamesTheChangedLastErrorButTheStatusKeepsTheCode) {
    // The two codes differ on purpose: the argument gives the first line and the status, the last
    // error only adds the second line.
    SetLastErrorCode(kErrorAlreadyExists);
    ReportError(kErrorFileNotFound);
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorFileNotFound) +
                          ComposeErrorLine(u"Last Error", kErrorAlreadyExists));
    EXPECT_EQ(fw::Run().ExitStatus, ExitStatusOfCode(kErrorFileNotFound));
}

TEST_F(ErrorReport, LastErrorZeroAddsNoLineAndTheLatestFailureWins) {
    SetLastErrorCode(0);
    ReportError(kErrorAccessDenied);
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorAccessDenied));
    SetLastErrorCode(kErrorFileNotFound);
    ReportError(kErrorFileNotFound);
    // The status was set by the access-denied report before, so this shows that a later failure
    // overwrites an earlier one.
    EXPECT_EQ(fw::Run().ExitStatus, ExitStatusOfCode(kErrorFileNotFound));
    // Makes sure the system does have a text for this code, so the comparisons that use it do not
    // run on the fallback words alone.
    EXPECT_NE(SystemText(kErrorFileNotFound), u"Unknown error");
}

// Joins parts with the platform's separator, so one table serves both builds.
std::u16string Joined(std::initializer_list<std::u16string> parts) {
    std::u16string path;
    for (const std::u16string& part : parts) {
        // A separator is added only after text that does not already end in one, so a part with a
        // trailing separator does not produce two in a row.
        if (!path.empty() && path.back() != kPathSeparator) path += kPathSeparator;
        path += part;
    }
    return path;
}

TEST_F(ErrorReport, StepLineFollowsTheErrorLinesAndNamesTheFileBelowTheRoot) {
    // Both forms of the root are set because the two paths below differ: walked starts with the
    // full form, placeholder with the form as given. Each must lose its own prefix in the printed
    // step.
    fw::Run().RootFolder = Joined({u"pkg"});
    fw::Run().RootFolderFullForm = Joined({u"", u"work", u"pkg"});
    const std::u16string walked = Joined(
        {fw::Run().RootFolderFullForm, u"docs", u"R\u00e9sum\u00e9.txt"});
    const std::u16string placeholder = Joined({fw::Run().RootFolder, u"~~~12"});

    SetLastErrorCode(kErrorAccessDenied);
    // DescribeStep runs after the last error is set and before ReportError starts, so it must
    // leave the last error as it is. Otherwise a second error line would appear here.
    ReportError(kErrorAccessDenied, DescribeStep(u"moving", walked, placeholder));
    const std::u16string relative = Joined({u"docs", u"R\u00e9sum\u00e9.txt"});
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorAccessDenied) + u"  moving '" +
                          relative + u"' to '~~~12'\n");
    EXPECT_EQ(fw::Run().ExitStatus, kErrorAccessDenied);

    // With a second error line, the step still comes last.
    output.clear();
    SetLastErrorCode(kErrorAlreadyExists);
    // A last error is set, so ReportLastError reports that one and the fallback code
    // kErrorInvalidName appears nowhere in the output.
    ReportLastError(kErrorInvalidName, DescribeStep(u"restoring", placeholder, walked));
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorAlreadyExists) +
                          u"  restoring '~~~12' to '" + relative + u"'\n");

    output.clear();
    SetLastErrorCode(kErrorFileNotFound);
    // Here the last error differs from the reported code, so two error lines come before the step.
    ReportError(kErrorAccessDenied, DescribeStep(u"creating folder", walked));
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorAccessDenied) +
                          ComposeErrorLine(u"Last Error", kErrorFileNotFound) +
                          u"  creating folder '" + relative + u"'\n");
    EXPECT_EQ(fw::Run().ExitStatus, kErrorAccessDenied);
}

TEST_F(ErrorReport, StepOfAFailureWithoutCodeIsNotPrinted) {
    // Code 0 means no failure to report: the step text is dropped along with the error line, and
    // this earlier status survives.
    fw::Run().ExitStatus = 4;
    ReportError(0, u"moving a to b");
    EXPECT_EQ(output, u"");
    EXPECT_EQ(fw::Run().ExitStatus, 4);
    // A failed step that left no last error is reported with the fallback, step and all.
    SetLastErrorCode(0);
    ReportLastError(kErrorInvalidName, u"parking x");
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorInvalidName) + u"  parking x\n");
    EXPECT_EQ(fw::Run().ExitStatus, kErrorInvalidName);
}

TEST_F(ErrorReport, PathsAreShownRelativeToTheRootOnlyWhenTheyLieBelowIt) {
    const std::u16string given = Joined({u"..", u"pkg"});
    const std::u16string full = Joined({u"", u"work", u"pkg"});
    // rootGiven and rootFull go into the run state, path is the input and shown the expected
    // result. A root counts as a prefix only when a separator and more text follow it. So "pkg2"
    // beside "pkg" stays whole, as does the root itself, where nothing would be left to show.
    struct Case {
        const char* what;
        std::u16string rootGiven, rootFull, path, shown;
    } cases[] = {
        {"below the full form", given, full, Joined({full, u"a", u"b.txt"}),
         Joined({u"a", u"b.txt"})},
        {"below the given form", given, full, Joined({given, u"~~~3"}), u"~~~3"},
        {"the backup tree beside the root", given, full, full + u"_old" + kPathSeparator + u"a.txt",
         full + u"_old" + kPathSeparator + u"a.txt"},
        {"a sibling sharing the root's name as prefix", given, full, full + u"2", full + u"2"},
        {"the root itself", given, full, full, full},
        {"the root with its separator only", given, full, full + kPathSeparator,
         full + kPathSeparator},
        {"elsewhere", given, full, Joined({u"", u"other", u"x"}), Joined({u"", u"other", u"x"})},
        {"below a root that is the top of the tree", u"", std::u16string(1, kPathSeparator),
         Joined({u"", u"a.txt"}), u"a.txt"},
        {"before any root is known", u"", u"", Joined({u"", u"a.txt"}), Joined({u"", u"a.txt"})},
    };
    for (const Case& c : cases) {
        // Both roots are set on each pass because the run state outlives a single case.
        fw::Run().RootFolder = c.rootGiven;
        fw::Run().RootFolderFullForm = c.rootFull;
        EXPECT_EQ(PathForReport(c.path), c.shown) << c.what;
    }
}

TEST_F(ErrorReport, ReasonInWordsFollowsTheStepOnItsLine) {
    SetLastErrorCode(kErrorInvalidName);
    ReportError(kErrorInvalidName, u"parking a\\b.txt", u"the name list cannot hold a backslash");
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorInvalidName) +
                          u"  parking a\\b.txt: the name list cannot hold a backslash\n");
    EXPECT_EQ(fw::Run().ExitStatus, kErrorInvalidName);

    output.clear();
    // Clears the status the first report left, so the check below shows that code 0 with a step
    // and a reason sets none.
    fw::Run().ExitStatus = 0;
    ReportError(0, u"parking x", u"why");
    EXPECT_EQ(output, u"");
    EXPECT_EQ(fw::Run().ExitStatus, 0);

    // Without a last error the fallback is reported, reason and all.
    SetLastErrorCode(0);
    ReportLastError(kErrorSharingViolation, u"locking the folder", u"another run holds it");
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorSharingViolation) +
                          u"  locking the folder: another run holds it\n");
    EXPECT_EQ(fw::Run().ExitStatus, ExitStatusOfCode(kErrorSharingViolation));
}

// A name can neither start a line of its own nor reach the terminal as a control character.
TEST_F(ErrorReport, ControlCharactersOfAStepAreShownAsEscapes) {
    SetLastErrorCode(kErrorAccessDenied);
    // The step and the reason are both escaped, while the ": " between them and the closing line
    // end are the report's own. The line feed inside the name thus prints as a backslash and an n,
    // and the output stays at two lines.
    ReportError(kErrorAccessDenied, u"moving a\nFernwick finished successfully.\r\x01\x7f.txt",
                u"odd\tname");
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorAccessDenied) +
                          u"  moving a\\nFernwick finished successfully.\\r\\x01\\x7f.txt: "
                          u"odd\\tname\n");
}

// Searches again one character after each hit, so overlapping matches count too. The parts looked
// for here cannot overlap themselves.
size_t Count(const std::u16string& text, const std::u16string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A damaged list can make a run fail on millions of entries: a hundred lines of one code are
// shown, the rest counted in one line, and every failure still sets the status.
TEST_F(ErrorReport, PastAHundredFailuresOfOneCodeTheRestAreCountedInOneLine) {
    // 250 reports here and one more further down make 251 of this code. A hundred are shown, which
    // leaves 151 for the closing line.
    for (int i = 0; i < 250; ++i) {
        SetLastErrorCode(kErrorFileNotFound);
        ReportError(kErrorFileNotFound, u"looking for ~~~" + DecimalText(i));
    }
    // The limit is kept per code: these three still appear in full, although the not-found code is
    // already past its hundred.
    for (int i = 0; i < 3; ++i) {
        SetLastErrorCode(kErrorAccessDenied);
        ReportError(kErrorAccessDenied, u"moving", u"a reason");
    }
    SetLastErrorCode(kErrorFileNotFound);
    // Prints nothing, being over the limit, but must still replace the access-denied status set
    // just before.
    ReportError(kErrorFileNotFound);
    EXPECT_EQ(fw::Run().ExitStatus, ExitStatusOfCode(kErrorFileNotFound));
    const std::u16string notFound = u"Error Code: (" + DecimalText(kErrorFileNotFound) + u")";
    EXPECT_EQ(Count(output, notFound), 100u);
    EXPECT_EQ(Count(output, u"  looking for ~~~"), 100u);
    // Numbering starts at 0, so the hundredth line shown is ~~~99 and ~~~100 is the first one left
    // out.
    EXPECT_NE(output.find(u"  looking for ~~~99\n"), std::u16string::npos);
    EXPECT_EQ(output.find(u"  looking for ~~~100\n"), std::u16string::npos);
    EXPECT_EQ(Count(output, u"  moving: a reason\n"), 3u);

    output.clear();
    // Access denied stayed at three reports, below the limit, so only the not-found code gets a
    // line.
    ReportErrorsLeftOut();
    std::u16string text = SystemText(kErrorFileNotFound);
    // The text stands between parentheses in the middle of the line, so a line end it carries has
    // to go first.
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
        text.pop_back();
    EXPECT_EQ(output, u"Fernwick: 151 more errors with code " + DecimalText(kErrorFileNotFound) +
                          u" (" + text + u") were not shown.\n");
}

} // namespace
} // namespace fw
