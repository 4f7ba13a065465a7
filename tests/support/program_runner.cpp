/*
 * Starts the built program through RunProcess and hands back its result with the line ends evened
 * out, so tests compare one text on both platforms.
 */
#include "tests/support/program_runner.h"

#include <gtest/gtest.h>

#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/utf8.h"

namespace fwtest {

const char* const kCleanRunOutput = "\nFernwick started.\n\nFernwick finished successfully.\n";

std::string WithLineFeedsOnly(const std::string& text) {
    std::string converted;
    // A CR is dropped only when an LF comes right after it, so a lone CR stays: "a\r\r\nb" becomes
    // "a\r\nb".
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) converted += text[i];
    return converted;
}

std::u16string ProgramUnderTest() {
    return fw::GetProgramFolder() + fw::kPathSeparator +
           (fw::kPathsHaveDrives ? u"Fernwick.exe" : u"fernwick");
}

fw::ProcessResult RunFernwick(const std::vector<std::u16string>& arguments,
                              const std::u16string& workingFolder, const std::u16string& program) {
    fw::ProcessResult result;
    EXPECT_TRUE(fw::RunProcess(program, arguments, workingFolder, result))
        << "could not start " << fw::Utf16ToUtf8(program);
    // Copied before the conversion below, which overwrites output; where paths have no drives
    // nothing is converted and both stay equal.
    result.rawOutput = result.output;
    if (fw::kPathsHaveDrives) {
        result.output = WithLineFeedsOnly(result.rawOutput);
        result.errorOutput = WithLineFeedsOnly(result.errorOutput);
    }
    return result;
}

std::string OutputOf(const std::u16string& text) { return fw::Utf16ToUtf8(text); }

} // namespace fwtest
