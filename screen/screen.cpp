// The screen services: operations on the grid, the cursor and the console.
// Only Present, ReadKey, Tone, Wait and Close reach the installed device.
#include "screen/screen.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "screen/exit_status.h"
#include "screen/key_words.h"

namespace {

// The start values, written once: the definitions and ScreenReset take them
// from here.
constexpr std::uint8_t kStartAttr = kAttrPlain;
constexpr std::uint8_t kStartFrame[6] = {0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
constexpr std::uint8_t kNormalStart = 6;  // the shape CursorShapeNormal sets
constexpr std::uint8_t kNormalEnd = 7;
constexpr std::uint8_t kWholeScreen[4] = {0, 0, kScreenColumns, kScreenRows};

ScreenCell grid[kScreenRows][kScreenColumns];
int cursorColumn = 1;
int cursorRow = 1;
std::uint8_t cursorStart = kNormalStart;
std::uint8_t cursorEnd = kNormalEnd;
bool breakPending = false;
std::uint32_t clearCount = 0;
ScreenDevice* device = nullptr;
// Pointer position in screen cells, 1-based: where the last click counted,
// or where MouseMovePointer put it.
int pointerColumn = 1;
int pointerRow = 1;
char rowText[kScreenRows][kScreenColumns];  // one per row, so that views of two rows can meet

// The grid's size in use: the mode's variables, never more than the storage.
int Columns() { return std::clamp<int>(ScreenColumns, 1, kScreenColumns); }
int Rows() { return std::clamp<int>(ScreenRows, 1, kScreenRows); }

// Writes count cells from (row, column), continuing on the next row past the
// last column. Cells left of column 1 or past the last cell are dropped; a
// start row outside the grid or a start column past its right edge writes
// nothing.
template <typename CharAt>
void PutCells(std::size_t count, int row, int column, std::uint8_t attr, CharAt charAt) {
  const int cols = Columns();
  const int rows = Rows();
  if (row < 1 || row > rows || column > cols) return;
  std::size_t first = 0;
  if (column < 1) {
    first = static_cast<std::size_t>(1 - column);
    column = 1;
  }
  if (first >= count) return;
  const std::size_t start = static_cast<std::size_t>(row - 1) * cols + (column - 1);
  const std::size_t cells = static_cast<std::size_t>(rows) * cols;
  const std::size_t n = std::min(count - first, cells - start);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t pos = start + i;
    ScreenCell& cell = grid[pos / cols][pos % cols];
    cell.Ch = static_cast<std::uint8_t>(charAt(first + i));
    cell.Attr = attr;
  }
}

void ScrollUp() {
  const int cols = Columns();
  const int rows = Rows();
  for (int r = 1; r < rows; ++r) std::copy_n(grid[r], cols, grid[r - 1]);
  std::fill_n(grid[rows - 1], cols, ScreenCell{' ', CurrentAttribute});
}

void ConsoleLineEnd() {
  cursorColumn = 1;
  if (cursorRow >= Rows()) {
    cursorRow = Rows();
    ScrollUp();
  } else {
    ++cursorRow;
  }
}

// Ends the program the way a Ctrl-Break does: the typed keys are dropped,
// ^C and a line end are shown.
[[noreturn]] void TakeBreak() {
  breakPending = false;
  if (device != nullptr) device->FlushKeys();
  BreakCheck = false;  // the ^C itself must not break again
  ConsoleWrite("^C\n");
  ScreenExit(ExitBreak);
}

}  // namespace

std::uint8_t CurrentAttribute = kStartAttr;
std::uint8_t ScreenColumns = kScreenColumns;
std::uint8_t ScreenRows = kScreenRows;
bool AttributeMapping = true;
bool BreakCheck = true;
bool CtrlCInterrupts = false;
bool KeyTakenLiterally = false;
const char* ScreenProgramName = "veldox-install";
std::uint8_t FrameCharSet[6] = {kStartFrame[0], kStartFrame[1], kStartFrame[2],
                                kStartFrame[3], kStartFrame[4], kStartFrame[5]};
bool MousePresent = false;
bool MousePointerVisible = false;
std::uint8_t MouseWindowBounds[4] = {kWholeScreen[0], kWholeScreen[1], kWholeScreen[2],
                                     kWholeScreen[3]};
int MouseEventColumn = 0;
int MouseEventRow = 0;
std::uint8_t KeyboardStatus = 0;

// ---- Screen ----------------------------------------------------------------

void ScreenWrite(std::string_view text, int row, int column, std::uint8_t attr) {
  PutCells(text.size(), row, column, attr, [text](std::size_t i) { return text[i]; });
}

void ScreenFill(std::uint16_t count, char ch, int row, int column, std::uint8_t attr) {
  PutCells(count, row, column, attr, [ch](std::size_t) { return ch; });
}

void SetForeground(std::uint8_t colour) {
  CurrentAttribute = static_cast<std::uint8_t>((CurrentAttribute & 0x70) | (colour & 0x0F) |
                                               (colour >= 16 ? 0x80 : 0));
}

void SetBackground(std::uint8_t colour) {
  CurrentAttribute = static_cast<std::uint8_t>((CurrentAttribute & 0x8F) | ((colour & 0x07) << 4));
}

void ClearWindow() {
  for (int r = 0; r < kScreenRows; ++r)
    std::fill_n(grid[r], kScreenColumns, ScreenCell{' ', CurrentAttribute});
  cursorColumn = 1;
  cursorRow = 1;
  ++clearCount;
}

void CursorTo(int column, int row) {
  if (column < 1 || column > Columns() || row < 1 || row > Rows()) return;
  cursorColumn = column;
  cursorRow = row;
}

void CursorToScreen(int column, int row) {
  cursorColumn = column;
  cursorRow = row;
}

int CursorColumn() { return cursorColumn; }
int CursorRow() { return cursorRow; }

std::uint16_t GetCursorShape() { return static_cast<std::uint16_t>(cursorStart << 8 | cursorEnd); }

void SetCursorShape(std::uint8_t start, std::uint8_t end) {
  cursorStart = start;
  cursorEnd = end;
}

// The shapes of a colour text mode with its usual 8x16 font (start and end
// scan lines of an 8-line cell, as the BIOS counts them there).
void CursorShapeNormal() { SetCursorShape(kNormalStart, kNormalEnd); }
void CursorShapeFat() { SetCursorShape(5, 7); }
void CursorShapeBlock() { SetCursorShape(0, 7); }

// The display is always a colour one, so with mapping on there is nothing to
// map either: colour attributes are shown as they are.
std::uint8_t MapAttribute(std::uint8_t attr) { return attr; }

void DrawFrame(int left, int top, int right, int bottom, std::uint8_t frameAttr,
               std::uint8_t headerAttr, std::string_view header) {
  const char tl = static_cast<char>(FrameCharSet[0]);
  const char bl = static_cast<char>(FrameCharSet[1]);
  const char tr = static_cast<char>(FrameCharSet[2]);
  const char br = static_cast<char>(FrameCharSet[3]);
  const char hz = static_cast<char>(FrameCharSet[4]);
  const char vt = static_cast<char>(FrameCharSet[5]);
  const int inner = right - left - 1;
  ScreenWrite(std::string_view(&tl, 1), top, left, frameAttr);
  ScreenWrite(std::string_view(&tr, 1), top, right, frameAttr);
  ScreenWrite(std::string_view(&bl, 1), bottom, left, frameAttr);
  ScreenWrite(std::string_view(&br, 1), bottom, right, frameAttr);
  if (inner > 0) {
    const auto n = static_cast<std::uint16_t>(std::min(inner, 0xFFFF));
    ScreenFill(n, hz, top, left + 1, frameAttr);
    ScreenFill(n, hz, bottom, left + 1, frameAttr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    ScreenWrite(std::string_view(&vt, 1), r, left, frameAttr);
    ScreenWrite(std::string_view(&vt, 1), r, right, frameAttr);
  }
  if (!header.empty() && inner > 0) {
    const std::string_view cut = header.substr(0, static_cast<std::size_t>(inner));
    const int length = static_cast<int>(cut.size());
    ScreenWrite(cut, top, left + (right - left + 1 - length) / 2, headerAttr);
  }
}

const ScreenCell& ScreenCellAt(int row, int column) { return grid[row - 1][column - 1]; }

std::string_view ScreenRowText(int row) {
  if (row < 1 || row > kScreenRows) return {};
  const int cols = Columns();
  char* text = rowText[row - 1];
  for (int c = 0; c < cols; ++c) text[c] = static_cast<char>(grid[row - 1][c].Ch);
  return {text, static_cast<std::size_t>(cols)};
}

// ---- Standard output console ------------------------------------------------

void ConsoleWrite(std::string_view text) {
  if (BreakCheck && breakPending) TakeBreak();
  for (char ch : text) {
    if (ch == '\n') {
      ConsoleLineEnd();
      continue;
    }
    if (ch == '\r') {
      cursorColumn = 1;
      continue;
    }
    // The cursor may stand outside the grid after CursorToScreen; the console
    // carries on from the nearest cell inside it.
    cursorColumn = std::clamp(cursorColumn, 1, Columns());
    cursorRow = std::clamp(cursorRow, 1, Rows());
    ScreenCell& cell = grid[cursorRow - 1][cursorColumn - 1];
    cell.Ch = static_cast<std::uint8_t>(ch);
    cell.Attr = CurrentAttribute;
    if (++cursorColumn > Columns()) ConsoleLineEnd();
  }
}

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\n");
}

// ---- Keyboard, sound, time ---------------------------------------------------

namespace {

// A click the device placed on a cell counts only inside the mouse window,
// where a driver would keep the pointer; there it moves the pointer and is
// recorded for the hit test. A click word without a cell (a key reader of
// its own records the position) is taken as it is.
bool TakeClick(const ScreenDevice& from) {
  int column = 0, row = 0;
  if (!from.ClickCell(column, row)) return true;
  if (column <= MouseWindowBounds[0] || column > MouseWindowBounds[2] ||
      row <= MouseWindowBounds[1] || row > MouseWindowBounds[3])
    return false;
  pointerColumn = column;
  pointerRow = row;
  MouseEventColumn = column - MouseWindowBounds[0];
  MouseEventRow = row - MouseWindowBounds[1];
  return true;
}

}  // namespace

std::uint16_t WaitKeyWord() {
  if (device == nullptr) {
    std::fprintf(stderr, "%s: no keyboard to read keys from\n", ScreenProgramName);
    ScreenExit(ExitNoKeyboard);
  }
  // The keys of a paste come one after another with no frame between them.
  if (!device->PasteGoesOn()) device->Present(ScreenTakeSnapshot());
  for (;;) {
    const std::uint16_t key = device->ReadKey();
    if (key == KeyMouseSelect && !TakeClick(*device)) continue;
    if (!KeyTakenLiterally && (key == KeyCtrlZ || (key == KeyCtrlC && CtrlCInterrupts))) {
      device->SignalJob(key == KeyCtrlZ ? SIGTSTP : SIGINT);
      continue;
    }
    if (key == 0 && BreakCheck) breakPending = true;
    return key;
  }
}

void ToneOn(std::uint16_t hertz) {
  if (hertz <= 18) return;
  if (device != nullptr) device->Tone(hertz);
}

void ToneOff() {
  if (device != nullptr) device->Tone(0);
}

void WaitMs(std::uint16_t ms) {
  if (ms == 0 || device == nullptr) return;
  device->Present(ScreenTakeSnapshot());
  device->Wait(ms);
}

// ---- Pasted text ----------------------------------------------------------------

std::uint32_t ScreenKeyPaste() { return device != nullptr ? device->KeyPaste() : 0; }

bool ScreenPasteGoesOn() { return device != nullptr && device->PasteGoesOn(); }

void ScreenDropPaste() {
  if (device != nullptr) device->DropPaste();
}

// ---- Mouse --------------------------------------------------------------------

// The pointer is never drawn (a terminal shows its own): showing and hiding
// keep MousePointerVisible only, which the run loop saves and restores.
void MouseShowPointer() { MousePointerVisible = true; }
void MouseHidePointer() { MousePointerVisible = false; }

std::uint8_t MousePointerColumn() {
  return static_cast<std::uint8_t>(std::max(pointerColumn - MouseWindowBounds[0], 1));
}

std::uint8_t MousePointerRow() {
  return static_cast<std::uint8_t>(std::max(pointerRow - MouseWindowBounds[1], 1));
}

void MouseMovePointer(int column, int row) {
  const int c = MouseWindowBounds[0] + column;
  const int r = MouseWindowBounds[1] + row;
  if (column < 1 || row < 1 || c > MouseWindowBounds[2] || r > MouseWindowBounds[3]) return;
  pointerColumn = c;
  pointerRow = r;
}

void MouseSetWindow(int left, int top, int right, int bottom) {
  // A left or top of 0 would store -1 as a bound byte (255): refused too.
  if (left < 1 || top < 1 || left > right || right > ScreenColumns || top > bottom ||
      bottom > ScreenRows)
    return;
  MouseWindowBounds[0] = static_cast<std::uint8_t>(left - 1);
  MouseWindowBounds[1] = static_cast<std::uint8_t>(top - 1);
  MouseWindowBounds[2] = static_cast<std::uint8_t>(right);
  MouseWindowBounds[3] = static_cast<std::uint8_t>(bottom);
  pointerColumn = std::clamp(pointerColumn, left, right);
  pointerRow = std::clamp(pointerRow, top, bottom);
}

// ---- Text helpers -------------------------------------------------------------

ShortString<255> RepeatChar(char ch, int count) {
  ShortString<255> s;
  const int n = std::clamp(count, 0, 255);
  std::fill_n(s.Data, n, ch);
  s.SetLength(static_cast<std::size_t>(n));
  return s;
}

ShortString<255> PadRight(std::string_view text, int width) {
  ShortString<255> s(text);
  const int n = std::clamp(width, 0, 255);
  if (s.Length() < n) s.Append(RepeatChar(' ', n - s.Length()).View());
  return s;
}

ShortString<255> PadLeft(std::string_view text, int width) {
  const std::string_view cut = text.substr(0, std::min<std::size_t>(text.size(), 255));
  const int n = std::clamp(width, 0, 255);
  if (static_cast<int>(cut.size()) >= n) return ShortString<255>(cut);
  ShortString<255> s = RepeatChar(' ', n - static_cast<int>(cut.size()));
  s.Append(cut);
  return s;
}

// ---- Devices ----------------------------------------------------------------

ScreenDevice* ScreenSetDevice(ScreenDevice* next) {
  ScreenDevice* previous = device;
  device = next;
  MousePresent = device != nullptr && device->HasMouse();
  return previous;
}

ScreenDevice* ScreenGetDevice() { return device; }

bool ScreenBreakPending() { return breakPending; }

std::uint32_t ScreenClearCount() { return clearCount; }

ScreenSnapshot ScreenTakeSnapshot() {
  ScreenSnapshot snapshot;
  std::copy_n(&grid[0][0], kScreenRows * kScreenColumns, &snapshot.Cells[0][0]);
  snapshot.CursorRow = cursorRow;
  snapshot.CursorColumn = cursorColumn;
  snapshot.CursorStart = cursorStart;
  snapshot.CursorEnd = cursorEnd;
  snapshot.Attribute = CurrentAttribute;
  snapshot.ClearCount = clearCount;
  snapshot.Columns = Columns();
  snapshot.Rows = Rows();
  return snapshot;
}

void ScreenReset() {
  CurrentAttribute = kStartAttr;
  ScreenColumns = kScreenColumns;
  ScreenRows = kScreenRows;
  AttributeMapping = true;
  BreakCheck = true;
  CtrlCInterrupts = false;
  KeyTakenLiterally = false;
  std::copy_n(kStartFrame, 6, FrameCharSet);
  MousePresent = device != nullptr && device->HasMouse();
  MousePointerVisible = false;
  std::copy_n(kWholeScreen, 4, MouseWindowBounds);
  KeyboardStatus = 0;
  ClearWindow();
  cursorStart = kNormalStart;
  cursorEnd = kNormalEnd;
  breakPending = false;
  pointerColumn = 1;
  pointerRow = 1;
  MouseEventColumn = 0;
  MouseEventRow = 0;
}

void ScreenCloseDevice() {
  // No Present first: Close shows the screen for the last time itself, laid
  // out for an end (a terminal too short gets the rows below, not a notice).
  if (device != nullptr) device->Close(ScreenTakeSnapshot());
}

void ScreenExit(int status) {
  ScreenCloseDevice();
  std::fflush(stdout);
  std::exit(status);
}
