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
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"
#include "bench_report.h"
#include "form/form.h"
#include "installer/driver.h"
#include "screen/cp437.h"
#include "screen/key_words.h"
#include "screen/scan_codes.h"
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

// ESC [ row ; column H, a parameter of 1 left out (ESC [ row H, ESC [ H).
std::size_t CupLength(int row, int column) {
  if (column == 1) return row == 1 ? 3 : 3 + std::to_string(row).size();
  return 4 + std::to_string(row).size() + std::to_string(column).size();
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
  void Present(const ScreenSnapshot&) override {}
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
  // The typed frame shows x (and the ten characters it pushed right, or
  // inserts x before them).
  k.ok = frame.find('x') != std::string::npos;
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

// ---- A session of editing keys ----------------------------------------------

enum class Edit { Char, Left, Right, Home, End, Backspace, Del };

struct SessionKey {
  Edit edit;
  char ch = 0;         // for Edit::Char
  bool atEnd = false;  // for Edit::Char: typed with the cursor after the text
};

constexpr int kSessionKeys = 1000;
constexpr std::size_t kMaxText = 30;  // short of every program's field width

// kSessionKeys editing keys in the first setting, all of which change the
// text or move the cursor, from a model of a line editor in insert mode
// that starts with the cursor at the end of kSetting: words typed at the
// end and now and then in the middle, moves by character and to either
// end, and deletes on either side. The same keys on every run.
std::vector<SessionKey> SessionKeys() {
  std::vector<SessionKey> keys;
  std::uint32_t state = 2026;
  auto next = [&state](std::uint32_t n) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state % n;
  };
  std::size_t length = kSetting.size(), at = length;
  auto add = [&](Edit e, char ch = 0) {
    if (keys.size() < static_cast<std::size_t>(kSessionKeys)) keys.push_back({e, ch, at == length});
  };
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789 .-/\\";
  add(Edit::End);  // where the field's cursor starts differs from program to program
  while (keys.size() < static_cast<std::size_t>(kSessionKeys)) {
    const std::uint32_t pick = next(100);
    if (pick < 45) {  // a word at the end
      if (at != length) add(Edit::End);
      at = length;
      for (std::uint32_t n = 1 + next(8); n > 0 && length < kMaxText; --n, ++length, ++at)
        add(Edit::Char, letters[next(sizeof letters - 1)]);
    } else if (pick < 55) {  // a few characters where the cursor is
      for (std::uint32_t n = 1 + next(3); n > 0 && length < kMaxText; --n, ++length, ++at)
        add(Edit::Char, letters[next(26)]);
    } else if (pick < 75) {  // moves by character
      const bool left = next(2) == 0;
      for (std::uint32_t n = 1 + next(5); n > 0; --n) {
        if (left && at > 0) {
          add(Edit::Left);
          --at;
        } else if (!left && at < length) {
          add(Edit::Right);
          ++at;
        }
      }
    } else if (pick < 80) {  // to one end
      if (next(2) == 0 && at > 0) {
        add(Edit::Home);
        at = 0;
      } else if (at < length) {
        add(Edit::End);
        at = length;
      }
    } else {  // deletes, keeping a few characters
      const bool back = next(3) != 0;
      for (std::uint32_t n = 1 + next(4); n > 0 && length > 3; --n) {
        if (back && at > 0) {
          add(Edit::Backspace);
          --at;
          --length;
        } else if (!back && at < length) {
          add(Edit::Del);
          --length;
        }
      }
    }
  }
  return keys;
}

std::uint16_t KeyWordOf(const SessionKey& k) {
  switch (k.edit) {
    case Edit::Char:
      return CharKeyWord(static_cast<std::uint8_t>(k.ch));
    case Edit::Left:
      return KeyLeft;
    case Edit::Right:
      return KeyRight;
    case Edit::Home:
      return KeyHome;
    case Edit::End:
      return KeyEnd;
    case Edit::Backspace:
      return KeyBackspace;
    case Edit::Del:
      return KeyDel;
  }
  return 0;
}

// The bytes the terminal (xterm's keys: Backspace 7F) sends for the key,
// in application mode once the program has asked for it.
std::string KeyBytes(const SessionKey& k, const std::string& shown) {
  const std::size_t on = shown.rfind("\x1b[?1h");
  const std::size_t off = shown.rfind("\x1b[?1l");
  const bool application = on != std::string::npos && (off == std::string::npos || off < on);
  const std::string lead = application ? "\x1bO" : "\x1b[";
  switch (k.edit) {
    case Edit::Char:
      return std::string(1, k.ch);
    case Edit::Left:
      return lead + "D";
    case Edit::Right:
      return lead + "C";
    case Edit::Home:
      return lead + "H";
    case Edit::End:
      return lead + "F";
    case Edit::Backspace:
      return "\x7f";
    case Edit::Del:
      return "\x1b[3~";
  }
  return {};
}

// ---- The true minimum per key ---------------------------------------------------

std::size_t Digits(int n) { return std::to_string(n).size(); }

using Grid = std::vector<ScreenCell>;

const ScreenCell& At(const Grid& g, int row, int column) {
  return g[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
}

// What the terminal shows for a cell differs: its character, or its
// attribute (for a blank, only where the colours it shows differ).
bool Differs(const ScreenCell& a, const ScreenCell& b) {
  if (a.Ch != b.Ch) return true;
  if (a.Attr == b.Attr) return false;
  const bool blank = a.Ch == ' ' || a.Ch == 0 || a.Ch == 0xFF;
  const TerminalCaps caps;
  return !blank || ((a.Attr ^ b.Attr) & 0xF0) != 0 ||
         AttributeSgr(a.Attr, caps) != AttributeSgr(b.Attr, caps);
}

// The fewest bytes that take the cursor from (row, column) to (toRow,
// toColumn), choosing among an absolute move, the relative moves (CSI n
// A/B/C/D, one byte for a backspace, a carriage return and a line feed) and,
// to the right on one row, writing the cells in between again (when they all
// have the attribute in force). Pre: the cells on the way hold what the
// terminal shows.
std::size_t MoveBytes(const Grid& g, int attr, int row, int column, int toRow, int toColumn) {
  if (row == toRow && column == toColumn) return 0;
  auto rightOnRow = [&](int r, int from, int to) -> std::size_t {  // from < to
    const int d = to - from;
    std::size_t best = d == 1 ? 3 : 3 + Digits(d);
    std::size_t through = 0;
    for (int c = from; c < to && through < best; ++c) {
      const ScreenCell& cell = At(g, r, c);
      through = cell.Attr == attr ? through + GlyphLength(cell.Ch) : best;
    }
    return std::min(best, through);
  };
  auto horizontal = [&](int r, int from, int to) -> std::size_t {
    if (from == to) return 0;
    if (to > from) return rightOnRow(r, from, to);
    const int d = from - to;
    std::size_t best = std::min<std::size_t>(static_cast<std::size_t>(d), 3 + Digits(d));
    best = std::min(best, 1 + (to == 1 ? 0 : rightOnRow(r, 1, to)));  // CR, then right
    return best;
  };
  std::size_t best = CupLength(toRow, toColumn);
  if (row == 0 || column == 0) return best;  // the cursor's place is not known
  const int down = toRow - row;
  const std::size_t vertical = down == 0    ? 0
                               : down == 1  ? 1  // line feed
                               : down == -1 ? 3
                                            : 3 + Digits(down < 0 ? -down : down);
  return std::min(best, vertical + horizontal(toRow, column, toColumn));
}

struct Shown {
  Grid grid;
  int row = 0, column = 0;  // the cursor
  int attr = -1;            // the attribute in force
};

// One row brought from what the terminal shows (shownRow; known: whether
// the terminal's cell is known at all) to grid's, from its first changed
// cell, first, with shift characters inserted (> 0) or deleted (< 0) there
// by CSI n @ or CSI n P; the cursor moves from (r0, c0), ending where the
// last write leaves it, or at cursorColumn (> 0) on this row. The blanks
// the terminal makes in a shift are plain where the attribute in force is
// 07, else not known (terminals give them the background in force, some its
// reverse video too), so they are written. Returns the bytes.
std::size_t RowBytes(std::vector<ScreenCell> shownRow, std::vector<bool> known, const Grid& grid,
                     int r, int first, int shift, int cursorColumn, int& r0, int& c0, int& attr) {
  const TerminalCaps caps;
  std::size_t bytes = 0;
  if (shift != 0) {
    bytes += MoveBytes(grid, attr, r0, c0, r, first);
    r0 = r;
    c0 = first;
    const int n = shift > 0 ? shift : -shift;
    bytes += n == 1 ? 3 : 3 + Digits(n);
    const auto at = static_cast<std::ptrdiff_t>(first - 1);
    if (shift > 0) {
      std::copy_backward(shownRow.begin() + at, shownRow.end() - n, shownRow.end());
      std::copy_backward(known.begin() + at, known.end() - n, known.end());
    } else {
      std::copy(shownRow.begin() + at + n, shownRow.end(), shownRow.begin() + at);
      std::copy(known.begin() + at + n, known.end(), known.begin() + at);
    }
    const int from = shift > 0 ? first : kScreenColumns - n + 1;
    for (int c = from; c < from + n; ++c) {
      shownRow[static_cast<std::size_t>(c - 1)] = ScreenCell{' ', 0x07};
      known[static_cast<std::size_t>(c - 1)] = attr == 0x07;
    }
  }
  for (int c = first; c <= kScreenColumns; ++c) {
    const ScreenCell& cell = At(grid, r, c);
    const auto i = static_cast<std::size_t>(c - 1);
    if (known[i] && !Differs(shownRow[i], cell)) continue;
    bytes += MoveBytes(grid, attr, r0, c0, r, c);
    if (cell.Attr != attr) {
      bytes += AttributeSgr(cell.Attr, caps).size();
      attr = cell.Attr;
    }
    bytes += GlyphLength(cell.Ch);
    r0 = r;
    c0 = c + 1 > kScreenColumns ? 0 : c + 1;
    if (c0 == 0) r0 = 0;
  }
  if (cursorColumn > 0) {
    bytes += MoveBytes(grid, attr, r0, c0, r, cursorColumn);
    r0 = r;
    c0 = cursorColumn;
  }
  return bytes;
}

// The fewest bytes that bring the terminal from what it shows to grid with
// the cursor at (row, column): every changed cell written once, in one pass
// from the first to the last, the moves between them and to the cursor the
// shortest there are, an attribute sequence (as the program writes them)
// where a written cell's attribute is not the one in force; in each row,
// where that is shorter, the rest of the row shifted first by inserting or
// deleting up to 8 characters at its first changed cell (CSI n @, CSI n P,
// which xterm's terminfo entry has as ich and dch). Updates shown.
std::size_t NeededBytes(Shown& shown, const Grid& grid, int row, int column) {
  std::size_t bytes = 0;
  int r0 = shown.row, c0 = shown.column;
  int attr = shown.attr;
  for (int r = 1; r <= kScreenRows; ++r) {
    int first = 1;
    while (first <= kScreenColumns && !Differs(At(shown.grid, r, first), At(grid, r, first)))
      ++first;
    if (first > kScreenColumns) continue;
    const auto begin = shown.grid.begin() + (r - 1) * kScreenColumns;
    const std::vector<ScreenCell> shownRow(begin, begin + kScreenColumns);
    const std::vector<bool> known(kScreenColumns, true);
    const int cursorColumn = r == row ? column : 0;
    int bestShift = 0;
    std::size_t best = 0;
    for (int shift = 0; shift <= 16; ++shift) {
      const int s = shift == 0 ? 0 : shift % 2 == 1 ? (shift + 1) / 2 : -(shift / 2);
      if (s != 0 && (s > 0 ? s : -s) > kScreenColumns - first) continue;
      int r1 = r0, c1 = c0, a1 = attr;
      const std::size_t n = RowBytes(shownRow, known, grid, r, first, s, cursorColumn, r1, c1, a1);
      if (shift == 0 || n < best) {
        best = n;
        bestShift = s;
      }
    }
    RowBytes(shownRow, known, grid, r, first, bestShift, cursorColumn, r0, c0, attr);
    bytes += best;
    // The cursor's move is counted with its row.
    if (r == row) {
      r0 = row;
      c0 = column;
    }
  }
  bytes += MoveBytes(grid, attr, r0, c0, row, column);
  shown = {grid, row, column, attr};
  return bytes;
}

// Runs the installer on the headless screen with the session's keys and
// takes the true minimum of each key's change from the screens it draws.
class MinimumDevice : public ScreenDevice {
 public:
  explicit MinimumDevice(std::vector<SessionKey> keys) : keys_(std::move(keys)) {}
  void Present(const ScreenSnapshot&) override {}
  std::uint16_t ReadKey() override {
    Grid grid;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenColumns; ++c) grid.push_back(ScreenCellAt(r, c));
    if (next_ == 0) {
      // The first paint: the terminal shows it, the cursor at its place,
      // the attribute in force that of the last cell it had to write (the
      // last that is no blank of a clear), as the paint goes row by row.
      const ScreenCell blank{' ', CurrentAttribute};
      int attr = CurrentAttribute;
      for (const ScreenCell& cell : grid)
        if (Differs(blank, cell)) attr = cell.Attr;
      shown_ = {grid, CursorRow(), CursorColumn(), attr};
    } else {
      perKey.push_back(NeededBytes(shown_, grid, CursorRow(), CursorColumn()));
    }
    if (next_ == keys_.size()) return KeyEsc;
    return KeyWordOf(keys_[next_++]);
  }
  void Tone(std::uint16_t) override {}
  void Wait(std::uint16_t) override {}

  std::vector<std::size_t> perKey;

 private:
  std::vector<SessionKey> keys_;
  std::size_t next_ = 0;
  Shown shown_;
};

std::vector<std::size_t> SessionNeeded(const std::vector<SessionKey>& keys) {
  MinimumDevice device(keys);
  ScreenReset();
  ScreenDevice* previous = ScreenSetDevice(&device);
  FormUnitInit();
  RunInstaller({kTarget});
  ScreenSetDevice(previous);
  return device.perKey;
}

struct SessionRun {
  std::size_t bytes = 0;             // all the keys' answers
  std::vector<std::size_t> perKey;   // each key's answer
  std::vector<std::string> answers;  // the first few, for the report
  long allocations = -1;             // from alloc-count, when preloaded
  bool ok = false;
};

const std::string kAllocCount = kBuild + "/bench/alloc-count.so";

// Starts argv in the terminal, waits for its first paint, then types the
// keys one at a time, each once the answer to the one before has come
// (ended by 10 ms of quiet; a key with no answer waits 300 ms). With
// countAllocations, the program runs under alloc-count.
SessionRun Session(const std::vector<std::string>& argv, const std::vector<SessionKey>& keys,
                   bool countAllocations) {
  SessionRun run;
  const std::string countFile = kDataDir + "/alloc-count.txt";
  std::vector<std::string> env;
  if (countAllocations) {
    std::remove(countFile.c_str());
    env = {"LD_PRELOAD=" + kAllocCount, "VELDOX_ALLOC_COUNT_FILE=" + countFile};
  }
  PtyChild child(argv, kTerm, "", env);
  std::string shown;
  if (child.ReadBurst(shown, 0.5, 10) == 0) return run;
  for (const SessionKey& key : keys) {
    child.Type(KeyBytes(key, shown));
    std::string answer;
    const std::size_t n = child.ReadReply(answer, 0.01, 0.3);
    run.perKey.push_back(n);
    run.bytes += n;
    if (run.answers.size() < 40) run.answers.push_back(answer);
    shown += answer;
  }
  child.Type("\x1b");
  long maxrss = 0;
  child.Wait(5, maxrss);
  if (countAllocations) {
    std::ifstream in(countFile);
    if (!(in >> run.allocations)) run.allocations = -1;
  }
  run.ok = true;
  return run;
}

std::vector<SessionKey> sessionKeys;
std::vector<std::size_t> sessionNeeded;
SessionRun ourSession, dialogSession, whiptailSession;

void KeySession(benchmark::State& state) {
  if (!MakeTarget()) return state.SkipWithError("make-target failed");
  sessionKeys = SessionKeys();
  sessionNeeded = SessionNeeded(sessionKeys);
  if (sessionNeeded.size() != sessionKeys.size())
    return state.SkipWithError("the headless run did not take every key");
  SessionRun& dialog = dialogSession;
  SessionRun& whiptail = whiptailSession;
  SessionRun none;
  for (auto _ : state) {
    ourSession = Session({kProgram, kTarget}, sessionKeys, true);
    none = Session({kProgram, kTarget}, {}, true);
    dialog =
        Session({"/usr/bin/dialog", "--inputbox", "Command to list files:", "8", "60", kSetting},
                sessionKeys, false);
    whiptail =
        Session({"/usr/bin/whiptail", "--inputbox", "Command to list files:", "8", "60", kSetting},
                sessionKeys, false);
  }
  if (!ourSession.ok || !none.ok) return state.SkipWithError("veldox-install did not paint");
  std::size_t needed = 0;
  for (std::size_t n : sessionNeeded) needed += n;
  state.counters["keys"] = static_cast<double>(sessionKeys.size());
  state.counters["ours"] = static_cast<double>(ourSession.bytes);
  state.counters["needed"] = static_cast<double>(needed);
  state.counters["dialog"] = dialog.ok ? static_cast<double>(dialog.bytes) : -1;
  state.counters["whiptail"] = whiptail.ok ? static_cast<double>(whiptail.bytes) : -1;
  state.counters["allocs_session"] = static_cast<double>(ourSession.allocations);
  state.counters["allocs_none"] = static_cast<double>(none.allocations);
}

// ---- Single keystrokes ----------------------------------------------------------

std::string moveShown, typeShown, dialogMoveShown, dialogTypeShown, whiptailMoveShown,
    whiptailTypeShown;

void Output(benchmark::State& state) {
  if (!MakeTarget()) return state.SkipWithError("make-target failed");
  const std::size_t paintNeeded = FirstPaintNeeded();
  // The same keys on the headless screen give each one's true minimum.
  std::vector<SessionKey> keys(kMovesToMiddle, SessionKey{Edit::Right});
  keys.push_back({Edit::Char, 'x'});
  const std::vector<std::size_t> needed = SessionNeeded(keys);
  if (needed.size() != keys.size()) return state.SkipWithError("the headless run fell short");
  Keystrokes ours, dialog, whiptail;
  for (auto _ : state) {
    ours = Drive({kProgram, kTarget}, 'C', "");
    dialog = Drive({"/usr/bin/dialog", "--inputbox", "Command to list files:", "8", "60", kSetting},
                   'D', "");
    whiptail =
        Drive({"/usr/bin/whiptail", "--inputbox", "Command to list files:", "8", "60", kSetting},
              'D', "");
  }
  if (!ours.ok) return state.SkipWithError("veldox-install did not show the typed character");
  moveShown = ours.moveBytes;
  typeShown = ours.typeBytes;
  dialogMoveShown = dialog.moveBytes;
  dialogTypeShown = dialog.typeBytes;
  whiptailMoveShown = whiptail.moveBytes;
  whiptailTypeShown = whiptail.typeBytes;
  state.counters["first"] = static_cast<double>(ours.first);
  state.counters["first_needed"] = static_cast<double>(paintNeeded);
  state.counters["move"] = static_cast<double>(ours.move);
  state.counters["move_needed"] = static_cast<double>(needed[kMovesToMiddle - 1]);
  state.counters["type"] = static_cast<double>(ours.type);
  state.counters["type_needed"] = static_cast<double>(needed[kMovesToMiddle]);
  state.counters["dialog_first"] = dialog.ok ? static_cast<double>(dialog.first) : -1;
  state.counters["dialog_move"] = dialog.ok ? static_cast<double>(dialog.move) : -1;
  state.counters["dialog_type"] = dialog.ok ? static_cast<double>(dialog.type) : -1;
  state.counters["whiptail_first"] = whiptail.ok ? static_cast<double>(whiptail.first) : -1;
  state.counters["whiptail_move"] = whiptail.ok ? static_cast<double>(whiptail.move) : -1;
  state.counters["whiptail_type"] = whiptail.ok ? static_cast<double>(whiptail.type) : -1;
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

// ---- A paste of 1 MiB -----------------------------------------------------------

constexpr std::size_t kPasteBytes = 1 << 20;

struct PasteRun {
  double typed = 0;     // seconds from the paste's first byte to its last taken by the terminal
  double answered = 0;  // seconds from its first byte to the answer to the key typed after it
  bool ok = false;
};

// Starts argv in the terminal, waits for its first paint, then pastes
// kPasteBytes of a path (bracketed, as a terminal sends a paste) while the
// program's output is read, then types Home and waits for its answer
// (withAnswer). The bytes are taken by the terminal only as fast as the
// program reads them.
PasteRun Paste(const std::vector<std::string>& argv, bool withAnswer) {
  PasteRun run;
  PtyChild child(argv, kTerm, "");
  std::string shown;
  if (withAnswer && child.ReadBurst(shown, 0.5, 10) == 0) return run;
  if (!withAnswer) child.ReadBurst(shown, 0.3, 1);
  std::string text;
  while (text.size() < kPasteBytes) text += "D:\\LISTER.EXE;";
  text.resize(kPasteBytes);
  const std::string bytes = "\x1b[200~" + text + "\x1b[201~";
  std::atomic<bool> done{false};
  const double start = MonotonicSeconds();
  // Home follows the paste at once, as part of the same write.
  std::thread typist([&] {
    child.Type(withAnswer ? bytes + "\x1b[H" : bytes);
    run.typed = MonotonicSeconds() - start;
    done = true;
  });
  double last = 0;
  while (!done) last = std::max(last, child.ReadBurst(shown, 0.01, 0.05));
  typist.join();
  if (withAnswer) {
    // The answer to Home is the last output: it has come after 300 ms of quiet.
    last = std::max(last, child.ReadBurst(shown, 0.3, 60));
    if (last == 0) return run;
    run.answered = last - start;
    child.Type("\x1b");
  } else {
    child.Terminate();
  }
  long maxrss = 0;
  child.Wait(5, maxrss);
  run.ok = true;
  return run;
}

void PasteMiB(benchmark::State& state) {
  if (!MakeTarget()) return state.SkipWithError("make-target failed");
  std::vector<double> ours, reading, typed;
  for (auto _ : state) {
    const PasteRun program = Paste({kProgram, kTarget}, true);
    // The same bytes into the same terminal read by a program that does
    // nothing else: what reading them costs.
    const PasteRun reader = Paste({"/bin/sh", "-c", "stty raw -echo; exec cat >/dev/null"}, false);
    if (!program.ok || !reader.ok) return state.SkipWithError("a paste did not go through");
    ours.push_back(program.answered);
    typed.push_back(program.typed);
    reading.push_back(reader.typed);
  }
  state.counters["answered_s"] = Median(ours);
  state.counters["typed_s"] = Median(typed);
  state.counters["reading_s"] = Median(reading);
}

void WritePasteSection(const BenchResults& r, std::ostream& out) {
  out << "## A paste of 1 MiB\n\n"
         "`veldox-install` on the sample target in the same pseudo-terminal, its first field "
         "entered: 1 MiB of a path (`D:\\LISTER.EXE;` over and over) arrives as one bracketed "
         "paste, with Home typed right behind it. *answered* is the time from the paste's "
         "first byte to the last byte of the answer to Home; *reading alone* is the time "
         "the same bytes take through the same terminal into `cat >/dev/null` in raw mode. The "
         "field keeps its first 70 characters and the rest is dropped as it is read. Medians "
         "of "
      << (r.Has("PasteMiB") ? r.Repetitions("PasteMiB") : 0)
      << " repetitions of 3 pastes each.\n\n"
         "Reproduce: `build-bench/bench/terminal_bench --benchmark_filter=PasteMiB "
         "--benchmark_repetitions=3`\n\n";
  if (!r.Has("PasteMiB")) {
    out << "Not run: " << r.Error("PasteMiB") << "\n\n";
    return;
  }
  auto c = [&](const char* name) { return r.Counter("PasteMiB", name); };
  const double beyond = c("answered_s") - c("reading_s");
  out << "| | ms |\n|---|---:|\n"
      << "| answered, veldox-install | " << Fixed(c("answered_s") * 1e3, 1) << " |\n"
      << "| the paste and Home taken by the terminal, veldox-install | "
      << Fixed(c("typed_s") * 1e3, 1) << " |\n"
      << "| reading alone (`cat`) | " << Fixed(c("reading_s") * 1e3, 1) << " |\n"
      << "| beyond reading | " << Fixed(beyond * 1e3, 1) << " |\n\n"
      << "The goal, no more than a frame (16 ms) beyond reading the bytes: "
      << Verdict(beyond <= 0.016) << ".\n\n";
}

const char* KindName(const SessionKey& k) {
  switch (k.edit) {
    case Edit::Char:
      return k.atEnd ? "character typed at the end" : "character typed inside the text";
    case Edit::Left:
    case Edit::Right:
      return "Left, Right";
    case Edit::Home:
    case Edit::End:
      return "Home, End";
    case Edit::Backspace:
      return "Backspace";
    case Edit::Del:
      return "Del";
  }
  return "";
}

void WriteSessionSection(const BenchResults& r, std::ostream& out) {
  out << "## Editing keys in a terminal\n\n"
         "A scripted session of "
      << kSessionKeys << " editing keys in the first setting (`" << kSetting
      << "` at the start, the cursor first taken to its end): words typed at the end and now "
         "and then inside the text, Left and Right, Home and End, Backspace and Del, every key "
         "one that changes the text or moves the cursor, the text kept between 3 and "
      << kMaxText << " characters. Each program runs in a pseudo-terminal of 80x25 (`TERM=" << kTerm
      << "`, `LC_ALL=C.UTF-8`) and gets the keys one at a time as xterm sends them, each once "
         "the answer to the one before has come (ended by 10 ms of quiet); the harness counts "
         "every byte written. *dialog* and *whiptail* are `--inputbox \"Command to list "
         "files:\" 8 60 "
      << kSetting
      << "` with the same keys.\n\n"
         "*true minimum* is, for each key, the fewest bytes that bring the terminal from the "
         "screen before the key to the screen after it, worked out from the screens the same "
         "code draws on the headless screen: every cell that changed written once (1 byte for "
         "a plain character), the shortest way of moving the cursor to each and to its place "
         "afterwards (an absolute move, `CSI n A/B/C/D`, a backspace, a carriage return or a "
         "line feed, or the cells on the way written again), and an attribute sequence where a "
         "written cell's attribute is not the one in force; in each row, where it is shorter, "
         "the rest of the row first shifted by inserting or deleting up to 8 characters at its "
         "first changed cell (`CSI n @`, `CSI n P`: xterm's `ich` and `dch`; the blanks they "
         "make count as plain blanks where the attribute in force is plain, else they are "
         "written, since terminals differ in how they show them). A typed character at "
         "the cursor needs 1 byte, a move by one column 1 byte, a "
         "character typed inside the text 4 (`CSI @` and the character).\n\n"
         "Reproduce: `build-bench/bench/terminal_bench --benchmark_filter=KeySession`\n\n";
  if (!r.Has("KeySession")) {
    out << "Not run: " << r.Error("KeySession") << "\n\n";
    return;
  }
  auto c = [&](const char* name) { return r.Counter("KeySession", name); };
  const double keys = c("keys"), ours = c("ours"), needed = c("needed");
  auto row = [&](const char* name, double bytes, const std::string& goal) {
    out << "| " << name << " | " << (bytes < 0 ? std::string("not run") : Fixed(bytes, 0)) << " | "
        << (bytes < 0 ? std::string() : Fixed(bytes / keys, 2)) << " | "
        << (bytes < 0 ? std::string() : Ratio(bytes, needed)) << " | " << goal << " |\n";
  };
  out << "| | bytes for the session | per key | / true minimum | goal |\n"
         "|---|---:|---:|---:|---|\n";
  row("true minimum", needed, "");
  row("veldox-install", ours, "<= 1.05x true minimum: " + Verdict(ours <= 1.05 * needed));
  row("dialog", c("dialog"),
      c("dialog") < 0 ? "" : "veldox-install no more: " + Verdict(ours <= c("dialog")));
  row("whiptail", c("whiptail"),
      c("whiptail") < 0 ? "" : "veldox-install no more: " + Verdict(ours <= c("whiptail")));

  // By kind of key, from the run's own per-key figures.
  struct Sum {
    int count = 0;
    std::size_t ours = 0, needed = 0, dialog = 0, whiptail = 0;
  };
  std::vector<std::pair<std::string, Sum>> kinds;
  for (std::size_t i = 0; i < sessionKeys.size() && i < ourSession.perKey.size(); ++i) {
    const std::string name = KindName(sessionKeys[i]);
    auto it = std::find_if(kinds.begin(), kinds.end(), [&](auto& k) { return k.first == name; });
    if (it == kinds.end()) it = kinds.insert(kinds.end(), {name, Sum{}});
    Sum& sum = it->second;
    ++sum.count;
    sum.ours += ourSession.perKey[i];
    sum.needed += i < sessionNeeded.size() ? sessionNeeded[i] : 0;
    sum.dialog += i < dialogSession.perKey.size() ? dialogSession.perKey[i] : 0;
    sum.whiptail += i < whiptailSession.perKey.size() ? whiptailSession.perKey[i] : 0;
  }
  out << "\nBy kind of key (bytes per key):\n\n"
         "| key | keys | veldox-install | true minimum | dialog | whiptail |\n"
         "|---|---:|---:|---:|---:|---:|\n";
  for (const auto& [name, sum] : kinds) {
    const int count = sum.count;
    const auto perKey = [count](std::size_t bytes) {
      return Fixed(static_cast<double>(bytes) / count, 2);
    };
    out << "| " << name << " | " << sum.count << " | " << perKey(sum.ours) << " | "
        << perKey(sum.needed) << " | " << perKey(sum.dialog) << " | " << perKey(sum.whiptail)
        << " |\n";
  }
  out << "\nThe first keys and what veldox-install sent for them (`\\e` is ESC):\n\n"
         "| key | sent | true minimum |\n|---|---|---:|\n";
  for (std::size_t i = 0; i < ourSession.answers.size() && i < 12; ++i) {
    const SessionKey& k = sessionKeys[i];
    const std::string key = k.edit == Edit::Char ? std::string("`") + k.ch + "`" : KindName(k);
    out << "| " << key << " | `" << Escaped(ourSession.answers[i]) << "` | "
        << (i < sessionNeeded.size() ? sessionNeeded[i] : 0) << " |\n";
  }

  const double perKey = (c("allocs_session") - c("allocs_none")) / keys;
  out << "\n### Heap allocations per key on the terminal path\n\n"
         "The same run of veldox-install counts its heap allocations with `alloc-count`, a "
         "library preloaded into the program (`LD_PRELOAD`) that counts every call of the "
         "`malloc` family, `operator new` included; the session's count less that of a "
         "session of no keys (the first paint, then Esc) is what the keys cost. This is the "
         "real program on a real (pseudo-)terminal: decoding the terminal's bytes, the key "
         "queue, the frame and its write. The headless path (the form on the headless screen) "
         "is measured in *Editing* above.\n\n"
         "| | allocations | per key | goal 0 per key |\n|---|---:|---:|---|\n"
      << "| session of " << kSessionKeys << " keys | " << Fixed(c("allocs_session"), 0) << " | "
      << Fixed(perKey, 3) << " | " << Verdict(c("allocs_session") >= 0 && perKey <= 0) << " |\n"
      << "| no keys | " << Fixed(c("allocs_none"), 0) << " | | |\n\n";
}

void WriteSection(const BenchResults& r, std::ostream& out) {
  out << "## Terminal output\n\n"
         "Bytes the program writes to a pseudo-terminal of 80x25 (`TERM="
      << kTerm
      << "`, `LC_ALL=C.UTF-8`), counted by the harness on the master side. `veldox-install` "
         "runs on a target from `make-target` whose first setting is the 20 characters `"
      << kSetting
      << "`; the cursor is moved ten times with Right to position 11 (the *move* is the "
         "tenth), then `x` is typed in insert mode, which changes 11 cells (`x` and the ten it "
         "pushes right). *true minimum* is defined as in the session below: for a key, the "
         "fewest bytes that bring the terminal from the screen before it to the screen after "
         "it (the cells that changed, each once, and the shortest moves). For the first "
         "paint it is what a plain encoder sends for the same screen (taken from the same "
         "code on the headless screen): a clear, then each run of non-blank cells with a "
         "cursor move before it and an attribute sequence where the attribute changes, then "
         "the cursor; the program's own count also holds its terminal set-up (the key-report "
         "and bracketed-paste requests, and one line feed per row that pushes the shell's "
         "screen into the scroll-back), which the minimum leaves out. `dialog` and `whiptail` "
         "(`--inputbox \"Command to list files:\" 8 60 "
      << kSetting
      << "`) get the same keystrokes in the same harness, with Left from the end of their "
         "text (arrows in the form the terminal would send after its keypad request).\n\n"
         "Reproduce: `build-bench/bench/terminal_bench --benchmark_filter=Output`\n\n";
  if (!r.Has("Output")) {
    out << "Not run: " << r.Error("Output") << "\n\n";
  } else {
    auto c = [&](const char* name) { return r.Counter("Output", name); };
    auto n = [&](const char* name) {
      return c(name) < 0 ? std::string("not run") : Fixed(c(name), 0);
    };
    out << "| keystroke | veldox-install bytes | true minimum | ratio | dialog bytes | whiptail "
           "bytes |\n"
           "|---|---:|---:|---:|---:|---:|\n";
    out << "| first paint | " << c("first") << " | " << c("first_needed") << " | "
        << Ratio(c("first"), c("first_needed")) << " | " << n("dialog_first") << " | "
        << n("whiptail_first") << " |\n";
    out << "| cursor move (Right / Left) | " << c("move") << " | " << c("move_needed") << " | "
        << Ratio(c("move"), c("move_needed")) << " | " << n("dialog_move") << " | "
        << n("whiptail_move") << " |\n";
    out << "| typed character | " << c("type") << " | " << c("type_needed") << " | "
        << Ratio(c("type"), c("type_needed")) << " | " << n("dialog_type") << " | "
        << n("whiptail_type") << " |\n\n";
    out << "The first paint's goal, at most 2x its minimum: "
        << Verdict(c("first") <= 2 * c("first_needed")) << ".\n\n";
    out << "What was sent (`\\e` is ESC):\n\n"
        << "| | veldox-install | dialog | whiptail |\n|---|---|---|---|\n"
        << "| cursor move | `" << Escaped(moveShown) << "` | `" << Escaped(dialogMoveShown)
        << "` | `" << Escaped(whiptailMoveShown) << "` |\n"
        << "| typed character | `" << Escaped(typeShown) << "` | `" << Escaped(dialogTypeShown)
        << "` | `" << Escaped(whiptailTypeShown) << "` |\n\n";
  }

  WriteSessionSection(r, out);
  WritePasteSection(r, out);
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
  benchmark::RegisterBenchmark("PasteMiB", PasteMiB)->Iterations(3)->UseRealTime();
  benchmark::RegisterBenchmark("KeySession", KeySession)
      ->Iterations(1)
      ->Repetitions(1)
      ->UseRealTime();
  return BenchMain(argc, argv, WriteSection);
}
