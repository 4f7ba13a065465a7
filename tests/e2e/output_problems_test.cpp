// A run whose standard output is closed, broken or full still does all its work and keeps
// its exit status. POSIX only: the program is started through the shell, which sets the
// output up; the Windows build gets no signal for a broken pipe and drops failed writes.
#include <gtest/gtest.h>

#include "fs/platform.h"
#include "fs/sys.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/entry_calls.h"

namespace fwtest {
namespace {

// $1 program, $2 root, $3 scratch folder for the pipe; prints the program's exit status.
// "broken": a pipe whose reader has opened it and is gone before the program starts, so its
// first write meets a closed pipe (a run under "| head -c 5" that outlives head).
const char16_t* const kScript =
    u"case $4 in\n"
    u"broken) mkfifo \"$3/pipe\" || exit 90\n"
    u"  : <\"$3/pipe\" & reader=$!\n"
    u"  exec 4>\"$3/pipe\"\n"
    u"  wait $reader\n"
    u"  \"$1\" \"$2\" >&4 ;;\n"
    u"full) \"$1\" \"$2\" >/dev/full ;;\n"
    u"closed) \"$1\" \"$2\" >&- ;;\n"
    u"esac\n"
    u"echo $?\n";

TEST(OutputProblems, NeverStopARunNorChangeItsStatus) {
    if (fw::kPathsHaveDrives) GTEST_SKIP() << "the shell set-up is POSIX only";
    for (const char16_t* how : {u"broken", u"full", u"closed"}) {
        SCOPED_TRACE(Printable(how));
        ScratchFolder scratch;
        ASSERT_TRUE(scratch.AddFile(u"tree/\u00e9t\u00e9/a.txt", "a"));
        ASSERT_TRUE(scratch.AddFile(u"tree/plain/b\u00e8.txt", "b"));
        ASSERT_TRUE(scratch.AddFile(u"tree/plain/c.txt", "c"));
        const auto before = scratch.ListTree();

        fw::ProcessResult shell;
        ASSERT_TRUE(fw::RunProcess(u"/bin/sh",
                                   {u"-c", kScript, u"sh", ProgramUnderTest(),
                                    scratch.PathOf(u"tree"), scratch.Path(), how},
                                   u"", shell));
        EXPECT_EQ(shell.output, "0\n");
        EXPECT_EQ(shell.exitCode, 0);
        EXPECT_TRUE(scratch.Exists(u"tree/~~~1"));
        EXPECT_TRUE(scratch.Exists(u"tree/~~~2"));
        EXPECT_FALSE(scratch.Exists(u"tree/plain/b\u00e8.txt"));

        // Everything was parked and written down: a restoring run brings the tree back.
        fwtest::DeleteEntryAt(scratch.PathOf(u"pipe"));
        EXPECT_EQ(RunFernwick({scratch.PathOf(u"tree")}).output, kCleanRunOutput);
        EXPECT_EQ(scratch.ListTree(), before);
    }
}

} // namespace
} // namespace fwtest
