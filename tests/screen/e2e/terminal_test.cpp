// The built program in a real terminal emulator (tmux): the terminal types
// people use, the key reports of modern terminals sent as raw bytes, a real
// bracketed paste, a resize below the screen's size and back, the UTF-8 and
// C locales, an 80x24 window, and the signals that end the program.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

constexpr std::size_t kBlockAt = 8192;  // make-target's default offset

// The members in storage order, each an 80-byte slot from offset 6.
enum Member { List, Temp, Arc, Lzh, Zip, Zoo, Pak, Macro };

std::string MemberValue(const std::vector<std::uint8_t>& bytes, Member m) {
  const std::size_t at = kBlockAt + 6 + 80 * static_cast<std::size_t>(m);
  if (bytes.size() < at + 80) return "<no block>";
  return std::string(bytes.begin() + at + 1, bytes.begin() + at + 1 + bytes[at]);
}

std::vector<unsigned char> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

struct Target : SampleTarget {
  using SampleTarget::SampleTarget;
  std::string Value(Member m) const { return MemberValue(Bytes(), m); }
};

struct RunSetup {
  std::string Term = "tmux-256color";
  std::string Locale = "C.UTF-8";
  int Columns = 80;
  int Rows = 25;
  bool ThroughShell = false;
};

TmuxOptions Options(const Target& target, const RunSetup& run) {
  TmuxOptions o;
  o.Term = run.Term;
  o.Columns = run.Columns;
  o.Rows = run.Rows;
  o.WorkDir = target.dir.Path();
  o.Env = {"LANG=" + run.Locale, "LC_ALL=" + run.Locale, "LC_CTYPE=" + run.Locale};
  o.ThroughShell = run.ThroughShell;
  return o;
}

const auto kStart = InstallerTimeout(std::chrono::seconds(10));

std::string Screen(TmuxSession& t) {
  std::string s;
  for (const std::string& l : t.Lines()) s += l + "\n";
  return s;
}

void WaitForForm(TmuxSession& t) {
  ASSERT_TRUE(t.WaitForText("Temporary path to extract files:", kStart)) << Screen(t);
  t.WaitStable();
}

// The default keys of the key table in each terminal type: tmux's own key
// names, and that terminal's own sequences for Home, End, F1 and Backspace
// sent as raw bytes.
TEST(TerminalTypes, TheDefaultKeysArriveRightInEachTerminalType) {
  struct TermCase {
    const char* term;
    const char* home;
    const char* end;
    const char* f1;
    const char* backspace;
  };
  const TermCase cases[] = {
      {"xterm-256color", "\x1bOH", "\x1b[F", "\x1bOP", "\x7f"},
      {"tmux-256color", "\x1b[1~", "\x1b[4~", "\x1bOP", "\x7f"},
      {"screen", "\x1b[1~", "\x1b[4~", "\x1bOP", "\x7f"},
      {"screen-256color", "\x1b[1~", "\x1b[4~", "\x1bOP", "\x7f"},
      {"linux", "\x1b[1~", "\x1b[4~", "\x1b[[A", "\x7f"},
      {"vt220", "\x1b[1~", "\x1b[4~", "\x1bOP", "\x08"},
      // TERM as real terminals set it; kitty's entry is often not installed.
      {"xterm", "\x1bOH", "\x1bOF", "\x1bOP", "\x7f"},
      {"xterm-kitty", "\x1b[H", "\x1b[F", "\x1bOP", "\x7f"},
      {"rxvt-unicode-256color", "\x1b[7~", "\x1b[8~", "\x1b[11~", "\x7f"},
  };
  for (const TermCase& c : cases) {
    SCOPED_TRACE(c.term);
    Target target;
    RunSetup run;
    run.Term = c.term;
    TmuxSession t(InstallerCommand({"veldox.exe"}), Options(target, run));
    WaitForForm(t);
    t.SendKeys({"End", "X"});
    t.SendBytes(Bytes(c.home));
    t.SendKeys({"DC", "Right", "Right"});
    t.SendBytes(Bytes(c.backspace));  // "C:\UTIL..." lost C, then the backslash
    t.SendBytes(Bytes(c.f1));         // help: no hook, nothing happens
    t.SendKeys({"Tab", "C-y", "a", "r", "c", "Down", "Up", "BTab"});
    t.SendBytes(Bytes(c.end));
    t.SendKeys({"BSpace", "C-NPage", "End", "T", "C-PPage", "C-Right", "C-Left"});
    t.SendKeys({"C-q", "C-c", "Z", "C-s", "C-a"});  // Ctrl-Q Ctrl-C: the last field
    t.SendKeys({"C-k", "C-d"});
    ASSERT_TRUE(t.WaitExit(kStart)) << Screen(t);
    EXPECT_EQ(t.ExitStatus(), 0);
    EXPECT_EQ(target.Value(List), ":UTIL\\ML.EXE");
    EXPECT_EQ(target.Value(Arc), "arc");
    EXPECT_EQ(target.Value(Temp), "ZC:\\T");  // the last field is entered at its start
  }
}

// What xterm's modifyOtherKeys and the kitty protocol send once asked.
TEST(KeyReports, CtrlEnterEscAndCtrlLettersFromReportsAsRawBytes) {
  struct ReportCase {
    const char* name;
    std::vector<std::string> keys;  // raw byte strings, sent in turn
    bool accepted;
    const char* list;  // the first field's value afterwards, when accepted
  };
  const ReportCase cases[] = {
      {"kitty Ctrl-Enter", {"\x1b[13;5u"}, true, "C:\\UTIL\\ML.EXE"},
      {"modifyOtherKeys Ctrl-Enter", {"\x1b[27;5;13~"}, true, "C:\\UTIL\\ML.EXE"},
      {"kitty Ctrl-Y, text, Ctrl-K Ctrl-D",
       {"\x1b[121;5u", "kitty", "\x1b[107;5u", "\x1b[100;5u"},
       true,
       "kitty"},
      {"kitty Ctrl-Backspace and Shift-Tab",
       {"\x1b[4~", "\x1b[127;5u", "\x1b[9;2u", "\x1b[9u", "\x1b[13;5u"},
       true,
       "C:\\UTIL\\ML.EX"},
      {"kitty Esc, with no wait", {"\x1b[27u"}, false, nullptr},
      {"kitty Ctrl-Pause (Ctrl-Break)", {"\x1b[57362;5u"}, false, nullptr},
      {"Alt-x is no command", {"\x1b[120;3u", "\x1bx", "\x1b[13;5u"}, true, "C:\\UTIL\\ML.EXE"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    Target target;
    const std::string before = target.Value(List);
    TmuxSession t(InstallerCommand({"veldox.exe"}), Options(target, RunSetup{}));
    WaitForForm(t);
    for (const std::string& k : c.keys) t.SendBytes(Bytes(k));
    ASSERT_TRUE(t.WaitExit(kStart)) << Screen(t);
    EXPECT_EQ(t.ExitStatus(), 0);
    if (c.accepted) {
      EXPECT_EQ(target.Value(List), c.list);
    } else {
      EXPECT_NE(Screen(t).find("Nothing written to veldox.exe"), std::string::npos) << Screen(t);
      EXPECT_EQ(target.Value(List), before);
    }
  }
}

// tmux passes Ctrl-Enter on, as CSI 13 ; 5 u, once extended keys are on and
// the program has asked for modifyOtherKeys.
TEST(KeyReports, CtrlEnterAcceptsInTmuxWithExtendedKeys) {
  Target target;
  TmuxSession t(InstallerCommand({"veldox.exe"}), Options(target, RunSetup{}));
  WaitForForm(t);
  t.Tmux({"set", "-g", "extended-keys", "on"});
  t.SendKeys({"End", "Q", "C-Enter"});
  ASSERT_TRUE(t.WaitExit(kStart)) << Screen(t);
  EXPECT_EQ(t.ExitStatus(), 0);
  EXPECT_EQ(target.Value(List), "C:\\UTIL\\ML.EXEQ");
}

TEST(Paste, APastedPathIsTypedAndItsLineEndNeitherMovesNorAccepts) {
  Target target;
  TmuxSession t(InstallerCommand({"veldox.exe"}), Options(target, RunSetup{}));
  WaitForForm(t);
  t.SendKeys({"C-y"});
  t.Tmux({"set-buffer", "--", "D:\\PASTE\xc3\xa9\x09!\n"});
  t.Tmux({"paste-buffer", "-p", "-t", "t"});
  ASSERT_TRUE(t.WaitForText("D:\\PASTE\u00e9!")) << Screen(t);
  t.WaitStable();
  EXPECT_FALSE(t.Dead()) << "the pasted line end did not accept the form";
  EXPECT_EQ(t.CursorRow(), 6) << "nor moved to the next field";
  t.SendKeys({"C-j"});
  ASSERT_TRUE(t.WaitExit(kStart)) << Screen(t);
  EXPECT_EQ(target.Value(List), "D:\\PASTE\x82!");
}

TEST(Resize, TooSmallShowsTheNoticeAndGrowingAgainGoesOnWithTheEdit) {
  Target target;
  TmuxSession t(InstallerCommand({"veldox.exe"}), Options(target, RunSetup{}));
  WaitForForm(t);
  t.SendKeys({"End", "a", "b"});
  ASSERT_TRUE(t.WaitForText("ML.EXEab"));
  t.Resize(70, 20);
  ASSERT_TRUE(t.WaitForText("one has 70 columns and 20 rows")) << Screen(t);
  EXPECT_NE(Screen(t).find("at least 80 columns and 20 rows"), std::string::npos) << Screen(t);
  EXPECT_EQ(Screen(t).find("ML.EXE"), std::string::npos) << "the notice alone: " << Screen(t);
  t.SendKeys({"z", "z", "Enter"});  // not given to a form nobody can see
  t.WaitStable();
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitForText("Temporary path to extract files:")) << Screen(t);
  t.WaitStable();
  EXPECT_NE(t.Line(6).find("C:\\UTIL\\ML.EXEab"), std::string::npos) << Screen(t);
  EXPECT_EQ(t.CursorRow(), 6);
  EXPECT_EQ(t.CursorColumn(), 27);
  t.SendKeys({"c", "C-j"});
  ASSERT_TRUE(t.WaitExit(kStart)) << Screen(t);
  EXPECT_EQ(target.Value(List), "C:\\UTIL\\ML.EXEabc");
}

TEST(Locale, Utf8ShowsGlyphsAndTheCLocaleAsciiStandInsWithInputThatNeverHangs) {
  struct LocaleCase {
    const char* locale;
    const char* shown;  // how the value C:\CAF<82> shows
    const char* typed;  // UTF-8 text typed at its end
    const char* stored;
  };
  const LocaleCase cases[] = {
      // The euro sign is not in CP437.
      {"C.UTF-8", "C:\\CAF\u00e9", "\u00fc\u20ac", "C:\\CAF\x82\x81x"},
      // Bytes are Latin-1 here: the two of U+00E9 are letters CP437 lacks.
      {"C", "C:\\CAFe", "\u00e9", "C:\\CAF\x82x"},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.locale);
    Target target({"--set", "list=C:\\CAF\x82"});
    RunSetup run;
    run.Locale = c.locale;
    TmuxSession t(InstallerCommand({"veldox.exe"}), Options(target, run));
    WaitForForm(t);
    EXPECT_NE(t.Line(6).find(c.shown), std::string::npos) << t.Line(6);
    if (std::string(c.locale) == "C") {
      for (const std::string& l : t.Lines())
        for (unsigned char ch : l) EXPECT_LT(ch, 0x80) << l;
    }
    t.SendKeys({"End"});
    t.SendText(c.typed);
    t.SendKeys({"x", "C-j"});
    ASSERT_TRUE(t.WaitExit(kStart)) << Screen(t);
    EXPECT_EQ(target.Value(List), c.stored);
  }
}

TEST(Exit, InAnEightyByTwentyFourWindowRowTwentyFiveIsReadableAboveThePrompt) {
  Target target;
  RunSetup run;
  run.Rows = 24;
  run.ThroughShell = true;
  TmuxSession t(InstallerCommand({"veldox.exe"}), Options(target, run));
  WaitForForm(t);
  EXPECT_NE(Screen(t).find("Press ^Enter to save changes."), std::string::npos)
      << "rows 1-20 fit: no notice";
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("PROMPT$", kStart)) << Screen(t);
  const std::vector<std::string> lines = t.Lines();
  int message = 0, prompt = 0, temp = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("         Nothing written to veldox.exe") == 0)
      message = static_cast<int>(i) + 1;
    if (lines[i].find("PROMPT$") != std::string::npos) prompt = static_cast<int>(i) + 1;
    if (lines[i].find("Temporary path to extract files:") == 0) temp = static_cast<int>(i) + 1;
  }
  EXPECT_GT(message, 0) << Screen(t);
  EXPECT_GT(temp, 0) << "the form stays readable: " << Screen(t);
  EXPECT_GT(message, temp);
  EXPECT_GT(prompt, message) << Screen(t);
  EXPECT_EQ(t.Tmux({"display", "-p", "-t", "t", "#{cursor_flag}#{alternate_on}"}), "10\n")
      << "cursor shown, normal screen";
}

// Left while the window is too small for the form (the notice shown): the
// rows come out cut at the window's edge, never wrapped, so the message is
// the last line, right above the prompt, with the last field's row before it.
TEST(Exit, InATooSmallWindowTheRowsAreCutAtItsEdgeAndTheMessageIsLast) {
  Target target;
  RunSetup run;
  run.Columns = 60;
  run.Rows = 15;
  run.ThroughShell = true;
  TmuxSession t(InstallerCommand({"veldox.exe"}), Options(target, run));
  ASSERT_TRUE(t.WaitForText("this one has 60 columns", kStart)) << Screen(t);
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("PROMPT$", kStart)) << Screen(t);
  const std::vector<std::string> lines = t.Lines();
  std::size_t message = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("         Nothing written to veldox.exe", 0) == 0) message = i;
  ASSERT_GE(message, 2u) << Screen(t);
  EXPECT_NE(lines[message + 1].find("PROMPT$"), std::string::npos) << Screen(t);
  std::string field = lines[message - 1];
  while (!field.empty() && field.back() == ' ') field.pop_back();
  EXPECT_EQ(field, std::string(10, ' ') + "C:\\") << "the last field's row, not a wrapped piece";
  EXPECT_EQ(lines[message - 2].rfind("Temporary path to extract files:", 0), 0u) << Screen(t);
  EXPECT_EQ(Screen(t).find("This screen needs"), std::string::npos) << "the notice is gone";
}

// A signal that ends the program: tests/installer/e2e/interrupt_test.cpp.

TEST(Exit, WithoutAKeyboardTheProgramSaysSoAndWritesNothingElse) {
  Target target;
  int status = -1;
  const std::string out = RunCapture("cd " + ShellQuote(target.dir.Path()) + " && " +
                                         InstallerCommandLine({"veldox.exe"}) + " </dev/null 2>" +
                                         ShellQuote(target.dir.File("err")),
                                     &status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(out, "");
  const auto err = ReadBytes(target.dir.File("err"));
  EXPECT_NE(std::string(err.begin(), err.end()).find("not a terminal"), std::string::npos);
}

}  // namespace
