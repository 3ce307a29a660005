// Job control from the keyboard in both full-screen programs, run from an
// interactive shell in tmux as a user runs them: Ctrl-Z stops the program
// and gives the terminal back to the shell, fg brings the form back as it
// was, Ctrl-P Ctrl-Z types character 26; in veldox-form Ctrl-C ends the run
// as SIGINT does, while the installer keeps Ctrl-C as a key. Where no stop
// can happen (SIGTSTP ignored by the parent, an orphaned process group)
// Ctrl-Z does nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

constexpr std::chrono::milliseconds kWait{10000};
constexpr std::size_t kBlockAt = 8192;  // make-target's default offset

// The first member on the installer's form, ListCommand, in storage order.
std::string ListCommand(const std::vector<std::uint8_t>& bytes) {
  const std::size_t at = kBlockAt + 6;
  if (bytes.size() < at + 80) return "<no block>";
  return std::string(bytes.begin() + at + 1, bytes.begin() + at + 1 + bytes[at]);
}

// The built program itself, never under valgrind (make memcheck): valgrind
// does not stop a program on SIGTSTP, by the terminal, by kill(1) or by the
// program's own raise, so under it there would be no job control to test.
std::string Built(const std::string& program) {
  return ShellQuote(std::string(VELDOX_BINARY_DIR) + "/" + program);
}

std::string Chomp(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// An interactive bash with job control in the pane, in the folder given.
struct Shell {
  TmuxSession tmux;
  explicit Shell(const std::string& folder) : tmux(Argv(), Options(folder)) {
    prompted = tmux.WaitForText("$ ", kWait);
  }
  static std::vector<std::string> Argv() {
    return {"env", "PS1=$ ", "bash", "--norc", "--noprofile", "-i"};
  }
  static TmuxOptions Options(const std::string& folder) {
    TmuxOptions o;
    o.Rows = 30;
    o.WorkDir = folder;
    return o;
  }
  void Run(const std::string& line) {
    tmux.SendText(line);
    tmux.SendKeys({"Enter"});
  }
  bool Shows(const std::string& text) {
    if (tmux.WaitForText(text, InstallerTimeout(kWait))) return true;
    for (const std::string& line : tmux.Lines()) ADD_FAILURE() << line;
    return false;
  }
  void Keys(const std::vector<std::string>& keys) {
    tmux.SendKeys(keys);
    tmux.WaitStable();
  }
  // Ctrl-Z, then fg: the program stops, the shell has the terminal in the
  // modes it had at the prompt, and fg brings the program back showing
  // text. modes: the pane's modes at the prompt.
  void StopAndContinue(const std::string& modes, const std::string& text) {
    Keys({"C-z"});
    ASSERT_TRUE(Shows("Stopped"));
    EXPECT_EQ(Modes(), modes);
    Run("fg");
    ASSERT_TRUE(Shows(text));
    tmux.WaitStable();
  }
  // The mouse reports and the cursor as tmux keeps them for the pane.
  std::string Modes() {
    return Chomp(tmux.Tmux({"display", "-p",
                            "mouse=#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}"
                            "#{mouse_all_flag}#{mouse_sgr_flag} cursor=#{cursor_flag}"}));
  }
  bool prompted = false;
};

TEST(JobControl, CtrlZStopsTheInstallerAndFgBringsTheFormBackAsItWas) {
  SampleTarget target;
  const std::string before = ListCommand(target.before);
  Shell sh(target.dir.Path());
  ASSERT_TRUE(sh.prompted);
  const std::string modes = sh.Modes();
  sh.Run(Built("veldox-install") + " veldox.exe");
  ASSERT_TRUE(sh.Shows("VELDOX INSTALLATION PROGRAM"));
  sh.tmux.WaitStable();
  sh.tmux.SendText("x");
  sh.tmux.WaitStable();
  const std::vector<std::string> form = sh.tmux.Lines();

  sh.StopAndContinue(modes, "VELDOX INSTALLATION PROGRAM");
  if (testing::Test::HasFatalFailure()) return;
  const std::vector<std::string> back = sh.tmux.Lines();
  for (std::size_t row = 0; row < 25 && row < form.size() && row < back.size(); ++row)
    EXPECT_EQ(back[row], form[row]) << "row " << row + 1;

  // Ctrl-C is a key of the installer's form; Ctrl-P Ctrl-Z types character 26.
  sh.Keys({"C-c"});
  sh.Keys({"Home"});
  sh.Keys({"C-p", "C-z"});
  sh.Keys({"C-j"});
  sh.Run("echo status=$?");
  ASSERT_TRUE(sh.Shows("status=0"));
  std::string expected =
      "\x1A"
      "x";  // character 26, then the x typed before the stop
  expected += before;
  EXPECT_EQ(ListCommand(target.Bytes()), expected);
}

// Under the notice of a window too small, Ctrl-Z stops the program too.
TEST(JobControl, CtrlZStopsTheInstallerUnderTheSizeNotice) {
  SampleTarget target;
  Shell sh(target.dir.Path());
  ASSERT_TRUE(sh.prompted);
  sh.Run(Built("veldox-install") + " veldox.exe");
  ASSERT_TRUE(sh.Shows("VELDOX INSTALLATION PROGRAM"));
  sh.tmux.Resize(60, 30);
  ASSERT_TRUE(sh.Shows("Esc leaves without saving"));
  sh.Keys({"C-z"});
  ASSERT_TRUE(sh.Shows("Stopped"));
  sh.tmux.Resize(80, 30);
  sh.Run("fg");
  ASSERT_TRUE(sh.Shows("VELDOX INSTALLATION PROGRAM"));
  sh.Keys({"Escape"});
  sh.Run("echo status=$?");
  ASSERT_TRUE(sh.Shows("status=0"));
  EXPECT_EQ(target.Bytes(), target.before);
}

TEST(JobControl, CtrlZStopsVeldoxFormAndCtrlCEndsItAsSigintDoes) {
  TempDir dir;
  std::ofstream(dir.File("f.json"))
      << R"({"fields": [{"name": "city", "prompt": "City:", "row": 2, "column": 8, "width": 20}]})";
  Shell sh(dir.Path());
  ASSERT_TRUE(sh.prompted);
  const std::string modes = sh.Modes();
  sh.Run(Built("veldox-form") + " f.json > out");
  ASSERT_TRUE(sh.Shows("City:"));
  sh.tmux.SendText("Oslo");
  sh.tmux.WaitStable();
  sh.StopAndContinue(modes, "City: Oslo");
  if (testing::Test::HasFatalFailure()) return;
  // After Ctrl-P, Ctrl-Z and Ctrl-C are characters (shown as their letters).
  sh.Keys({"C-p", "C-z", "C-p", "C-c"});
  ASSERT_TRUE(sh.Shows("City: OsloZC"));
  sh.Keys({"C-c"});
  sh.Run("echo status=$?");
  ASSERT_TRUE(sh.Shows("status=130"));
  EXPECT_EQ(ReadText(dir.File("out")), "");
  EXPECT_EQ(sh.Modes(), modes);
}

// Where nothing could continue a stopped job, Ctrl-Z does nothing: the form
// stays, takes the next keys, and the terminal is not given back for a stop
// that cannot come.
TEST(JobControl, CtrlZDoesNothingWhenSigtstpWasIgnoredAtTheStart) {
  SampleTarget target;
  // Built in steps: GCC 12 at -O3 warns falsely on "x" + a string (restrict).
  std::string typed = "x";
  typed += ListCommand(target.before);
  Shell sh(target.dir.Path());
  ASSERT_TRUE(sh.prompted);
  sh.Run("bash -c " + ShellQuote("trap '' TSTP; exec " + Built("veldox-install") + " veldox.exe"));
  ASSERT_TRUE(sh.Shows("VELDOX INSTALLATION PROGRAM"));
  sh.tmux.WaitStable();
  sh.Keys({"C-z"});
  sh.tmux.SendText("x");
  sh.Keys({"C-j"});
  sh.Run("echo status=$?");
  ASSERT_TRUE(sh.Shows("status=0"));
  EXPECT_FALSE(sh.tmux.WaitForText("Stopped", std::chrono::milliseconds(0)));
  EXPECT_EQ(ListCommand(target.Bytes()), typed);
}

// Run as the pane's own command (sh -c, no job control), the program's
// group has no parent in the session outside it: orphaned.
TEST(JobControl, CtrlZInAnOrphanedProcessGroupLeavesTheTerminalAsItIs) {
  SampleTarget target;
  std::string typed = "x";
  typed += ListCommand(target.before);
  TmuxSession t({std::string(VELDOX_BINARY_DIR) + "/veldox-install", target.path});
  ASSERT_TRUE(t.WaitForText("VELDOX INSTALLATION PROGRAM", InstallerTimeout(kWait)));
  t.WaitStable();
  TempDir dir;
  const std::string output = dir.File("output");
  t.Tmux({"pipe-pane", "-t", "t", "-o", "cat > " + ShellQuote(output)});
  t.SendKeys({"C-z"});
  t.SendText("x");
  ASSERT_TRUE(t.WaitForText(typed.substr(0, 20), InstallerTimeout(kWait)));
  t.Tmux({"pipe-pane", "-t", "t"});
  // cat writes what it was given before it sees the pipe's end.
  std::string sent;
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string now = ReadText(output);
    if (!now.empty() && now == sent) break;
    sent = now;
  }
  EXPECT_NE(sent.find('x'), std::string::npos) << "the pipe saw the typed key";
  EXPECT_EQ(sent.find("\x1b[?2004l"), std::string::npos) << "bracketed paste was switched off";
  EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos) << "the screen was drawn again";
  t.SendKeys({"C-j"});
  ASSERT_TRUE(t.WaitExit(InstallerTimeout(kWait)));
  EXPECT_EQ(t.ExitStatus(), 0);
  EXPECT_EQ(ListCommand(target.Bytes()), typed);
}

}  // namespace
