// Another program holding a file of the tree open for a moment, without sharing it, as virus
// scanners and indexers do: the run waits for it and goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/utf8.h"
#include "tests/support/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/scratch_folder.h"

namespace fwtest {
namespace {

constexpr unsigned kHoldMilliseconds = 700;

// Run by the test below in a child process, in the scratch folder: holds the file whose
// relative path hold.txt gives (UTF-8) without sharing it, for a moment.
TEST(SharingHolder, DISABLED_HoldsAFileWithoutSharingForAMoment) {
    std::ifstream file("hold.txt", std::ios::binary);
    const std::string relative((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    if (!fw::HoldFileWithoutSharing(fw::Utf8ToUtf16(relative), u"holding", kHoldMilliseconds))
        std::_Exit(3);
    std::_Exit(7);
}

class Sharing : public ScratchTest {};

TEST_F(Sharing, AFileHeldForAMomentStillParksAndRestores) {
    if (!fw::kPathsHaveDrives) GTEST_SKIP() << "POSIX opens share all: nothing to wait for";
    ASSERT_TRUE(scratch.AddFile(u"root/d/\u00e9.txt", "e"));
    const auto tree = scratch.ListTree();
    // Parking meets the held file, restoring its held placeholder.
    for (const char* held : {"root\\d\\\xc3\xa9.txt", "root\\~~~1"}) {
        SCOPED_TRACE(held);
        ASSERT_TRUE(scratch.AddFile(u"hold.txt", held));
        fw::StartedProcess holder;
        ASSERT_TRUE(fw::StartProcess(fw::GetProgramPath(),
                                     {u"--gtest_filter=SharingHolder.*",
                                      u"--gtest_also_run_disabled_tests"},
                                     scratch.Path(), holder));
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!scratch.Exists(u"holding") && std::chrono::steady_clock::now() < give_up) {}
        const bool holding = scratch.Exists(u"holding");
        fw::ProcessResult result = RunFernwick({scratch.PathOf(u"root")});
        fw::ProcessResult holderResult;
        ASSERT_TRUE(fw::WaitForProcess(holder, holderResult));
        ASSERT_TRUE(holding) << holderResult.output;
        ASSERT_EQ(holderResult.exitCode, 7) << holderResult.output;
        EXPECT_EQ(result.output, kCleanRunOutput);
        EXPECT_EQ(result.exitCode, 0);
        ASSERT_TRUE(RemoveTree(scratch.PathOf(u"holding")));
    }
    EXPECT_FALSE(scratch.Exists(u"root/~~~1"));
    EXPECT_EQ(scratch.ReadBytes(u"root/d/\u00e9.txt"), "e");
}

} // namespace
} // namespace fwtest
