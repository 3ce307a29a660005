// The built installer on targets it cannot use: each ends with its message
// and status 1, leaves the target's bytes and date as they were, creates no
// file, and never hangs. Standard output is a pipe, so the messages come as
// plain lines; cases about permissions run as the unprivileged "nobody".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/hostile_targets.h"
#include "tests/support/run_installer.h"
#include "tests/support/running_program.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

const std::string kInit = "Clone error during initialization\n";
const std::string kLoad = "Clone error during loading\n";

ChildRun RunOn(const std::string& target, bool asNobody) {
  return RunProgramInChild(kInstallerPath, {target}, asNobody);
}

std::string MakeTarget(const std::string& path, const std::vector<std::string>& options = {}) {
  MakeSampleTarget(path, options);
  return path;
}

TEST(BadTargets, EachGivesItsMessageAndStatusAndChangesNothing) {
  for (const HostileTarget& c : HostileTargets()) {
    const std::string message =
        std::string(c.Name) == "block cut short by the end of the file" ? kLoad : kInit;
    const HostileRun r = RunOnHostileTarget(c, kInstallerPath, [](const std::string& target) {
      return std::vector<std::string>{target};
    });
    const ChildRun& run = r.Run;
    ASSERT_TRUE(run.Result.Exited) << c.Name << ": " << Describe(run.Result);
    ASSERT_NE(run.Result.Status, kChildCouldNotDrop) << c.Name << ": " << Describe(run.Result);
    ASSERT_NE(run.Result.Status, 127) << c.Name << ": the installer could not be started";
    EXPECT_EQ(run.Result.Status, 1) << c.Name << "\nstdout: " << run.Out << "\nstderr: " << run.Err;
    EXPECT_EQ(run.Out, message) << c.Name;
    EXPECT_TRUE(r.Unchanged) << c.Name << ": the target or its folder changed";
  }
}

// A sparse file over 4 GiB with its block near the end is a good target: it
// loads and reaches the form, which with no keyboard ends with status 3 and
// writes nothing.
TEST(BadTargets, SparseTargetOver4GiBLoadsAndIsLeftAlone) {
  TempDir dir;
  const std::int64_t size = (std::int64_t{5} << 30) + 4321;
  std::string target =
      MakeTarget(dir.File("huge.exe"), {"--size", std::to_string(size), "--offset",
                                        std::to_string(size - 2000), "--set", "zip=PKUNZIP -d"});
  AgeTarget(target);
  TargetSnapshot before = TakeSnapshot(target, dir.Path(), false);
  ChildRun run = RunOn(target, false);
  ASSERT_TRUE(run.Result.Exited) << Describe(run.Result);
  EXPECT_EQ(run.Result.Status, 3) << "stdout: " << run.Out << "\nstderr: " << run.Err;
  EXPECT_EQ(run.Out.find("Clone error"), std::string::npos) << run.Out;
  EXPECT_NE(run.Err.find("not a terminal"), std::string::npos) << run.Err;
  EXPECT_TRUE(TakeSnapshot(target, dir.Path(), false) == before)
      << "size, blocks, date or folder changed";

  // The bytes where data lies: the header and the block region at the end.
  std::ifstream in(target, std::ios::binary);
  in.seekg(size - 2000);
  std::vector<char> block(646);
  in.read(block.data(), 646);
  EXPECT_EQ(std::string(block.data(), 6), "KVRkvr");
  EXPECT_EQ(block[326], 10);
  EXPECT_EQ(std::string(block.data() + 327, 10), "PKUNZIP -d");
}

}  // namespace
