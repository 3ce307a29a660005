// The installer's form end to end: the built program in tmux on real target
// files made by make-target; the test types with send-keys, reads the screen
// with capture-pane, and then checks the target's bytes and date stamp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/date_checks.h"
#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

constexpr std::size_t kBlockAt = 8192;             // make-target's default offset
constexpr std::int64_t kOldStamp = 1000000000;     // 2001-09-09, an even second
constexpr std::chrono::milliseconds kWait{10000};  // for anything the program draws or does

// The members in storage order; each is an 80-byte slot from offset 6.
enum Member { List, Temp, Arc, Lzh, Zip, Zoo, Pak, Macro };
std::size_t SlotOf(Member m) { return kBlockAt + 6 + 80 * static_cast<std::size_t>(m); }

std::string MemberValue(const std::vector<std::uint8_t>& bytes, Member m) {
  const std::size_t at = SlotOf(m);
  return std::string(bytes.begin() + at + 1, bytes.begin() + at + 1 + bytes[at]);
}

// bytes with the value stored in m's slot as the installer stores it: the
// length byte and the characters; the rest of the slot stays as it was.
std::vector<std::uint8_t> WithMember(std::vector<std::uint8_t> bytes, Member m,
                                     const std::string& value) {
  const std::size_t at = SlotOf(m);
  bytes[at] = static_cast<std::uint8_t>(value.size());
  std::copy(value.begin(), value.end(), bytes.begin() + at + 1);
  return bytes;
}

// A target in a fresh folder, named veldox.exe, stamped with kOldStamp.
// A sample target dated kOldStamp, so that a new date shows.
struct Target : SampleTarget {
  explicit Target(const std::vector<std::string>& options = {}) : SampleTarget(options) {
    SetFileMtime(path, kOldStamp);
  }
};

// The date became today's while the time of day stayed as it was.
void ExpectDateSetTimeKept(const std::string& path) { ExpectTodayAtTimeOf(path, kOldStamp); }

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// One run of the installer on target in tmux. The pane has rows to spare
// below the program's 25, so that the whole last frame stays in view after
// the line end with which the program leaves it and tmux's note of the
// ended program.
struct Installer {
  TmuxSession tmux;
  explicit Installer(const Target& target, const std::vector<std::string>& args = {"veldox.exe"})
      : Installer(args, Options(target)) {}
  Installer(const std::vector<std::string>& args, const TmuxOptions& options)
      : tmux(InstallerCommand(args), options) {
    ready = tmux.WaitForText("Temporary path to extract files:", InstallerTimeout(kWait));
    tmux.WaitStable();
  }
  static TmuxOptions Options(const Target& target) {
    TmuxOptions o;
    o.WorkDir = target.dir.Path();
    o.Rows = 30;
    return o;
  }
  // Sends each key and waits for the program to ask for the next one.
  void Keys(const std::vector<std::string>& keys) {
    tmux.SendKeys(keys);
    tmux.WaitStable();
  }
  void Text(const std::string& text) {
    tmux.SendText(text);
    tmux.WaitStable();
  }
  // Bytes as the terminal sends them (mouse reports).
  void Bytes(const std::string& bytes) {
    tmux.SendBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    tmux.WaitStable();
  }
  bool CursorAt(int column, int row) {
    return tmux.WaitFor([&] { return tmux.CursorRow() == row && tmux.CursorColumn() == column; },
                        InstallerTimeout(kWait));
  }
  bool Ended() { return tmux.WaitExit(InstallerTimeout(kWait)) && tmux.ExitStatus() == 0; }
  // Screen checks in the middle of a run wait for the program to catch up.
  bool CursorOnRow(int row) {
    return tmux.WaitFor([&] { return tmux.CursorRow() == row; }, InstallerTimeout(kWait));
  }
  bool CursorInColumn(int column) {
    return tmux.WaitFor([&] { return tmux.CursorColumn() == column; }, InstallerTimeout(kWait));
  }
  bool LineBecomes(int row, const std::string& text) {
    return tmux.WaitFor([&] { return TrimRight(tmux.Line(row)) == TrimRight(text); },
                        InstallerTimeout(kWait));
  }
  bool ready = false;
};

TmuxCell CellAt(const std::vector<std::vector<TmuxCell>>& cells, int row, int column) {
  if (row < 1 || row > static_cast<int>(cells.size())) return {};
  const auto& r = cells[row - 1];
  return column >= 1 && column <= static_cast<int>(r.size()) ? r[column - 1] : TmuxCell{};
}

bool DefaultColours(const TmuxCell& c) {
  return c.Fg == -1 && c.Bg == -1 && !c.Blink && !c.Reverse;
}

const char* const kPrompts[8] = {
    "Command to list files:",   "Command to extract ARC:",         "Command to extract LZH:",
    "Command to extract ZIP:",  "Command to extract ZOO:",         "Command to extract PAK:",
    "Macro filename and path:", "Temporary path to extract files:"};
const Member kScreenOrder[8] = {List, Arc, Lzh, Zip, Zoo, Pak, Macro, Temp};

TEST(InstallerForm, LayoutAttributesAndCursor) {
  Target target({"--set", "zoo=" + std::string(70, 'z')});
  Installer run(target);
  ASSERT_TRUE(run.ready);
  const auto lines = run.tmux.Lines();
  const auto cells = run.tmux.Cells();
  ASSERT_GE(lines.size(), 25u);

  EXPECT_EQ(TrimRight(lines[0]), "");
  EXPECT_EQ(TrimRight(lines[1]), "VELDOX INSTALLATION PROGRAM");
  EXPECT_EQ(TrimRight(lines[2]), std::string(49, ' ') + "Press ^Enter to save changes.");
  EXPECT_EQ(TrimRight(lines[3]), std::string(49, ' ') + "Press Escape to ignore changes.");
  for (int row : {2, 3, 4}) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_TRUE(DefaultColours(CellAt(cells, row, col))) << row << "," << col;
    }
  }
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(kPrompts[i]);
    const int promptRow = 5 + 2 * i;
    const int fieldRow = promptRow + 1;
    EXPECT_EQ(TrimRight(lines[promptRow - 1]), kPrompts[i]);
    const std::string value = MemberValue(target.before, kScreenOrder[i]);
    EXPECT_EQ(TrimRight(lines[fieldRow - 1]), std::string(10, ' ') + value);
    for (int col = 1; col <= 80; ++col) {
      const TmuxCell p = CellAt(cells, promptRow, col);
      const TmuxCell f = CellAt(cells, fieldRow, col);
      ASSERT_TRUE(DefaultColours(p)) << "prompt row, column " << col;
      if (col <= 10) {
        ASSERT_TRUE(DefaultColours(f)) << "left of the field, column " << col;
      } else {
        // Black on grey is the theme's own colours reversed, readable on a
        // light theme as on a dark one.
        ASSERT_TRUE(f.Reverse && f.Fg == -1 && f.Bg == -1) << "field, column " << col;
      }
    }
  }
  for (int row = 21; row <= 25; ++row) EXPECT_EQ(TrimRight(lines[row - 1]), "") << row;
  EXPECT_EQ(run.tmux.CursorRow(), 6);
  EXPECT_EQ(run.tmux.CursorColumn(), 11);
  run.Keys({"Escape"});
  EXPECT_TRUE(run.Ended());
}

TEST(InstallerForm, EachAcceptKeyWritesTheBlockAndSetsTheDate) {
  for (const std::vector<std::string>& accept :
       {std::vector<std::string>{"C-j"}, {"C-k", "C-d"}, {"C-k", "C-q"}, {"C-k", "d"}}) {
    SCOPED_TRACE(accept.back());
    Target target;
    Installer run(target);
    ASSERT_TRUE(run.ready);
    run.Text("X");
    run.Keys(accept);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(target.Bytes(), WithMember(target.before, List, "XC:\\UTIL\\ML.EXE"));
    ExpectDateSetTimeKept(target.path);
  }
}

// What a kitty-protocol terminal sends for Ctrl-Pause, the PC's Ctrl-Break.
const std::string kCtrlBreak = "\x1b[57362;5u";

// abandon: the bytes of the key that abandons the form; empty for Escape.
void EscapeRun(const std::vector<std::string>& args, const std::string& name,
               const std::string& abandon = "") {
  Target target;
  mkdir(target.dir.File("sub").c_str(), 0700);
  Installer run(target, args);
  ASSERT_TRUE(run.ready);
  run.Text("abc");
  run.Keys({"Enter"});  // field 1's edit is already in memory, never written
  run.Text("def");
  if (abandon.empty()) {
    run.Keys({"Escape"});
  } else {
    run.tmux.SendBytes(std::vector<unsigned char>(abandon.begin(), abandon.end()));
  }
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(target.Bytes(), target.before);
  ExpectDateSetTimeKept(target.path);

  // When the program has ended, tmux notes it below the last frame, which
  // may scroll the frame up; so its rows are counted from its title, on row
  // 2, in one capture of the pane.
  const std::string message = "Nothing written to " + name;
  ASSERT_TRUE(run.tmux.WaitForText(message, InstallerTimeout(kWait)));
  run.tmux.WaitStable();
  const auto cells = run.tmux.Cells();
  std::vector<std::string> lines;
  std::string screen;
  for (const auto& row : cells) {
    std::string text;
    for (const TmuxCell& c : row) text += c.Ch;
    lines.push_back(text);
    screen += "|" + text + "\n";
  }
  int title = 0;
  while (title < static_cast<int>(lines.size()) &&
         lines[title].rfind("VELDOX INSTALLATION PROGRAM", 0) != 0) {
    ++title;
  }
  const int row25 = title + 24;  // 1-based pane row of the frame's row 25
  ASSERT_LE(row25, static_cast<int>(lines.size())) << screen;
  EXPECT_EQ(TrimRight(lines[row25 - 1]), std::string(9, ' ') + message) << screen;
  for (int col = 10; col < 10 + static_cast<int>(message.size()); ++col) {
    ASSERT_TRUE(CellAt(cells, row25, col).Blink) << col;
  }
  EXPECT_FALSE(CellAt(cells, row25, 9).Blink);
}

TEST(InstallerForm, EscapeWritesNothingButSetsTheDateAndSaysSo) {
  // The message names the target as typed, or the default name.
  for (const auto& [args, name] :
       {std::pair<std::vector<std::string>, std::string>{{"veldox.exe"}, "veldox.exe"},
        {{"./sub/../veldox.exe"}, "./sub/../veldox.exe"},
        {{}, "veldox.exe"}}) {
    SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
    EscapeRun(args, name);
  }
}

TEST(InstallerForm, CtrlBreakAbandonsLikeEscape) {
  EscapeRun({"veldox.exe"}, "veldox.exe", kCtrlBreak);
}

TEST(InstallerForm, MovesWrapAtBothEndsAndPageKeysDoNothing) {
  Target target;
  Installer run(target);
  ASSERT_TRUE(run.ready);
  run.Keys({"Up"});  // from the first field to the last, the temporary path
  run.Text("1");
  run.Keys({"Down"});  // from the last to the first
  run.Text("2");
  run.Keys({"PPage", "NPage"});  // nothing: the cursor stays after the 2
  run.Text("3");
  run.Keys({"BTab"});  // back to the last, at the start of its only segment
  run.Text("4");
  run.Keys({"Enter", "Tab"});  // to the first, then the second
  EXPECT_TRUE(run.CursorOnRow(8));
  run.Text("5");
  run.Keys({"Home", "Left"});  // back from the second to the first
  EXPECT_TRUE(run.CursorOnRow(6));
  run.Keys({"Home", "Left"});  // back from the first: the last, on position 70
  EXPECT_TRUE(run.CursorOnRow(20));
  EXPECT_TRUE(run.CursorInColumn(80)) << "the last position is the last column";
  EXPECT_EQ(TrimRight(run.tmux.Line(20)), std::string(10, ' ') + "41C:\\") << "text in view";
  run.Text("Z");  // typed on the last position: on to the first field
  EXPECT_TRUE(run.CursorOnRow(6));
  run.Keys({"C-j"});
  ASSERT_TRUE(run.Ended());

  auto expected = WithMember(target.before, List, "23C:\\UTIL\\ML.EXE");
  expected = WithMember(expected, Arc, "5C:\\UTIL\\PKXARC.EXE");
  expected = WithMember(expected, Temp, "41C:\\" + std::string(64, ' ') + "Z");
  EXPECT_EQ(target.Bytes(), expected);
}

// Entered at its last position (Left from the next field), a field with a
// setting that fits shows its whole text with the cursor in the last column,
// and what is typed there lands on position 70, in view.
TEST(InstallerForm, EnteredAtItsEndAFieldKeepsItsTextInView) {
  Target target;
  Installer run(target);
  ASSERT_TRUE(run.ready);
  run.Keys({"Tab", "Home", "Left"});
  EXPECT_TRUE(run.CursorOnRow(6));
  EXPECT_TRUE(run.CursorInColumn(80));
  EXPECT_EQ(TrimRight(run.tmux.Line(6)), std::string(10, ' ') + "C:\\UTIL\\ML.EXE");
  run.Text("Q");
  EXPECT_TRUE(run.CursorOnRow(8)) << "typed on the last position: on to the next field";
  EXPECT_EQ(TrimRight(run.tmux.Line(6)),
            std::string(10, ' ') + "C:\\UTIL\\ML.EXE" + std::string(55, ' ') + "Q");
  run.Keys({"C-j"});
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(target.Bytes(),
            WithMember(target.before, List, "C:\\UTIL\\ML.EXE" + std::string(55, ' ') + "Q"));
}

struct EditCase {
  const char* name;
  std::vector<std::pair<bool, std::string>> input;  // true: key names, false: text
  Member member;
  std::string stored;
};

TEST(InstallerForm, EditingSequencesStoreWhatTheEditorMade) {
  auto keys = [](std::string k) { return std::pair<bool, std::string>{true, std::move(k)}; };
  auto text = [](std::string t) { return std::pair<bool, std::string>{false, std::move(t)}; };
  const std::vector<EditCase> cases = {
      {"overtype", {keys("IC"), text("D:")}, List, "D:\\UTIL\\ML.EXE"},
      {"shortened: the old characters stay behind the length",
       {keys("C-y"), text("ls -l")},
       List,
       "ls -l"},
      {"end, backspaces, typed",
       {keys("Down"), keys("End"), keys("BSpace"), keys("BSpace"), keys("BSpace"), text("COM")},
       Arc,
       "C:\\UTIL\\PKXARC.COM"},
      {"last word deleted, trailing blank trimmed",
       {keys("Down"), keys("Down"), keys("End"), keys("C-Left"), keys("C-t")},
       Lzh,
       "C:\\UTIL\\LHARC.EXE"},
      {"leading blanks trimmed",
       {keys("Down"), keys("Down"), keys("Down"), text("  ")},
       Zip,
       "C:\\UTIL\\PKUNZIP.EXE"},
      {"restore after edits",
       {keys("Up"), keys("Up"), text("junk"), keys("C-r"), text("D")},
       Macro,
       "DC:\\UTIL\\VELDOX.MAC"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Target target;
    Installer run(target);
    ASSERT_TRUE(run.ready);
    for (const auto& [isKey, s] : c.input) {
      if (isKey) {
        run.Keys({s});
      } else {
        run.Text(s);
      }
    }
    run.Keys({"C-j"});
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(target.Bytes(), WithMember(target.before, c.member, c.stored))
        << "stored: " << MemberValue(target.Bytes(), c.member);
  }
}

// A paste ends where the field ends: the first 70 characters are kept, the
// rest is dropped, and no other setting changes.
TEST(InstallerForm, APasteLongerThanTheFieldStaysInIt) {
  for (const std::size_t length : {std::size_t{89}, std::size_t{20000}}) {
    SCOPED_TRACE(length);
    std::string paste;
    while (paste.size() < length) paste += "D:\\LISTER.EXE;";
    paste.resize(length);
    Target target;
    Installer run(target);
    ASSERT_TRUE(run.ready);
    run.Keys({"C-y"});
    const std::string file = target.dir.File("paste.txt");
    WriteBytes(file, std::vector<std::uint8_t>(paste.begin(), paste.end()));
    run.tmux.Tmux({"load-buffer", file});
    run.tmux.Tmux({"paste-buffer", "-p", "-d"});
    run.tmux.WaitStable();
    run.Keys({"C-j"});
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(target.Bytes(), WithMember(target.before, List, paste.substr(0, 70)))
        << "stored: " << MemberValue(target.Bytes(), List) << " / "
        << MemberValue(target.Bytes(), Arc);
  }
}

TEST(InstallerForm, AcceptingWithoutEditsWritesEveryByteBack) {
  const std::string long79(79, 'L');
  std::string long75;
  for (int i = 0; i < 75; ++i) long75 += static_cast<char>('a' + i % 26);
  const std::vector<std::vector<std::string>> targets = {
      {},
      {"--set", "list=" + long79, "--set", "temp=" + long75, "--fill-tail", "0xEE"},
      {"--len", "list=0", "--len", "temp=0", "--len", "arc=0", "--len", "lzh=0", "--len", "zip=0",
       "--len", "zoo=0", "--len", "pak=0", "--len", "macro=0"},
  };
  for (const auto& options : targets) {
    SCOPED_TRACE(options.empty() ? "defaults" : options[1]);
    Target target(options);
    Installer run(target);
    ASSERT_TRUE(run.ready);
    run.Keys({"C-j"});
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(target.Bytes(), target.before);
    ExpectDateSetTimeKept(target.path);
  }
}

TEST(InstallerForm, ASettingLongerThanTheFieldScrollsAndIsKeptWhole) {
  std::string value;
  for (int i = 0; i < 75; ++i) value += static_cast<char>('a' + i % 26);
  Target target({"--set", "list=" + value, "--fill-tail", "0xEE"});
  Installer run(target);
  ASSERT_TRUE(run.ready);
  EXPECT_EQ(run.tmux.Line(6), std::string(10, ' ') + value.substr(0, 70));

  run.Keys({"End"});
  run.Text("!");  // position 76; the cursor on 77 scrolls the text by 7
  const std::string edited = value + "!" + std::string(3, ' ');
  EXPECT_TRUE(run.LineBecomes(6, std::string(10, ' ') + edited.substr(7, 70)));
  EXPECT_TRUE(run.CursorInColumn(80));
  run.Keys({"Down", "Up"});  // left and entered again: shown from its start
  EXPECT_TRUE(run.LineBecomes(6, std::string(10, ' ') + value.substr(0, 70)));
  run.Keys({"C-j"});
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(target.Bytes(), WithMember(target.before, List, value + "!"));
}

TEST(InstallerForm, BytesBeyondEachLengthAreKept) {
  Target target({"--fill-tail", "0xEE"});
  Installer run(target);
  ASSERT_TRUE(run.ready);
  run.Keys({"End", "BSpace", "Down", "End"});  // shorten the first, lengthen the second
  run.Text("X");
  run.Keys({"C-j"});
  ASSERT_TRUE(run.Ended());
  auto expected = WithMember(target.before, List, "C:\\UTIL\\ML.EX");
  expected = WithMember(expected, Arc, "C:\\UTIL\\PKXARC.EXEX");
  const auto after = target.Bytes();
  EXPECT_EQ(after, expected);
  EXPECT_EQ(after[SlotOf(List) + 14], 'E');   // the dropped character stays in the slot
  EXPECT_EQ(after[SlotOf(List) + 15], 0xEE);  // and the old tail behind it
}

// ---- The mouse ------------------------------------------------------------------
// tmux hands the pane's input on as it comes, so the tests send the bytes a
// terminal sends for the mouse once the program has asked for its reports:
// CSI < button ; column ; row, then M for a press and m for a release.

std::string MouseReport(int button, int column, int row, bool press = true) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + (press ? "M" : "m");
}
std::string Click(int column, int row) {
  return MouseReport(0, column, row) + MouseReport(0, column, row, false);
}
constexpr int kWheelUp = 64, kWheelDown = 65;

// The pane's mouse modes as tmux keeps them for it.
std::string MouseModes(TmuxSession& t) {
  std::string s = t.Tmux({"display", "-p",
                          "standard=#{mouse_standard_flag} sgr=#{mouse_sgr_flag} "
                          "button=#{mouse_button_flag} all=#{mouse_all_flag}"});
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}
const std::string kMouseOn = "standard=1 sgr=1 button=0 all=0";
const std::string kMouseOff = "standard=0 sgr=0 button=0 all=0";

TEST(InstallerFormMouse, AClickOnAPromptOrOnAFieldsTextMovesThereAndTheModesEndWithTheRun) {
  Target target;
  Installer run(target);
  ASSERT_TRUE(run.ready);
  EXPECT_EQ(MouseModes(run.tmux), kMouseOn) << "button reports in the SGR encoding, no motion";
  run.Bytes(Click(5, 13));  // the fifth prompt, "Command to extract ZOO:"
  EXPECT_TRUE(run.CursorAt(11, 14));
  run.Keys({"Up"});
  EXPECT_TRUE(run.CursorAt(11, 12));
  run.Bytes(Click(60, 14));  // its text, past the end of the setting
  EXPECT_TRUE(run.CursorAt(11, 14));
  run.Keys({"Down"});
  EXPECT_TRUE(run.CursorAt(11, 16));
  run.Bytes(Click(24, 13));  // just past the prompt's end: nothing
  run.Bytes(Click(23, 13));  // its last character
  EXPECT_TRUE(run.CursorAt(11, 14));
  run.Keys({"Escape"});
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(MouseModes(run.tmux), kMouseOff);
}

TEST(InstallerFormMouse, AnEditLeftByAClickIsStoredOnAccept) {
  Target target;
  Installer run(target);
  ASSERT_TRUE(run.ready);
  run.Bytes(Click(30, 14));  // the ZOO command's text: its start
  EXPECT_TRUE(run.CursorAt(11, 14));
  run.Text("X");
  run.Bytes(Click(2, 7));  // the ARC prompt: the ZOO edit goes to its member
  EXPECT_TRUE(run.CursorAt(11, 8));
  run.Text("Y");
  run.Keys({"C-j"});
  ASSERT_TRUE(run.Ended());
  auto expected = WithMember(target.before, Zoo, 'X' + MemberValue(target.before, Zoo));
  expected = WithMember(expected, Arc, 'Y' + MemberValue(target.before, Arc));
  EXPECT_EQ(target.Bytes(), expected);
}

TEST(InstallerFormMouse, TheWheelMovesOneFieldPerNotchAndWrapsAsUpAndDownDo) {
  Target target;
  Installer run(target);
  ASSERT_TRUE(run.ready);
  const std::pair<int, int> notches[] = {
      // clang-format off
      {kWheelDown, 8},
      {kWheelDown, 10},
      {kWheelUp, 8},
      {kWheelUp, 6},
      {kWheelUp, 20},
      {kWheelDown, 6},
  };
  // clang-format on
  for (auto [button, row] : notches) {
    run.Bytes(MouseReport(button, 40, 3));
    EXPECT_TRUE(run.CursorAt(11, row)) << "wheel " << button << " to row " << row;
  }
  run.Keys({"Escape"});
  ASSERT_TRUE(run.Ended());
}

// Aimed at the fifth field's text unless said: none of these moves, and
// none of their bytes is typed.
TEST(InstallerFormMouse, OtherButtonsModifiersReleasesAndClicksOffTheFieldsDoNothing) {
  Target target;
  Installer run(target);
  ASSERT_TRUE(run.ready);
  const std::pair<const char*, std::string> reports[] = {
      {"a click on row 22", Click(30, 22)},
      {"a click on the title", Click(5, 2)},
      {"a click on an instruction line", Click(60, 3)},
      {"a click left of a field's text", Click(10, 14)},
      {"a click past column 80", Click(81, 14)},
      {"column 296 (40 in a byte)", Click(296, 14)},
      {"row 270 (14 in a byte)", Click(30, 270)},
      {"the right button", MouseReport(2, 30, 14) + MouseReport(2, 30, 14, false)},
      {"the middle button", MouseReport(1, 30, 14) + MouseReport(1, 30, 14, false)},
      {"Shift", MouseReport(4, 30, 14)},
      {"Alt", MouseReport(8, 30, 14)},
      {"Ctrl", MouseReport(16, 30, 14)},
      {"a release alone", MouseReport(0, 30, 14, false)},
      {"a drag", MouseReport(32, 30, 14)},
      {"the horizontal wheel", MouseReport(66, 30, 14)},
      {"an X10 click", std::string("\x1b[M ") + char(32 + 30) + char(32 + 14)},
  };
  for (const auto& [what, bytes] : reports) {
    run.Bytes(bytes);
    EXPECT_TRUE(run.CursorAt(11, 6)) << what;
  }
  run.Text("Q");
  EXPECT_TRUE(run.LineBecomes(6, std::string(10, ' ') + "Q" + MemberValue(target.before, List)));
  run.Keys({"Escape"});
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(target.Bytes(), target.before);
}

TEST(InstallerFormMouse, NoReportsAreAskedForWithVeldoxMouse0OrWhereTheTerminalHasNone) {
  struct Case {
    const char* name;
    std::string term;
    std::vector<std::string> env;
  };
  for (const Case& c : {Case{"VELDOX_MOUSE=0", "tmux-256color", {"VELDOX_MOUSE=0"}},
                        Case{"vt220", "vt220", {}}, Case{"the Linux console", "linux", {}}}) {
    SCOPED_TRACE(c.name);
    Target target;
    TmuxOptions o = Installer::Options(target);
    o.Term = c.term;
    o.Env = c.env;
    Installer run({"veldox.exe"}, o);
    ASSERT_TRUE(run.ready);
    EXPECT_EQ(MouseModes(run.tmux), kMouseOff);
    run.Bytes(Click(5, 13));  // as a terminal that sends reports unasked would
    run.Text("Q");
    EXPECT_TRUE(run.LineBecomes(6, std::string(10, ' ') + "Q" + MemberValue(target.before, List)));
    EXPECT_TRUE(run.CursorAt(12, 6));
    run.Keys({"Escape"});
    ASSERT_TRUE(run.Ended());
  }
}

}  // namespace
