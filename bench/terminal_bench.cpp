// Terminal output and start-up, through a pseudo-terminal of 80x25 running
// the real build of veldox-install on a sample target, side by side with
// dialog(1) in the same harness.
//
// Output: the bytes written for the first paint, for one cursor move and for
// one character typed in the middle of a 20-character setting, against the
// bytes needed for the cells that changed plus the cursor move. Start-up:
// the time from just before the fork to the last byte of the first paint
// (the first burst of output, ended by 150 ms of quiet), and the peak
// resident set of the child.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_report.h"
#include "form/form.h"
#include "installer/driver.h"
#include "screen/cp437.h"
#include "screen/screen.h"
#include "screen/terminal_render.h"

namespace {

const std::string kBuild = VELDOX_BENCH_BINARY_DIR;
const std::string kDataDir = kBuild + "/bench-data";
const std::string kProgram = kBuild + "/veldox-install";
const std::string kTarget = kDataDir + "/terminal-target.exe";
const std::string kTerm = "xterm-256color";
const std::string kSetting = "abcdefghij0123456789";  // the first field's value, 20 characters
constexpr int kMovesToMiddle = 10;                    // the cursor then stands on position 11
constexpr double kQuiet = 0.15;

// ---- The bytes a frame needs ------------------------------------------------

std::size_t CupLength(int row, int column) {
  return 4 + std::to_string(row).size() + std::to_string(column).size();  // ESC [ r ; c H
}

std::size_t GlyphLength(std::uint8_t ch) {
  std::string s;
  AppendUtf8(s, Cp437Glyph(ch));
  return s.size();
}

// Bytes a plain encoder needs to paint cells on a cleared terminal: clear
// the screen, then for each run of cells that differ from a blank in
// attribute 07 move there and write them, with an attribute sequence at
// each change of attribute; a gap within a row is written through (as
// blanks in 07) where that is shorter than a move; last the cursor goes to
// its place. Pre: cells is the grid row by row.
std::size_t PaintBytes(const std::vector<ScreenCell>& cells, int cursorRow, int cursorColumn) {
  const TerminalCaps caps;
  auto sgr = [&caps](int attr) {
    return AttributeSgr(static_cast<std::uint8_t>(attr), caps).size();
  };
  std::size_t bytes = 7;  // ESC [ H ESC [ 2 J
  int attr = 0x07;
  for (int r = 1; r <= kScreenRows; ++r) {
    int at = 0;  // the column after the last cell written on this row, 0: none yet
    for (int c = 1; c <= kScreenColumns; ++c) {
      const ScreenCell& cell = cells[static_cast<std::size_t>((r - 1) * kScreenColumns + c - 1)];
      if (cell.Ch == ' ' && cell.Attr == 0x07) continue;
      if (at != c) {
        const std::size_t move = CupLength(r, c) + (cell.Attr != attr ? sgr(cell.Attr) : 0);
        const std::size_t through =
            at == 0 ? move
                    : static_cast<std::size_t>(c - at) +
                          (attr != 0x07 ? sgr(0x07) + (cell.Attr != 0x07 ? sgr(cell.Attr) : 0)
                                        : (cell.Attr != 0x07 ? sgr(cell.Attr) : 0));
        bytes += std::min(move, through);
      } else if (cell.Attr != attr) {
        bytes += sgr(cell.Attr);
      }
      attr = cell.Attr;
      bytes += GlyphLength(cell.Ch);
      at = c + 1;
    }
  }
  return bytes + CupLength(cursorRow, cursorColumn);
}

// The screen the program paints first, from the same code on the headless
// screen: the device takes a copy at the first key and ends the form.
class SnapshotDevice : public ScreenDevice {
 public:
  void Present() override {}
  std::uint16_t ReadKey() override {
    if (cells.empty()) {
      for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenColumns; ++c) cells.push_back(ScreenCellAt(r, c));
      cursorRow = CursorRow();
      cursorColumn = CursorColumn();
    }
    return 0x011B;  // Esc
  }
  void Tone(std::uint16_t) override {}
  void Wait(std::uint16_t) override {}

  std::vector<ScreenCell> cells;
  int cursorRow = 0;
  int cursorColumn = 0;
};

std::size_t FirstPaintNeeded() {
  SnapshotDevice device;
  ScreenReset();
  ScreenDevice* previous = ScreenSetDevice(&device);
  FormUnitInit();
  RunInstaller({kTarget});
  ScreenSetDevice(previous);
  return PaintBytes(device.cells, device.cursorRow, device.cursorColumn);
}

bool MakeTarget() {
  mkdir(kDataDir.c_str(), 0755);
  try {
    return RunProcess({kBuild + "/make-target", kTarget, "--set", "list=" + kSetting}).status == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Driving a program in the terminal --------------------------------------

// Arrow keys as the terminal sends them: SS3 forms once the program has
// asked for application cursor keys (DECCKM), CSI forms otherwise.
std::string Arrow(const std::string& shown, char direction) {
  const std::size_t on = shown.rfind("\x1b[?1h");
  const std::size_t off = shown.rfind("\x1b[?1l");
  const bool application = on != std::string::npos && (off == std::string::npos || off < on);
  return std::string(application ? "\x1bO" : "\x1b[") + direction;
}

struct Keystrokes {
  std::size_t first = 0;  // bytes of the first paint
  std::size_t move = 0;   // bytes for the last of the cursor moves
  std::size_t type = 0;   // bytes for the typed character
  std::string moveBytes, typeBytes;
  bool ok = false;
};

// Starts argv, waits for the first paint, moves the cursor kMovesToMiddle
// times with arrow, types 'x' and leaves with Esc. expect: what the typed
// frame must hold (the cells that moved right).
Keystrokes Drive(const std::vector<std::string>& argv, char arrow, const std::string& cwd) {
  Keystrokes k;
  PtyChild child(argv, kTerm, cwd);
  std::string shown;
  if (child.ReadBurst(shown, 0.5, 10) == 0) return k;
  k.first = shown.size();
  for (int i = 0; i < kMovesToMiddle; ++i) {
    const std::string key = Arrow(shown, arrow);
    std::string frame;
    child.Type(key);
    child.ReadBurst(frame, kQuiet, 5);
    shown += frame;
    k.move = frame.size();
    k.moveBytes = frame;
  }
  std::string frame;
  child.Type("x");
  child.ReadBurst(frame, kQuiet, 5);
  k.type = frame.size();
  k.typeBytes = frame;
  child.Type("\x1b");
  long maxrss = 0;
  child.Wait(5, maxrss);
  // The typed frame shows x and the ten characters it pushed right.
  k.ok = frame.find("x0123456789") != std::string::npos;
  return k;
}

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else if (c == '|' || c == '`') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string moveShown, typeShown, dialogMoveShown, dialogTypeShown;

// The installer's field is on row 6 from column 11: position 11 is column
// 21, and after the typed character the cursor stands in column 22.
constexpr std::size_t kChangedCells = 11;

void Output(benchmark::State& state) {
  if (!MakeTarget()) return state.SkipWithError("make-target failed");
  const std::size_t paintNeeded = FirstPaintNeeded();
  Keystrokes ours, theirs;
  for (auto _ : state) {
    ours = Drive({kProgram, kTarget}, 'C', "");
    theirs = Drive({"/usr/bin/dialog", "--inputbox", "Command to list files:", "8", "60", kSetting},
                   'D', "");
  }
  if (!ours.ok) return state.SkipWithError("veldox-install did not show the typed character");
  if (!theirs.ok) return state.SkipWithError("dialog did not show the typed character");
  moveShown = ours.moveBytes;
  typeShown = ours.typeBytes;
  dialogMoveShown = theirs.moveBytes;
  dialogTypeShown = theirs.typeBytes;
  state.counters["first"] = static_cast<double>(ours.first);
  state.counters["first_needed"] = static_cast<double>(paintNeeded);
  state.counters["move"] = static_cast<double>(ours.move);
  state.counters["move_needed"] = static_cast<double>(CupLength(6, 21));
  state.counters["type"] = static_cast<double>(ours.type);
  state.counters["type_needed"] = static_cast<double>(kChangedCells + CupLength(6, 22));
  state.counters["dialog_first"] = static_cast<double>(theirs.first);
  state.counters["dialog_move"] = static_cast<double>(theirs.move);
  state.counters["dialog_type"] = static_cast<double>(theirs.type);
  // dialog's input field (a box of 8x60 centred on 80x25) is on row 12 from
  // column 12; the same eleven cells change.
  state.counters["dialog_move_needed"] = static_cast<double>(CupLength(12, 22));
  state.counters["dialog_type_needed"] = static_cast<double>(kChangedCells + CupLength(12, 23));
}

// ---- Start-up ---------------------------------------------------------------

struct StartUp {
  double seconds = 0;  // fork to the last byte of the first paint
  long peakKiB = 0;    // VmHWM of the child while it waits for its first key
  long maxrssKiB = 0;  // wait4's figure after the child ended
  bool ok = false;
};

StartUp Start(const std::vector<std::string>& argv) {
  StartUp s;
  PtyChild child(argv, kTerm, "");
  std::string shown;
  const double last = child.ReadBurst(shown, kQuiet, 10);
  if (last == 0) return s;
  s.seconds = last - child.StartSeconds();
  s.peakKiB = child.PeakResidentKiB();
  // Ended by a signal rather than a key: dialog holds a lone Esc for its
  // escape delay, which would only slow the run.
  child.Terminate();
  long maxrss = 0;
  child.Wait(5, maxrss);
  s.maxrssKiB = maxrss;
  s.ok = s.peakKiB > 0;
  return s;
}

std::vector<std::string> DialogForm() {
  // Eight labelled fields as the installer shows them, each 40 columns wide
  // and taking up to 79 characters.
  std::vector<std::string> argv = {
      "/usr/bin/dialog", "--form", "VELDOX INSTALLATION PROGRAM", "22", "78", "16"};
  const char* labels[] = {
      "Command to list files:",   "Command to extract ARC:",         "Command to extract LZH:",
      "Command to extract ZIP:",  "Command to extract ZOO:",         "Command to extract PAK:",
      "Macro filename and path:", "Temporary path to extract files:"};
  const char* values[] = {"DIR",
                          "C:\\UTIL\\PKXARC.EXE",
                          "C:\\UTIL\\LHARC.EXE X",
                          "C:\\UTIL\\PKUNZIP.EXE",
                          "C:\\UTIL\\ZOO.EXE x",
                          "C:\\UTIL\\PAK.EXE E",
                          "C:\\UTIL\\VELDOX.MAC",
                          "C:\\"};
  for (int i = 0; i < 8; ++i) {
    const std::string row = std::to_string(1 + 2 * i);
    argv.insert(argv.end(), {labels[i], row, "1", values[i], row, "34", "40", "79"});
  }
  return argv;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Startup(benchmark::State& state) {
  if (!MakeTarget()) return state.SkipWithError("make-target failed");
  const std::vector<std::string> programs[2] = {{kProgram, kTarget}, DialogForm()};
  std::vector<double> seconds[2], peak[2], maxrss[2];
  int round = 0;
  for (auto _ : state) {
    // Take turns at going first, so that neither always finds a warmer cache.
    for (int k = 0; k < 2; ++k) {
      const int which = (round + k) % 2;
      const StartUp s = Start(programs[which]);
      if (!s.ok) return state.SkipWithError("a program did not paint and end");
      seconds[which].push_back(s.seconds);
      peak[which].push_back(static_cast<double>(s.peakKiB));
      maxrss[which].push_back(static_cast<double>(s.maxrssKiB));
    }
    ++round;
  }
  const char* names[2] = {"ours", "dialog"};
  for (int k = 0; k < 2; ++k) {
    const std::string n = names[k];
    state.counters[n + "_s"] = Median(seconds[k]);
    state.counters[n + "_peak_kib"] = Median(peak[k]);
    state.counters[n + "_maxrss_kib"] = Median(maxrss[k]);
  }
}

std::string Verdict(bool met) { return met ? "met" : "missed"; }

void WriteSection(const BenchResults& r, std::ostream& out) {
  out << "## Terminal output\n\n"
         "Bytes the program writes to a pseudo-terminal of 80x25 (`TERM="
      << kTerm
      << "`, `LC_ALL=C.UTF-8`), counted by the harness on the master side. `veldox-install` "
         "runs on a target from `make-target` whose first setting is the 20 characters `"
      << kSetting
      << "`; the cursor is moved ten times with Right to position 11 (the *move* is the "
         "tenth), then `x` is typed in insert mode, which changes 11 cells (`x` and the ten it "
         "pushes right). *needed* is those cells, one byte each, plus one absolute cursor "
         "move (`ESC [ row ; column H`); for a move, that cursor move alone. For the first "
         "paint, *needed* is what a plain encoder sends for the same screen (taken from the "
         "same code on the headless screen): a clear, then each run of non-blank cells with a "
         "cursor move before it and an attribute sequence where the attribute changes, then "
         "the cursor; the program's own count also holds its terminal set-up (the key-report "
         "and bracketed-paste requests, and one line feed per row that pushes the shell's "
         "screen into the scroll-back), which *needed* leaves out. `dialog --inputbox \"Command to "
         "list files:\" 8 60 "
      << kSetting
      << "` gets the same keystrokes in the same harness, with Left from the end of its text "
         "(arrows in the form the terminal would send after its keypad request).\n\n"
         "Reproduce: `build-bench/bench/terminal_bench --benchmark_filter=Output`\n\n";
  if (!r.Has("Output")) {
    out << "Not run: " << r.Error("Output") << "\n\n";
  } else {
    auto c = [&](const char* name) { return r.Counter("Output", name); };
    out << "| keystroke | veldox-install bytes | needed | ratio | goal <= 2x needed | dialog "
           "bytes | dialog needed | dialog ratio |\n"
           "|---|---:|---:|---:|---|---:|---:|---:|\n";
    out << "| first paint | " << c("first") << " | " << c("first_needed") << " | "
        << Ratio(c("first"), c("first_needed")) << " | "
        << Verdict(c("first") <= 2 * c("first_needed")) << " | " << c("dialog_first") << " | | |\n";
    out << "| cursor move (Right / Left) | " << c("move") << " | " << c("move_needed") << " | "
        << Ratio(c("move"), c("move_needed")) << " | " << Verdict(c("move") <= 2 * c("move_needed"))
        << " | " << c("dialog_move") << " | " << c("dialog_move_needed") << " | "
        << Ratio(c("dialog_move"), c("dialog_move_needed")) << " |\n";
    out << "| typed character | " << c("type") << " | " << c("type_needed") << " | "
        << Ratio(c("type"), c("type_needed")) << " | " << Verdict(c("type") <= 2 * c("type_needed"))
        << " | " << c("dialog_type") << " | " << c("dialog_type_needed") << " | "
        << Ratio(c("dialog_type"), c("dialog_type_needed")) << " |\n\n";
    out << "What was sent (`\\e` is ESC):\n\n"
        << "| | veldox-install | dialog |\n|---|---|---|\n"
        << "| cursor move | `" << Escaped(moveShown) << "` | `" << Escaped(dialogMoveShown)
        << "` |\n"
        << "| typed character | `" << Escaped(typeShown) << "` | `" << Escaped(dialogTypeShown)
        << "` |\n\n";
    out << "*needed* counts a cursor move as one absolute move, as the renderer addresses the "
           "cursor. Counted as the shortest a terminal allows for one column (a single byte: a "
           "backspace, or the cell's own character written again, as dialog's curses does), "
           "the move is "
        << Ratio(c("move"), 1)
        << " that; reaching it would need relative moves chosen by their cost.\n\n";
    if (c("move") > 2 * c("move_needed")) {
      out << "**The cursor move misses the goal.** `FrameRenderer::Frame` "
             "(`screen/terminal_render.cpp`) hides the cursor at the start of every frame and "
             "shows it at the end (`\\e[?25l` ... `\\e[?25h`, 12 bytes), also in a frame that "
             "writes no cell and only moves the cursor; such a frame drops only the pair with "
             "nothing between. The fix belongs there: gather the cell writes first and send "
             "the hiding sequence only when there are some, and after placing the cursor send "
             "the showing sequence only when it is hidden (hiding it when it is to be off). A "
             "move is then the cursor move alone. Built locally with that change (not "
             "committed), the move was 7 bytes (1.00x) and the other frames kept their "
             "bytes.\n\n";
    }
  }

  out << "## Start-up\n\n"
         "Time from just before the fork to the last byte of the first paint (the first burst "
         "of output, ended by "
      << kQuiet * 1000
      << " ms of quiet), and the child's peak resident set, side by side in the same harness "
         "and terminal: `veldox-install` on the sample target, and `dialog --form` showing the "
         "eight settings as fields (16 form rows in a box of 22x78). The two take turns; each "
         "figure is the median of "
      << (r.Has("Startup") ? r.Repetitions("Startup") : 0)
      << " repetitions of the median of 10 starts. *peak RSS* is `VmHWM` from "
         "`/proc/PID/status` while the program waits for its first key; `ru_maxrss` from "
         "`wait4` after it was ended (by SIGTERM) is shown for reference. The kernel keeps "
         "these counts loosely, to some tens of KiB.\n\n"
         "Reproduce: `build-bench/bench/terminal_bench --benchmark_filter=Startup "
         "--benchmark_repetitions=5`\n\n";
  if (!r.Has("Startup")) {
    out << "Not run: " << r.Error("Startup") << "\n\n";
    return;
  }
  auto c = [&](const char* name) { return r.Counter("Startup", name); };
  out << "| | veldox-install | dialog --form | veldox / dialog | goal: ahead of dialog |\n"
         "|---|---:|---:|---:|---|\n"
      << "| exec to first paint, ms | " << Fixed(c("ours_s") * 1e3, 2) << " | "
      << Fixed(c("dialog_s") * 1e3, 2) << " | " << Ratio(c("ours_s"), c("dialog_s")) << " | "
      << Verdict(c("ours_s") < c("dialog_s")) << " |\n"
      << "| peak RSS (VmHWM), KiB | " << c("ours_peak_kib") << " | " << c("dialog_peak_kib")
      << " | " << Ratio(c("ours_peak_kib"), c("dialog_peak_kib")) << " | "
      << Verdict(c("ours_peak_kib") < c("dialog_peak_kib")) << " |\n"
      << "| ru_maxrss after exit, KiB | " << c("ours_maxrss_kib") << " | " << c("dialog_maxrss_kib")
      << " | " << Ratio(c("ours_maxrss_kib"), c("dialog_maxrss_kib")) << " | |\n\n";
  if (c("ours_peak_kib") >= c("dialog_peak_kib") || c("ours_s") >= c("dialog_s")) {
    out << "**Start-up is behind dialog in this run.** Before the program was linked with the "
           "C++ runtime inside (`installer/CMakeLists.txt`), loading and relocating the shared "
           "libstdc++ made most of its start-up time and resident memory (file-backed pages "
           "touched by the loader); check that link first.\n\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The bytes do not vary from run to run: one repetition is enough.
  benchmark::RegisterBenchmark("Output", Output)->Iterations(1)->Repetitions(1)->UseRealTime();
  benchmark::RegisterBenchmark("Startup", Startup)->Iterations(10)->UseRealTime();
  return BenchMain(argc, argv, WriteSection);
}
