/*
 * Runs the program in this process, catching its messages until the run ends.
 */
#include "tests/support/captured_output.h"

#include "app/run_driver.h"

namespace fwtest {

int RunProgramCapturing(const std::vector<std::u16string>& arguments, std::u16string& messages) {
    CapturedOutput capture(messages);
    return fw::RunProgram(arguments);
}

} // namespace fwtest
