// veldox-keys end to end: the built program on copies of the built
// veldox-install, and a patched copy run in tmux to show that its new keys
// reach the form.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/run_program.h"
#include "tests/support/running_program.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kInstaller = VELDOX_BINARY_DIR "/veldox-install";
constexpr std::size_t kTableSize = 210;
constexpr std::chrono::milliseconds kWait{10000};

ProgramRun Keys(const std::vector<std::string>& args) { return RunProgram("veldox-keys", args); }

// Where the table starts in an executable's bytes (behind the
// identification string), or npos.
std::size_t TableAt(const Bytes& bytes) {
  const std::string id = "\x11rorovod keys-5.04";
  const auto it = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
  return it == bytes.end() ? std::string::npos
                           : static_cast<std::size_t>(it - bytes.begin()) + id.size();
}

// A copy of the built veldox-install in a scratch folder.
struct InstallerCopy {
  TempDir dir;
  std::string path = dir.File("veldox-install");
  Bytes before = ReadBytes(kInstaller);
  InstallerCopy() {
    WriteBytes(path, before);
    ::chmod(path.c_str(), 0751);
  }
  Bytes Read() const { return ReadBytes(path); }
};

// Every byte outside the table is the same.
void ExpectOnlyTableDiffers(const Bytes& a, const Bytes& b) {
  ASSERT_EQ(a.size(), b.size());
  const std::size_t at = TableAt(a);
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(at), b.begin()));
  EXPECT_TRUE(std::equal(a.begin() + static_cast<std::ptrdiff_t>(at + kTableSize), a.end(),
                         b.begin() + static_cast<std::ptrdiff_t>(at + kTableSize)));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

TEST(VeldoxKeysShow, ListsTheBuiltInstallersTable) {
  // No BINARY: the veldox-install beside the program.
  const ProgramRun run = Keys({"show"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 52u) << run.Out;
  EXPECT_EQ(lines[0], "Ctrl-Break\tabandon");
  EXPECT_EQ(lines[5], "PgUp\tpage-up\tveldox-install unbinds this every time it runs");
  EXPECT_EQ(lines[10], "PgDn\tpage-down\tveldox-install unbinds this every time it runs");
  EXPECT_EQ(lines[26], "Ctrl-Enter\tsave");
  EXPECT_EQ(lines[36], "Ctrl-K Ctrl-D\tsave");
  EXPECT_EQ(lines[44], "mouse-236\tnext-field");
  EXPECT_EQ(lines[50], "Space\tincrement");
  EXPECT_EQ(lines[51], "free: 26 bytes");
  for (std::size_t i = 0; i < 51; ++i)
    if (i != 5 && i != 10) {
      EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 1) << i;
    }

  const ProgramRun json = Keys({"show", "--json", kInstaller});
  ASSERT_EQ(json.Status, 0) << json.Err;
  const auto doc = nlohmann::json::parse(json.Out);
  EXPECT_EQ(doc["free"], 26);
  ASSERT_EQ(doc["bindings"].size(), 51u);
  EXPECT_EQ(doc["bindings"][5]["keys"], "PgUp");
  EXPECT_EQ(doc["bindings"][5]["offset"], 20);
  EXPECT_TRUE(doc["bindings"][5].contains("installer"));
  EXPECT_EQ(doc["bindings"][50]["command"], "increment");
  EXPECT_EQ(doc["bindings"][50]["offset"], 181);
  EXPECT_FALSE(doc["bindings"][50].contains("installer"));
  // In the one style of the programs' JSON: one binding a line, each compact.
  std::istringstream text(json.Out);
  std::vector<std::string> jsonLines;
  for (std::string line; std::getline(text, line);) jsonLines.push_back(line);
  ASSERT_EQ(jsonLines.size(), 53u) << json.Out;
  EXPECT_EQ(jsonLines[0], "{\"bindings\": [");
  EXPECT_EQ(jsonLines[6], R"({"keys":"PgUp","command":"page-up","offset":20,)"
                          R"("installer":"veldox-install unbinds this every time it runs"},)");
  EXPECT_EQ(jsonLines[52], "], \"free\": 26}");
}

// A listing that could not be written is no success, as for the other
// programs.
TEST(VeldoxKeysShow, OutputThatCannotBeWrittenIsAFailure) {
  int status = -1;
  const std::string err = RunCapture(ShellQuote(VELDOX_BINARY_DIR "/veldox-keys") + " show " +
                                         ShellQuote(kInstaller) + " 2>&1 >/dev/full",
                                     &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "veldox-keys: standard output: write failed: no space left on device\n");
}

// --output leaves the original byte for byte as it was, with its date, and
// the copy differs from it in the table alone, with the same mode bits; a
// reset of the copy gives the original back.
TEST(VeldoxKeysBind, OutputWritesAPatchedCopyAndLeavesTheOriginal) {
  InstallerCopy original;
  SetFileMtime(original.path, 1000000000);
  const std::string copy = original.dir.File("patched");
  ProgramRun run = Keys({"bind", "--output", copy, original.path, "F2", "save"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, copy + ": bound F2 to save\n");
  EXPECT_EQ(original.Read(), original.before);
  EXPECT_EQ(FileMtime(original.path), 1000000000);

  const Bytes patched = ReadBytes(copy);
  ExpectOnlyTableDiffers(original.before, patched);
  const std::size_t at = TableAt(patched);
  EXPECT_EQ(Bytes(patched.begin() + static_cast<std::ptrdiff_t>(at + 184),
                  patched.begin() + static_cast<std::ptrdiff_t>(at + 189)),
            (Bytes{3, 0x00, 0x3C, 43, 0}));
  struct stat st;
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(FolderEntries(original.dir.Path()),
            (std::vector<std::string>{"patched", "veldox-install"}));

  run = Keys({"reset", copy});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadBytes(copy), original.before);
}

// In place: only the table changes; a refused binding or a table with no
// room left changes nothing, not even the date.
TEST(VeldoxKeysBind, InPlaceAndRefusals) {
  InstallerCopy binary;
  for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    const ProgramRun run = Keys({"bind", binary.path, key, "exit-1"});
    ASSERT_EQ(run.Status, 0) << key << ": " << run.Err;
  }
  const Bytes full = binary.Read();
  ExpectOnlyTableDiffers(binary.before, full);
  EXPECT_NE(full, binary.before);
  SetFileMtime(binary.path, 1000000000);

  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Err;
  };
  const Case cases[] = {
      {{"bind", binary.path, "i", "save"}, 2, "no room left in the key table for i"},
      {{"bind", binary.path, "F2", "save"}, 2, "no room left"},
      {{"bind", binary.path, "Ctrl-H", "save"}, 2, "ambiguous"},
      {{"bind", binary.path, "Shift-Up", "save"}, 2, "reaches the program as Up"},
      {{"bind", binary.path, "Ctrl-K", "save"}, 2, "start of the bound sequence Ctrl-K Ctrl-D"},
      {{"bind", binary.path, "F2", "frobnicate"}, 2, "unknown command frobnicate"},
      {{"bind", binary.path, "F2"}, 2, "COMMAND"},
      {{"unbind", binary.path, "F3"}, 0, ""},
      {{"bind", binary.path, "a", "exit-1"}, 0, ""},
      {{"bind", "--output", binary.path, binary.path, "a", "save"}, 2, "itself"},
      {{"frob"}, 2, ""},
      {{}, 2, ""},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Keys(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args.size() << " " << run.Err;
    EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
    EXPECT_EQ(binary.Read(), full);
    EXPECT_EQ(FileMtime(binary.path), 1000000000);
  }
  // A key that is bound takes a new command in a full table.
  const ProgramRun run = Keys({"bind", binary.path, "a", "abandon"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, binary.path + ": bound a to abandon\n");
}

TEST(VeldoxKeysBind, PgUpIsBoundWithAWarning) {
  InstallerCopy binary;
  const ProgramRun run = Keys({"bind", binary.path, "PgUp", "save"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Err.find("veldox-keys: warning: PgUp is unbound by veldox-install every time it "
                         "runs"),
            std::string::npos)
      << run.Err;
  const Bytes after = binary.Read();
  EXPECT_EQ(after[TableAt(after) + 23], 43);  // the command byte of PgUp's entry
}

TEST(VeldoxKeysErrors, TargetsThatHoldNoTableOne) {
  TempDir dir;
  SampleTarget sample;  // an executable with a settings block and no key table
  const Bytes installer = ReadBytes(kInstaller);
  const std::size_t at = TableAt(installer);
  const Bytes block(installer.begin() + static_cast<std::ptrdiff_t>(at - 18),
                    installer.begin() + static_cast<std::ptrdiff_t>(at + kTableSize));
  Bytes twice(2 * block.size());
  std::copy(block.begin(), block.end(), twice.begin());
  std::copy(block.begin(), block.end(), twice.begin() + static_cast<std::ptrdiff_t>(block.size()));
  WriteBytes(dir.File("twice"), twice);
  Bytes cut(installer.begin(), installer.begin() + static_cast<std::ptrdiff_t>(at + 100));
  WriteBytes(dir.File("cut"), cut);

  struct Case {
    std::string Path;
    std::string Err;
  };
  const Case cases[] = {
      {dir.File("missing"), ": no such file"},
      {dir.Path(), "not a regular file"},
      {sample.path, ": no key table found"},
      {dir.File("twice"), "more than once"},
      {dir.File("cut"), "key table cut short by the end of the file"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", c.Path}, {"bind", c.Path, "F2", "save"}}) {
      const ProgramRun run = Keys(args);
      EXPECT_EQ(run.Status, 1) << c.Path;
      EXPECT_EQ(run.Err.rfind("veldox-keys: " + c.Path + ": ", 0), 0u) << run.Err;
      EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
    }
  }
  EXPECT_EQ(ReadBytes(dir.File("twice")), twice);
  EXPECT_EQ(sample.Bytes(), sample.before);
}

// A running program cannot be opened for writing: the message says so and
// points at --output, which works.
TEST(VeldoxKeysErrors, ARunningProgramAndALockedOne) {
  TempDir dir;
  // sleep, with a key table put behind its code: it runs, and holds the table.
  Bytes program = ReadBytes("/bin/sleep");
  const Bytes installer = ReadBytes(kInstaller);
  const std::size_t at = TableAt(installer);
  program.insert(program.end(), installer.begin() + static_cast<std::ptrdiff_t>(at - 18),
                 installer.begin() + static_cast<std::ptrdiff_t>(at + kTableSize));
  const std::string path = dir.File("sleeper");
  WriteBytes(path, program);
  ::chmod(path.c_str(), 0755);
  const pid_t pid = StartSleepFrom(path, 30);
  ASSERT_GT(pid, 0);
  ProgramRun run = Keys({"bind", path, "F2", "save"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("use --output NEW"), std::string::npos) << run.Err;
  const ProgramRun copy = Keys({"bind", "--output", dir.File("copy"), path, "F2", "save"});
  EXPECT_EQ(copy.Status, 0) << copy.Err;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);

  // A writer holds the lock: this one does not wait and says why.
  InstallerCopy binary;
  const int fd = ::open(binary.path.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  run = Keys({"bind", binary.path, "F2", "save"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("being edited"), std::string::npos) << run.Err;
  EXPECT_EQ(Keys({"show", binary.path}).Status, 0);  // readers take no lock
  ::close(fd);
  EXPECT_EQ(binary.Read(), binary.before);
}

// The proof: a copy patched with F2 to save and Ctrl-W to the next field,
// run in tmux on a sample target. Ctrl-W moves from the first field to the
// second, and F2 writes the block with the edits of both.
TEST(VeldoxKeysEndToEnd, PatchedInstallerSavesWithF2AndMovesWithCtrlW) {
  InstallerCopy binary;
  ASSERT_EQ(Keys({"bind", binary.path, "F2", "save"}).Status, 0);
  ASSERT_EQ(Keys({"bind", binary.path, "Ctrl-W", "next-field"}).Status, 0);

  SampleTarget target;
  TmuxOptions options;
  options.WorkDir = target.dir.Path();
  options.Rows = 30;
  TmuxSession tmux(InstallerCommand({"veldox.exe"}, binary.path), options);
  ASSERT_TRUE(tmux.WaitForText("Temporary path to extract files:", InstallerTimeout(kWait)));
  tmux.WaitStable();
  ASSERT_EQ(tmux.CursorRow(), 6);
  tmux.SendText("X");
  tmux.SendKeys({"C-w"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.CursorRow() == 8; }, InstallerTimeout(kWait)));
  tmux.SendText("Y");
  tmux.WaitStable();
  tmux.SendKeys({"F2"});
  ASSERT_TRUE(tmux.WaitExit(InstallerTimeout(kWait)));
  EXPECT_EQ(tmux.ExitStatus(), 0);

  // The members in storage order are List, Temp, Arc...: 80-byte slots from
  // the block's offset 6, the block at make-target's 8192.
  Bytes expected = target.before;
  auto put = [&](std::size_t slot, const std::string& value) {
    const std::size_t at = 8192 + 6 + 80 * slot;
    expected[at] = static_cast<std::uint8_t>(value.size());
    std::copy(value.begin(), value.end(), expected.begin() + static_cast<std::ptrdiff_t>(at + 1));
  };
  auto member = [&](std::size_t slot) {
    const std::size_t at = 8192 + 6 + 80 * slot;
    return std::string(
        target.before.begin() + static_cast<std::ptrdiff_t>(at + 1),
        target.before.begin() + static_cast<std::ptrdiff_t>(at + 1) + target.before[at]);
  };
  put(0, 'X' + member(0));
  put(2, 'Y' + member(2));
  EXPECT_EQ(target.Bytes(), expected);
}

}  // namespace
