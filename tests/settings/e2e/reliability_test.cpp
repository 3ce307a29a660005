// veldox-settings on targets it cannot use, on many targets at once, on a
// full disk, and with a failing commit: each failure named with its cause,
// nothing changed where it failed, the other targets done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "clone/dos_file.h"
#include "settings/settings.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_io.h"
#include "tests/support/files.h"
#include "tests/support/hostile_targets.h"
#include "tests/support/run_installer.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

const std::string kSettings = VELDOX_BINARY_DIR "/veldox-settings";

TEST(SettingsHostileTargets, EachNamedWithItsCauseNothingChangedNoHang) {
  // The cause for set, and for set --dry-run, which opens each target as set
  // does; show opens read-only, so a file it may read but not write, or a
  // running program, is shown.
  std::map<std::string, std::string> causes = HostileOpenCauses();
  causes.insert({
      {"running executable", "a running program (text file busy)"},
      {"empty file", "no settings block found"},
      {"shorter than the tag", "no settings block found"},
      {"no tag", "no settings block found"},
      {"tag only at position 0", "no settings block found"},
      {"block cut short by the end of the file", "block cut short by the end of the file"},
  });
  const std::vector<std::string> readable = {"no write permission", "running executable"};
  for (const HostileTarget& c : HostileTargets()) {
    ASSERT_TRUE(causes.count(c.Name)) << c.Name;
    for (const std::string command : {"set", "set --dry-run", "show", "diff"}) {
      SCOPED_TRACE(std::string(c.Name) + ", " + command);
      const HostileRun r = RunOnHostileTarget(
          c, kSettings,
          [&](const std::string& target) {
            if (command == "set") return std::vector<std::string>{"set", "list=x", "--", target};
            if (command == "show") return std::vector<std::string>{"show", target};
            if (command == "diff") return std::vector<std::string>{"diff", "list=x", "--", target};
            return std::vector<std::string>{"set", "--dry-run", "list=x", "--", target};
          },
          std::chrono::seconds(5));
      const ChildRun& run = r.Run;
      const std::string& target = r.Target;
      ASSERT_TRUE(run.Result.Exited) << Describe(run.Result);
      ASSERT_NE(run.Result.Status, kChildCouldNotDrop) << Describe(run.Result);
      EXPECT_TRUE(r.Unchanged) << "the target or its folder changed";
      const bool shows = (command == "show" || command == "diff") &&
                         std::find(readable.begin(), readable.end(), c.Name) != readable.end();
      if (shows) {
        EXPECT_EQ(run.Result.Status, command == "diff" ? 1 : 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        continue;
      }
      EXPECT_EQ(run.Result.Status, command == "diff" ? 3 : 1);
      EXPECT_EQ(run.Err, "veldox-settings: " + target + ": " + causes.at(c.Name) + "\n");
      EXPECT_EQ(run.Out, "");
    }
  }
}

TEST(SettingsManyTargets, AThousandInOneCallOneBadAmongThem) {
  TempDir dir;
  MakeSampleTarget(dir.File("model"), {"--size", "16K"});
  const auto model = ReadBytes(dir.File("model"));
  std::vector<std::string> targets;
  for (int i = 0; i < 1000; ++i) {
    targets.push_back(dir.File('t' + std::to_string(i) + ".exe"));
    if (i == 637) continue;  // the bad one: missing
    WriteBytes(targets.back(), model);
  }
  std::vector<std::string> args = {"set", "list=ls -1", "temp=/var/tmp", "--"};
  args.insert(args.end(), targets.begin(), targets.end());
  const ProgramRun run = RunSettingsProgram(args);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "veldox-settings: " + targets[637] + ": no such file\n");
  std::string expected;
  for (int i = 0; i < 1000; ++i)
    if (i != 637) expected += targets[static_cast<std::size_t>(i)] + ": changed 2 settings\n";
  EXPECT_EQ(run.Out, expected);
  const ProgramRun check =
      RunSettingsProgram({"diff", "list=ls -1", "temp=/var/tmp", "--", targets[999]});
  EXPECT_EQ(check.Status, 0) << check.Out;
}

// The file system is really full: a 64 KiB tmpfs in a private mount
// namespace, as the installer's full-disk test makes it. The block lies with
// its tag, or its first 100 bytes, at the end of an allocated page and the
// rest in a hole: the space is reserved before the first byte changes, so
// nothing of the block changes either, and the date stays.
TEST(SettingsFullDisk, AWriteThatFindsNoSpaceFailsWithItsCauseAndChangesNothing) {
  {
    TempDir probe;
    if (!PrivateTmpfsMountable(probe.Path())) {
      std::cout << "[   NOTE   ] not run: a private tmpfs mount is refused here; "
                   "SettingsStoreFailure injects the failing write instead\n";
      GTEST_SKIP() << "private tmpfs mount refused";
    }
  }
  for (const int allocated : {6, 100}) {
    SCOPED_TRACE(std::to_string(allocated) + " bytes of the block on an allocated page");
    TempDir dir, outside;
    const std::string target = ShellQuote(dir.File("veldox.exe"));
    const std::string before = ShellQuote(outside.File("before.exe"));
    const int tagAt = 3 * 4096 - allocated;
    std::string script;
    for (const std::string& line : std::vector<std::string>{
             "mount --make-rprivate / && mount -t tmpfs -o size=64k tmpfs " +
                 ShellQuote(dir.Path()) + " || exit 70",
             ShellQuote(VELDOX_BINARY_DIR "/make-target") + " " + target + " --offset " +
                 std::to_string(tagAt) + " --size 32768 || exit 71",
             "fallocate -p -o 12288 -l 4096 " + target + " || exit 72",
             "touch -d '2001-02-03 04:05:06' " + target + " || exit 74",
             "cp -p " + target + " " + before + " || exit 73",
             "dd if=/dev/zero of=" + ShellQuote(dir.Path()) + "/fill bs=4096 2>/dev/null",
             ShellArgs(InstallerCommand(
                 {"set", "list=a longer list command",
                  "temp=C:\\A\\LONGER\\TEMPORARY\\PATH\\THAN\\IT", "--", dir.File("veldox.exe")},
                 kSettings)) +
                 " 2>&1",
             "echo STATUS=$?",
             "cmp -s " + before + " " + target + " && echo BYTES=SAME",
             "[ " + target + " -nt " + before + " ] || [ " + target + " -ot " + before +
                 " ] || echo DATE=SAME",
         })
      script += line + "\n";
    WriteBytes(outside.File("run.sh"), std::vector<std::uint8_t>(script.begin(), script.end()));
    const std::string out = RunCapture("unshare -m sh " + ShellQuote(outside.File("run.sh")));
    EXPECT_NE(out.find("veldox-settings: " + dir.File("veldox.exe") +
                       ": write failed: no space left on device\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("STATUS=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("BYTES=SAME\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DATE=SAME\n"), std::string::npos) << out;
  }
}

// In this process, with the file layer's seams: a write that fails and a
// commit that fails are errors with their cause, never success.

ProgramRun RunHere(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  auto* savedOut = std::cout.rdbuf(out.rdbuf());
  auto* savedErr = std::cerr.rdbuf(err.rdbuf());
  const int status = RunSettings(args);
  std::cout.rdbuf(savedOut);
  std::cerr.rdbuf(savedErr);
  return {status, out.str(), err.str()};
}

TEST(SettingsStoreFailure, AFailedWriteOrCommitIsReportedWithItsCause) {
  struct Case {
    const char* Name;
    DosWriteFunction Write;
    DosSyncFunction Sync;
    std::string Cause;
  };
  const Case cases[] = {
      {"no space", WriteFindsDiskFull, ::fsync, "write failed: no space left on device"},
      {"write error", WriteFailsWithIoError, ::fsync, "write failed: input/output error"},
      {"commit error", ::write, SyncFailsWithIoError, "write failed: input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SampleTarget bad, good;
    DosSystemWrite = c.Write;
    DosSystemSync = c.Sync;
    const ProgramRun run = RunHere({"set", "zip=pkunzip", "--", bad.path});
    DosSystemWrite = ::write;
    DosSystemSync = ::fsync;
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "veldox-settings: " + bad.path + ": " + c.Cause + "\n");
    EXPECT_EQ(run.Out, "");
    if (c.Sync == ::fsync) {
      EXPECT_EQ(bad.Bytes(), bad.before);
    }
    // The next run, with a sound disk, writes.
    const ProgramRun next = RunHere({"set", "zip=pkunzip", "--", good.path});
    EXPECT_EQ(next.Status, 0) << next.Err;
  }
}

}  // namespace
