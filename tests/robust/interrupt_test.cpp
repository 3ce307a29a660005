// Runs cut short by a signal while the form is open: the terminal is left as
// it was found, the target is not touched, and the status names the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/robust/robust_support.h"
#include "tests/support/run_installer.h"

namespace {

using namespace std::chrono_literals;
using robust::FileState;

std::string Chomp(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The terminal modes tmux tracks for the pane (cursor shown, cursor and
// keypad application modes, mouse reporting, alternate screen, insert,
// origin and wrap modes).
std::string PaneModes(TmuxSession& t) {
  return Chomp(t.Tmux({"display", "-p",
                       "cursor=#{cursor_flag} keypad_cursor=#{keypad_cursor_flag} "
                       "keypad=#{keypad_flag} mouse=#{mouse_any_flag}#{mouse_button_flag}"
                       "#{mouse_standard_flag}#{mouse_all_flag}#{mouse_sgr_flag}"
                       "#{mouse_utf8_flag} alternate=#{alternate_on} insert=#{insert_flag} "
                       "origin=#{origin_flag} wrap=#{wrap_flag}"}));
}

// The line discipline settings of the pane's terminal, as `stty -a` shows
// them, without the window size (which a test may change).
std::string PaneTermios(TmuxSession& t) {
  std::string tty = Chomp(t.Tmux({"display", "-p", "#{pane_tty}"}));
  std::string all = RunCapture("stty -a -F " + ShellQuote(tty) + " 2>&1");
  for (const char* field : {"rows ", "columns "}) {
    auto at = all.find(field);
    auto end = at == std::string::npos ? at : all.find("; ", at);
    if (end != std::string::npos) all.erase(at, end + 2 - at);
  }
  return all;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Modes the program may switch on by escape sequence: each must be switched
// off (or restored) after it was last switched on. Returns what was left on.
std::string ModesLeftOn(const std::string& out) {
  struct Mode {
    std::string Name;
    std::vector<std::string> On, Off;
  };
  std::vector<Mode> modes = {
      {"modifyOtherKeys", {"\x1b[>4;1m", "\x1b[>4;2m"}, {"\x1b[>4m", "\x1b[>4;0m"}},
      {"kitty keyboard protocol", {}, {"\x1b[<u"}},
      {"bracketed paste", {"\x1b[?2004h"}, {"\x1b[?2004l"}},
      {"meta sends escape", {"\x1b[?1036h"}, {"\x1b[?1036l", "\x1b[?1036r"}},
      // A cursor shape other than the terminal's default (0 or none).
      {"cursor shape", {}, {"\x1b[0 q", "\x1b[ q"}},
  };
  for (int flags = 1; flags < 32; ++flags)
    modes[1].On.push_back("\x1b[>" + std::to_string(flags) + "u");
  for (int shape = 1; shape <= 6; ++shape)
    modes[4].On.push_back("\x1b[" + std::to_string(shape) + " q");
  auto last = [&](const std::vector<std::string>& seqs) {
    std::ptrdiff_t at = -1;
    for (const auto& s : seqs) {
      auto p = out.rfind(s);
      if (p != std::string::npos) at = std::max(at, static_cast<std::ptrdiff_t>(p));
    }
    return at;
  };
  std::string left;
  for (const auto& m : modes)
    if (last(m.On) >= 0 && last(m.Off) < last(m.On)) left += m.Name + "; ";
  return left;
}

struct Interrupt {
  const char* Name;
  int Signo;
  bool TooSmall = false;  // the terminal is shrunk first: the size notice covers the form
};

void PrintTo(const Interrupt& c, std::ostream* os) { *os << c.Name; }

class InterruptedRun : public ::testing::TestWithParam<Interrupt> {};

TEST_P(InterruptedRun, LeavesTheTerminalAsFoundWritesNothingAndReportsTheSignal) {
  const int signo = GetParam().Signo;
  TempDir dir, scratch;
  const std::string target = dir.File("veldox.exe");
  const FileState before = robust::PlantTarget(target);
  const std::string paneOut = scratch.File("pane.out");

  // The pane first waits for a line, so that its modes can be read and its
  // output piped before the program starts; then the shell becomes the
  // program (same process, so the signal reaches it).
  std::vector<std::string> argv = {"sh", "-c", "IFS= read -r _ && exec \"$0\" \"$@\""};
  for (const auto& w : InstallerCommand({target})) argv.push_back(w);
  TmuxOptions o;
  o.ThroughShell = true;
  o.WorkDir = scratch.Path();
  TmuxSession t(argv, o);
  t.WaitStable();
  const std::string termiosBefore = PaneTermios(t);
  const std::string modesBefore = PaneModes(t);
  t.Tmux({"pipe-pane", "-o", "cat >> " + ShellQuote(paneOut)});
  t.SendKeys({"Enter"});

  ASSERT_TRUE(t.WaitForText("VELDOX INSTALLATION PROGRAM", InstallerTimeout(10s)))
      << robust::Screen(t);
  // Edits in a field that was left and in the field being edited.
  t.SendText("abc");
  t.SendKeys({"Tab"});
  t.SendText("xyz");
  t.WaitStable();
  if (GetParam().TooSmall) {
    t.Resize(40, 12);
    ASSERT_TRUE(t.WaitFor([&] { return robust::Screen(t).find("VELDOX") == std::string::npos; }))
        << "the form still shows in a 40x12 terminal\n"
        << robust::Screen(t);
    t.WaitStable();
  }
  ASSERT_NE(PaneTermios(t), termiosBefore) << "the form runs with the terminal in raw mode";
  ASSERT_FALSE(t.Dead());

  t.Signal(signo);
  ASSERT_TRUE(t.WaitExit(InstallerTimeout(10s))) << "the program did not end on the signal";
  EXPECT_EQ(t.ExitStatus(), 128 + signo);
  ASSERT_TRUE(t.WaitForText("PROMPT$")) << robust::Screen(t);

  EXPECT_EQ(PaneTermios(t), termiosBefore) << "line discipline not restored";
  EXPECT_EQ(PaneModes(t), modesBefore);
  EXPECT_EQ(ModesLeftOn(ReadText(paneOut)), "");

  // What the shell prints next comes in the terminal's default colours.
  auto cells = t.Cells();
  bool sawPrompt = false;
  const std::string prompt = "PROMPT$";
  for (const auto& row : cells) {
    for (std::size_t at = 0; at + prompt.size() <= row.size(); ++at) {
      std::string text;
      for (std::size_t k = 0; k < prompt.size(); ++k) text += row[at + k].Ch;
      if (text != prompt) continue;
      sawPrompt = true;
      const TmuxCell& p = row[at];
      EXPECT_TRUE(p.Fg == -1 && p.Bg == -1 && !p.Bold && !p.Blink && !p.Reverse)
          << "prompt drawn in fg " << p.Fg << " bg " << p.Bg;
    }
  }
  EXPECT_TRUE(sawPrompt);

  // Typing echoes, and the line can be edited: echo and canonical mode are on.
  t.SendText("qwer");
  t.SendKeys({"BSpace"});
  EXPECT_TRUE(t.WaitFor([&] {
    for (const auto& l : t.Lines())
      if (robust::Trimmed(l).ends_with("PROMPT$ qwe")) return true;
    return false;
  })) << robust::Screen(t);

  const FileState after = FileState::Of(target);
  EXPECT_EQ(after.Bytes, before.Bytes) << "the target was written";
  EXPECT_EQ(after.Mtime, before.Mtime) << "the target's date was set";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(Interrupt{"SIGTERM", SIGTERM},
                                           Interrupt{"SIGHUP", SIGHUP}, Interrupt{"SIGINT", SIGINT},
                                           Interrupt{"SIGQUIT", SIGQUIT},
                                           Interrupt{"SIGTERM_TooSmall", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The terminal window closes under the program: it must end promptly (not
// spin on a terminal that is gone) and leave the target alone.
TEST(TerminalClosed, WhileTheFormIsOpenTheProgramEndsAndWritesNothing) {
  TempDir dir;
  const std::string target = dir.File("veldox.exe");
  const FileState before = robust::PlantTarget(target);
  TmuxOptions o;
  o.WorkDir = dir.Path();
  TmuxSession t(InstallerCommand({target}), o);
  ASSERT_TRUE(t.WaitForText("VELDOX INSTALLATION PROGRAM", InstallerTimeout(10s)));
  t.SendText("abc");
  t.SendKeys({"Down"});
  t.WaitStable();
  std::string panePid = Chomp(t.Tmux({"display", "-p", "#{pane_pid}"}));
  std::string child = Chomp(RunCapture("pgrep -P " + panePid));
  ASSERT_FALSE(child.empty()) << "no program under the pane";
  const pid_t pid = static_cast<pid_t>(std::atol(child.c_str()));

  t.Tmux({"kill-server"});
  auto end = std::chrono::steady_clock::now() + InstallerTimeout(10s);
  while (!Gone(pid) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(Gone(pid)) << "the program still runs after its terminal closed";
  if (!Gone(pid)) kill(pid, SIGKILL);

  const FileState after = FileState::Of(target);
  EXPECT_EQ(after.Bytes, before.Bytes);
  EXPECT_EQ(after.Mtime, before.Mtime);
}

}  // namespace
