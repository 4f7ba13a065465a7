#include "app/run_driver.h"
#include "fs/console.h"

int main(int argc, char** argv) {
    fw::PrepareStandardStreams();
    return fw::RunProgram(fw::GetCommandLineArguments(argc, argv));
}
