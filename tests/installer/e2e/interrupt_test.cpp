// Runs cut short by a signal while the form is open: the terminal is left as
// it was found, the target is not touched, and the status names the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/installer/e2e/robust_support.h"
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

// DEC private modes (CSI ? n h/l, and xterm's CSI ? n s/r that save and
// restore one) played through as a terminal keeps them: every mode the
// program touched must end as it was before the program started (on for the
// cursor (25) and autowrap (7), off for the rest). Returns the modes that
// did not, as "n=on" or "n=off".
std::string DecModesChanged(const std::string& out) {
  std::map<int, bool> state, saved;
  auto initial = [](int mode) { return mode == 25 || mode == 7; };
  for (std::size_t at = out.find("\x1b[?"); at != std::string::npos;
       at = out.find("\x1b[?", at + 1)) {
    std::size_t end = out.find_first_not_of("0123456789;", at + 3);
    if (end == std::string::npos) break;
    const char action = out[end];
    if (action != 'h' && action != 'l' && action != 's' && action != 'r') continue;
    std::stringstream params(out.substr(at + 3, end - at - 3));
    std::string p;
    while (std::getline(params, p, ';')) {
      if (p.empty()) continue;
      const int mode = std::atoi(p.c_str());
      if (!state.count(mode)) state[mode] = initial(mode);
      if (action == 'h' || action == 'l') state[mode] = action == 'h';
      if (action == 's') saved[mode] = state[mode];
      if (action == 'r' && saved.count(mode)) state[mode] = saved[mode];
    }
  }
  std::string changed;
  for (const auto& [mode, on] : state)
    if (on != initial(mode)) changed += std::to_string(mode) + (on ? "=on " : "=off ");
  return changed;
}

// Other modes the program may switch on by escape sequence: each must be
// switched off after it was last switched on. Returns what was left on.
std::string OtherModesLeftOn(const std::string& out) {
  struct Mode {
    std::string Name;
    std::vector<std::string> On, Off;
  };
  std::vector<Mode> modes = {
      {"modifyOtherKeys", {"\x1b[>4;1m", "\x1b[>4;2m"}, {"\x1b[>4m", "\x1b[>4;0m"}},
      {"kitty keyboard protocol", {}, {"\x1b[<u"}},
      // A cursor shape other than the terminal's default (0 or none).
      {"cursor shape", {}, {"\x1b[0 q", "\x1b[ q"}},
  };
  for (int flags = 1; flags < 32; ++flags)
    modes[1].On.push_back("\x1b[>" + std::to_string(flags) + "u");
  for (int shape = 1; shape <= 6; ++shape)
    modes[2].On.push_back("\x1b[" + std::to_string(shape) + " q");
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
  // The kitty flags are a stack: as many pops as pushes.
  auto count = [&](const std::vector<std::string>& seqs) {
    int n = 0;
    for (const auto& s : seqs)
      for (auto p = out.find(s); p != std::string::npos; p = out.find(s, p + 1)) ++n;
    return n;
  };
  const int pushes = count(modes[1].On), pops = count(modes[1].Off);
  if (pushes != pops)
    left += "kitty flags pushed " + std::to_string(pushes) + " times, popped " +
            std::to_string(pops) + "; ";
  return left;
}

// The process the pane's shell runs: the program (or valgrind running it).
pid_t ProgramPid(TmuxSession& t) {
  std::string panePid = Chomp(t.Tmux({"display", "-p", "#{pane_pid}"}));
  return static_cast<pid_t>(std::atol(Chomp(RunCapture("pgrep -P " + panePid)).c_str()));
}

// The state letter of /proc/<pid>/stat ('R', 'S', 'T', 'Z'...), or 0 when gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

struct Interrupt {
  const char* Name;
  int Signo;
  bool TooSmall = false;   // the terminal is shrunk first: the size notice covers the form
  bool StopFirst = false;  // stopped (SIGSTOP) and continued (SIGCONT) first
  bool MidOutput = false;  // sent while the program is busy drawing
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
  if (GetParam().StopFirst) {
    // A stop the program cannot catch, then a continue, after which it takes
    // the terminal again: what it saved at the start must still be what it
    // gives back.
    const pid_t pid = ProgramPid(t);
    ASSERT_GT(pid, 0);
    t.Signal(SIGSTOP);
    ASSERT_TRUE(t.WaitFor([&] { return ProcessState(pid) == 'T'; })) << "not stopped";
    t.Signal(SIGCONT);
    ASSERT_TRUE(t.WaitFor([&] { return ProcessState(pid) != 'T'; })) << "not continued";
    t.SendText("q");
    t.WaitStable();
  }
  ASSERT_NE(PaneTermios(t), termiosBefore) << "the form runs with the terminal in raw mode";
  EXPECT_NE(PaneModes(t).find("alternate=0"), std::string::npos)
      << "the form is drawn on the normal screen";
  // Button reports in the SGR encoding (any, button, standard, all, SGR,
  // UTF-8): on while the form runs, so that their restore below is checked.
  ASSERT_NE(PaneModes(t).find("mouse=101010"), std::string::npos) << PaneModes(t);
  ASSERT_FALSE(t.Dead());

  if (GetParam().MidOutput) {
    // Every key below redraws a field and every resize the screen; the
    // signal comes while they are still being drawn.
    std::string burst;
    for (int i = 0; i < 200; ++i) burst += i % 3 == 0 ? "\t" : "w";
    t.SendText(burst);
    t.Resize(60, 20);
    t.Resize(100, 30);
  }
  t.Signal(signo);
  ASSERT_TRUE(t.WaitExit(InstallerTimeout(10s))) << "the program did not end on the signal";
  EXPECT_EQ(t.ExitStatus(), 128 + signo);
  ASSERT_TRUE(t.WaitForText("PROMPT$")) << robust::Screen(t);
  // The form's last screen stays readable above the prompt (the notice, when
  // it covered the form, as it may while drawing through a resize).
  if (!GetParam().TooSmall && !GetParam().MidOutput) {
    EXPECT_NE(robust::Screen(t).find("Temporary path to extract files:"), std::string::npos)
        << robust::Screen(t);
  }

  EXPECT_EQ(PaneTermios(t), termiosBefore) << "line discipline not restored";
  EXPECT_EQ(PaneModes(t), modesBefore);
  const std::string out = ReadText(paneOut);
  ASSERT_NE(out.find("\x1b[?"), std::string::npos) << "no mode switched: nothing was checked";
  EXPECT_EQ(DecModesChanged(out), "");
  EXPECT_EQ(OtherModesLeftOn(out), "");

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

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedRun,
    ::testing::Values(Interrupt{"SIGTERM", SIGTERM}, Interrupt{"SIGHUP", SIGHUP},
                      Interrupt{"SIGINT", SIGINT}, Interrupt{"SIGQUIT", SIGQUIT},
                      Interrupt{"SIGTERM_TooSmall", SIGTERM, true},
                      Interrupt{"SIGTERM_AfterStop", SIGTERM, false, true},
                      Interrupt{"SIGTERM_MidOutput", SIGTERM, false, false, true}),
    [](const auto& test) { return std::string(test.param.Name); });

bool Gone(pid_t pid) {
  const char state = ProcessState(pid);
  return state == 0 || state == 'Z';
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
  const pid_t pid = ProgramPid(t);
  ASSERT_GT(pid, 0) << "no program under the pane";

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
