#include "app/run_driver.h"
#include "fs/console.h"
#include "fs/platform.h"

int main(int argc, char** argv) {
    fw::PrepareStandardStreams();
    fw::KeepFreedMemoryForReuse();
    fw::CatchInterrupts();
    return fw::RunProgram(fw::GetCommandLineArguments(argc, argv));
}
