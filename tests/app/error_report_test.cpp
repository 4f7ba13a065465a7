#include <gtest/gtest.h>

#include "app/decimal_text.h"
#include "app/error_report.h"
#include "app/output.h"
#include "app/run_state.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {
namespace {

class ErrorReport : public testing::Test {
protected:
    void SetUp() override {
        ResetRunStateForTest();
        CaptureOutputForTest(&output);
    }
    void TearDown() override { CaptureOutputForTest(nullptr); }
    std::u16string output;
};

std::u16string SystemText(int32_t code) {
    std::u16string text;
    return GetSystemMessage(code, text) ? text : u"Unknown error";
}

TEST_F(ErrorReport, LineHasLabelCodeAndTheSystemTextUnchanged) {
    std::u16string text;
    ASSERT_TRUE(GetSystemMessage(kErrorAccessDenied, text));
    EXPECT_FALSE(text.empty());
    std::u16string expected = u"Error Code: (" + DecimalText(kErrorAccessDenied) + u") " + text + u"\n";
    EXPECT_EQ(ComposeErrorLine(u"Error Code", kErrorAccessDenied), expected);
}

TEST_F(ErrorReport, CodeWithoutSystemTextStillGivesLabelAndNumber) {
    EXPECT_EQ(ComposeErrorLine(u"Error Code", 987654321), u"Error Code: (987654321) Unknown error\n");
    EXPECT_EQ(ComposeErrorLine(u"Error Code", -5).substr(0, 16), u"Error Code: (-5)");
}

TEST_F(ErrorReport, CodeZeroPrintsNothingAndKeepsTheStatus) {
    fw::Run().ExitStatus = 6;
    ReportError(0);
    PrintErrorLine(u"Last Error", 0);
    EXPECT_EQ(output, u"");
    EXPECT_EQ(fw::Run().ExitStatus, 6);
}

TEST_F(ErrorReport, OneLineWhenTheLastErrorIsTheReportedCode) {
    SetLastErrorCode(kErrorFileNotFound);
    ReportError(kErrorFileNotFound);
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorFileNotFound));
    EXPECT_EQ(fw::Run().ExitStatus, kErrorFileNotFound);
}

TEST_F(ErrorReport, SecondLineNamesTheChangedLastErrorButTheStatusKeepsTheCode) {
    SetLastErrorCode(kErrorAlreadyExists);
    ReportError(kErrorFileNotFound);
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorFileNotFound) +
                          ComposeErrorLine(u"Last Error", kErrorAlreadyExists));
    EXPECT_EQ(fw::Run().ExitStatus, kErrorFileNotFound);
}

TEST_F(ErrorReport, LastErrorZeroAddsNoLineAndTheLatestFailureWins) {
    SetLastErrorCode(0);
    ReportError(kErrorAccessDenied);
    EXPECT_EQ(output, ComposeErrorLine(u"Error Code", kErrorAccessDenied));
    SetLastErrorCode(kErrorFileNotFound);
    ReportError(kErrorFileNotFound);
    EXPECT_EQ(fw::Run().ExitStatus, kErrorFileNotFound);
    EXPECT_NE(SystemText(kErrorFileNotFound), u"Unknown error");
}

} // namespace
} // namespace fw
