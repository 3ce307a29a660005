// Writers at the same time, and signals while writing: the target's lock is
// honoured by veldox-settings and veldox-install alike, the loser says why,
// and the block is always the old one or the new one, whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "clone/dos_file.h"
#include "record/settings_block.h"
#include "settings/settings.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

const std::string kSettings = VELDOX_BINARY_DIR "/veldox-settings";
constexpr std::size_t kBlockAt = 8192;
const std::string kLocked = "being edited by another program (its lock is held); nothing written";

SettingsBlock BlockOf(const std::vector<std::uint8_t>& bytes) {
  SettingsBlock block;
  std::memcpy(&block, bytes.data() + kBlockAt, sizeof block);
  return block;
}

TEST(SettingsLock, AHeldLockFailsTheWriterAtOnceNotTheReader) {
  SampleTarget t;
  const int fd = open(t.path.c_str(), O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // as flock(1) would take it

  ProgramRun run = RunSettingsProgram({"set", "list=x", "--", t.path});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "veldox-settings: " + t.path + ": " + kLocked + "\n");
  run = RunSettingsProgram({"show", t.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // A dry run takes the lock as the real run would, and fails as it would.
  run = RunSettingsProgram({"set", "--dry-run", "list=x", "--", t.path});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "veldox-settings: " + t.path + ": " + kLocked + "\n");
  // The installer gives its initialization error and status 1 before any form.
  run = RunProgram("veldox-install", {t.path});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "Clone error during initialization\n");
  EXPECT_EQ(t.Bytes(), t.before);

  close(fd);
  run = RunSettingsProgram({"set", "list=x", "--", t.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
}

TEST(SettingsLock, TheInstallersOpenFormHoldsTheTargetUntilItEnds) {
  SampleTarget t;
  TmuxSession form(InstallerCommand({t.path}));
  ASSERT_TRUE(form.WaitForText("Temporary path to extract files:",
                               InstallerTimeout(std::chrono::seconds(10))));
  ProgramRun run = RunSettingsProgram({"set", "zip=unzip", "--", t.path});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "veldox-settings: " + t.path + ": " + kLocked + "\n");
  EXPECT_EQ(BlockOf(t.Bytes()).ZipCommand.View(), "C:\\UTIL\\PKUNZIP.EXE");

  form.SendKeys({"Escape"});
  ASSERT_TRUE(form.WaitExit(InstallerTimeout(std::chrono::seconds(10))));
  run = RunSettingsProgram({"set", "zip=unzip", "--", t.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(BlockOf(t.Bytes()).ZipCommand.View(), "unzip");
}

// While the installer's form is open, another program that takes no lock
// puts a different file under the target's name, or changes the settings in
// the open file itself: saving the form then stores nothing and says so, and
// the other program's work stays.
TEST(SettingsLock, AFormSavedOverAFileChangedMeanwhileStoresNothing) {
  struct Case {
    const char* Name;
    std::string (*Change)(const std::string& path, const std::string& other);
  };
  const Case cases[] = {
      {"a copy moved over its name",
       [](const std::string& path, const std::string&) {
         return "cp '" + path + "' '" + path + ".new' && mv '" + path + ".new' '" + path + "'";
       }},
      {"another target copied into it",
       [](const std::string& path, const std::string& other) {
         return "cp '" + other + "' '" + path + "'";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SampleTarget t;
    const std::string other = t.dir.File("other.exe");
    MakeSampleTarget(other, {"--set", "zip=OTHER.EXE"});
    TmuxSession form(InstallerCommand({t.path}));
    ASSERT_TRUE(form.WaitForText("Temporary path to extract files:",
                                 InstallerTimeout(std::chrono::seconds(10))));
    ASSERT_EQ(std::system(c.Change(t.path, other).c_str()), 0);
    const std::vector<std::uint8_t> meanwhile = t.Bytes();
    form.SendKeys({"x", "C-j"});
    ASSERT_TRUE(form.WaitExit(InstallerTimeout(std::chrono::seconds(10))));
    EXPECT_EQ(form.ExitStatus(), 1);
    std::string screen;
    for (const std::string& line : form.Lines()) screen += line + "\n";
    EXPECT_NE(screen.find("Clone error during storing"), std::string::npos) << screen;
    EXPECT_EQ(t.Bytes(), meanwhile) << "the file under the name is as the other program left it";
  }
}

// Eight writers, each giving its own member a rising number many times over,
// on one target at once. With the lock no update is lost: each member ends
// with the last value its writer was told was written, and every refusal
// says why.
TEST(SettingsLock, WritersAtOnceLoseNoUpdateAndTheLosersSayWhy) {
  SampleTarget t;
  TempDir dir;
  constexpr int kWriters = 8, kRounds = 25;
  std::string script;
  for (int w = 0; w < kWriters; ++w) {
    const std::string name(SettingsMembers[w].ShortName);
    const std::string err = ShellQuote(dir.File("err" + std::to_string(w)));
    script += "(last=none; for k in $(seq 1 " + std::to_string(kRounds) + "); do if" +
              ShellArgs(InstallerCommand({}, kSettings)) + " set " + name + "=w" +
              std::to_string(w) + "-$k --" + ShellArgs({t.path}) + " >/dev/null 2>>" + err +
              "; then last=$k; fi; done; echo $last >" +
              ShellQuote(dir.File("last" + std::to_string(w))) + ") &\n";
  }
  script += "wait\n";
  WriteBytes(dir.File("run.sh"), std::vector<std::uint8_t>(script.begin(), script.end()));
  RunCapture("sh " + ShellQuote(dir.File("run.sh")));

  const SettingsBlock block = BlockOf(t.Bytes());
  EXPECT_EQ(std::string(block.SignatureTag, 6), "KVRkvr");
  int refused = 0;
  for (int w = 0; w < kWriters; ++w) {
    auto lastBytes = ReadBytes(dir.File("last" + std::to_string(w)));
    std::string last(lastBytes.begin(), lastBytes.end());
    while (!last.empty() && last.back() == '\n') last.pop_back();
    const auto& value = block.*(SettingsMembers[w].Member);
    if (last == "none")
      EXPECT_NE(value.View().substr(0, 1), "w") << SettingsMembers[w].Name;
    else
      EXPECT_EQ(value.View(), "w" + std::to_string(w) + "-" + last) << SettingsMembers[w].Name;
    auto errBytes = ReadBytes(dir.File("err" + std::to_string(w)));
    std::string err(errBytes.begin(), errBytes.end());
    for (std::size_t at = 0; at < err.size();) {
      const std::size_t end = err.find('\n', at);
      EXPECT_EQ(err.substr(at, end - at), "veldox-settings: " + t.path + ": " + kLocked);
      ++refused;
      at = end == std::string::npos ? err.size() : end + 1;
    }
  }
  std::cout << "[   NOTE   ] " << refused << " of " << kWriters * kRounds
            << " writes found the lock held\n";
}

// A storm of signals at random moments of runs that rewrite the block: the
// block is always exactly the old one or the new one, the rest of the file
// never changes, and the run ended by the signal or finished.
TEST(SettingsSignals, AStormLeavesTheOldBlockOrTheNewOneNeverAMix) {
  SampleTarget t({"--size", "64K"});
  const std::vector<std::uint8_t> original = t.Bytes();
  // Two blocks that differ in every member, so that a mix of them shows.
  const std::vector<std::string> a = {"list=" + std::string(79, 'a'),
                                      "arc=A",
                                      "lzh=" + std::string(40, 'A'),
                                      "zip=a",
                                      "zoo=aa",
                                      "pak=aaa",
                                      "macro=aaaa",
                                      "temp=" + std::string(79, 'A')};
  const std::vector<std::string> b = {
      "list=b", "arc=" + std::string(79, 'b'),   "lzh=B", "zip=" + std::string(60, 'b'), "zoo=bbb",
      "pak=b",  "macro=" + std::string(79, 'B'), "temp=B"};
  auto argvFor = [&](const std::vector<std::string>& values) {
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), values.begin(), values.end());
    args.insert(args.end(), {"--", t.path});
    return InstallerCommand(args, kSettings);
  };
  // Bytes beyond a shorter value stay, so the two blocks settle after one
  // round of each: those are the old and the new block of every run after.
  auto setTo = [&](const std::vector<std::string>& values) {
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), values.begin(), values.end());
    args.insert(args.end(), {"--", t.path});
    EXPECT_EQ(RunSettingsProgram(args).Status, 0);
  };
  setTo(a);
  setTo(b);
  setTo(a);
  const std::vector<std::uint8_t> withA = t.Bytes();
  setTo(b);
  const std::vector<std::uint8_t> withB = t.Bytes();
  ASSERT_NE(withA, withB);
  auto outsideBlock = [&](const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> rest(bytes);
    std::fill(rest.begin() + kBlockAt, rest.begin() + kBlockAt + 646, 0);
    return rest;
  };
  const auto rest = outsideBlock(original);

  // Starts a run towards a or b; returns its pid.
  auto start = [&](bool toA) {
    std::vector<std::string> argv = argvFor(toA ? a : b);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      std::vector<char*> words;
      for (auto& w : argv) words.push_back(w.data());
      words.push_back(nullptr);
      execv(words[0], words.data());
      _exit(127);
    }
    return pid;
  };
  // How long a whole run takes here: the write comes at its end, before the
  // commit, so the signals are aimed at the last part of a run.
  std::vector<std::int64_t> took;
  for (int i = 0; i < 11; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = start(i % 2 == 0);
    ASSERT_GE(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    took.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count());
  }
  std::sort(took.begin(), took.end());
  const std::int64_t run = took[took.size() / 2];

  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, SIGKILL};
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::int64_t> when(run / 2, run + run / 10);
  int killed = 0;
  const int kRounds = UnderMemcheck() ? 40 : 400;  // a run under memcheck takes ~100 times longer
  for (int round = 0; round < kRounds; ++round) {
    const bool toA = round % 2 == 1;  // the calibration left b
    const pid_t pid = start(toA);
    ASSERT_GE(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(when(random)));
    kill(pid, signals[random() % std::size(signals)]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killed;
    const auto now = t.Bytes();
    ASSERT_EQ(now.size(), original.size()) << "round " << round;
    ASSERT_EQ(outsideBlock(now), rest) << "round " << round;
    ASSERT_TRUE(now == withA || now == withB) << "round " << round << ": a mixed block";
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
      ASSERT_TRUE(now == (toA ? withA : withB)) << "round " << round << ": done but not written";
    }
  }
  std::cout << "[   NOTE   ] " << killed << " of " << kRounds << " runs ended by the signal\n";
}

// The kernel may take a write in parts (a write across pages, a signal
// between them). Here the file layer's write seam takes half the block,
// then a signal arrives, then the rest: the signal waits until the whole
// block is in the file, and only then ends the program.
ssize_t HalfThenSignal(int fd, const void* buffer, std::size_t count) {
  const ssize_t n = ::write(fd, buffer, count > 1 ? count / 2 : count);
  raise(SIGTERM);
  return n;
}

TEST(SettingsSignals, ASignalDuringAWriteTakenInPartsWaitsForTheWholeBlock) {
  SampleTarget t;
  const ChildResult r = RunInChild([&] {
    DosSystemWrite = HalfThenSignal;
    return RunSettings(
        {"set", "list=" + std::string(79, 'L'), "macro=" + std::string(79, 'M'), "--", t.path});
  });
  EXPECT_FALSE(r.Exited);
  EXPECT_EQ(r.Status, SIGTERM) << Describe(r);
  const SettingsBlock block = BlockOf(t.Bytes());
  EXPECT_EQ(block.ListCommand.View(), std::string(79, 'L'));  // the first half
  EXPECT_EQ(block.MacroFile.View(), std::string(79, 'M'));    // the second
}

}  // namespace
