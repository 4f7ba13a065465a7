#include "app/run_driver.h"
#include "fs/console.h"

int main(int argc, char** argv) {
    return fw::RunProgram(fw::GetCommandLineArguments(argc, argv));
}
