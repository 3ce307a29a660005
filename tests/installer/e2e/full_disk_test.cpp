// Accepting the form when the target's file system is full: the store
// cannot be completed, the installer says "Clone error during storing" and
// ends with status 1, and nothing outside the block changes.
//
// The full file system is real: a 64 KiB tmpfs in a private mount namespace
// (unshare -m, as root), holding a target whose block, after its tag, lies in
// a hole, and a filler file that takes every free page. Where the namespace
// or the mount is refused, the test says so and stops; the same failure
// through the file layer's write seam is covered in process by the driver
// tests (installer_tests, DriverRun) and by the clone tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/support/failing_io.h"
#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/tmux.h"

namespace {

const std::string kMakeTarget = VELDOX_BINARY_DIR "/make-target";

// The tag ends the third page; the rest of the block is the fourth page,
// punched out, so the block reads as all-empty strings and writing it needs
// a page the file system no longer has.
constexpr int kTagAt = 3 * 4096 - 6;

TEST(FullDisk, AcceptedStoreFailsWithItsMessageAndStatus) {
  TempDir dir;
  if (!PrivateTmpfsMountable(dir.Path())) {
    std::cout << "[   NOTE   ] not run: a private tmpfs mount is refused here; the driver tests "
                 "(DriverRun) inject the failing write instead\n";
    GTEST_SKIP() << "private tmpfs mount refused";
  }
  std::cout << "[   NOTE   ] ran: the installer on a full tmpfs in a private mount namespace\n";

  TempDir outside;  // the script, its log and the copy taken before the run
  const std::string mnt = ShellQuote(dir.Path());
  const std::string target = ShellQuote(dir.File("veldox.exe"));
  const std::string before = ShellQuote(outside.File("before.exe"));
  const std::string log = outside.File("log.txt");
  const std::string tagAt = std::to_string(kTagAt), blockEnd = std::to_string(kTagAt + 646);
  std::string script;
  for (const std::string& line : std::vector<std::string>{
           "exec 2>" + ShellQuote(log),
           "mount --make-rprivate / && mount -t tmpfs -o size=64k tmpfs " + mnt + " || exit 70",
           ShellQuote(kMakeTarget) + " " + target + " --offset " + tagAt +
               " --size 32768 || exit 71",
           "fallocate -p -o 12288 -l 4096 " + target + " || exit 72",
           "cp " + target + " " + before + " || exit 73",
           "dd if=/dev/zero of=" + mnt + "/fill bs=4096",
           InstallerCommandLine({dir.File("veldox.exe")}),
           "echo STATUS=$?",
           // 1-based offsets of changed bytes outside the block
           "echo OUTSIDE=$(cmp -l " + before + " " + target + " | awk '$1 <= " + tagAt +
               " || $1 > " + blockEnd + "' | wc -l)",
           "echo TAG=$(dd if=" + target + " bs=1 skip=" + tagAt + " count=6)",
           "sleep 30",
       })
    script += line + "\n";
  const std::string scriptFile = outside.File("run.sh");
  WriteBytes(scriptFile, std::vector<std::uint8_t>(script.begin(), script.end()));

  TmuxOptions o;
  o.WorkDir = outside.Path();
  TmuxSession t({"unshare", "-m", "sh", scriptFile}, o);
  auto screen = [&] {
    std::string text;
    for (auto& l : t.Lines()) text += l + "\n";
    auto bytes = ReadBytes(log);
    return text + "--- log:\n" + std::string(bytes.begin(), bytes.end());
  };
  ASSERT_TRUE(
      t.WaitForText("VELDOX INSTALLATION PROGRAM", InstallerTimeout(std::chrono::seconds(10))))
      << screen();
  t.WaitStable();
  t.SendKeys({"C-j"});
  ASSERT_TRUE(t.WaitForText("TAG=", InstallerTimeout(std::chrono::seconds(10)))) << screen();
  const std::string after = screen();
  EXPECT_NE(after.find("Clone error during storing"), std::string::npos) << after;
  EXPECT_NE(after.find("STATUS=1"), std::string::npos) << after;
  EXPECT_NE(after.find("OUTSIDE=0"), std::string::npos) << after;
  EXPECT_NE(after.find("TAG=KVRkvr"), std::string::npos) << after;
}

}  // namespace
