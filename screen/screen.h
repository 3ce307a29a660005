// Text screen, keyboard, sound and mouse services.
//
// The screen is data: a grid of ScreenColumns x ScreenRows cells (character
// byte of code page 437, attribute byte), the cursor and its shape, and a
// standard-output console that writes at the cursor. The services below are
// operations on that state; a ScreenDevice (terminal or headless) shows it
// and delivers keys. Rows and columns are 1-based. Every write is clipped to
// the grid.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/short_string.h"

// The two attributes the programs draw with: light grey on black, which the
// terminal device shows in the terminal's own colours, and its inverse,
// black on light grey, shown as reverse video of them.
constexpr std::uint8_t kAttrPlain = 0x07;
constexpr std::uint8_t kAttrInverse = 0x70;

struct ScreenCell {
  std::uint8_t Ch = ' ';
  std::uint8_t Attr = kAttrPlain;
};

// ---- Variables -------------------------------------------------------------

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

extern std::uint8_t CurrentAttribute;  // standard-output text and ClearWindow
extern std::uint8_t ScreenColumns;     // 80
extern std::uint8_t ScreenRows;        // 25
extern bool AttributeMapping;          // switch of MapAttribute
extern bool BreakCheck;                // Ctrl-Break ends the program at the next console write
// The name the screen library's own messages begin with; the program's start
// sets it once ("veldox-install" until then).
extern const char* ScreenProgramName;
extern std::uint8_t FrameCharSet[6];  // TL, BL, TR, BR, horizontal, vertical
extern bool MousePresent;             // the device reports mouse clicks
extern bool MousePointerVisible;
extern std::uint8_t MouseWindowBounds[4];  // left-1, top-1, right, bottom
// Where the last click that WaitKeyWord delivered happened: 1-based within
// the mouse window (add MouseWindowBounds[0] and [1] for the screen cell).
extern int MouseEventColumn;
extern int MouseEventRow;

// Job control from the keyboard. The terminal device reads in raw mode, where
// the terminal sends no signals for its suspend and interrupt characters, so
// WaitKeyWord takes those keys before anyone sees them and has the device
// send the signal: Ctrl-Z stops the program (SIGTSTP), and Ctrl-C ends it as
// SIGINT does where CtrlCInterrupts is set (otherwise Ctrl-C is a key). While
// KeyTakenLiterally is set (the editor's Ctrl-P reads its next key) both are
// keys like any other.
extern bool CtrlCInterrupts;
extern bool KeyTakenLiterally;

// The BIOS keyboard status byte (0040h:0017h): a plain byte here.
extern std::uint8_t KeyboardStatus;
constexpr std::uint8_t KbInsertActive = 0x80;
constexpr std::uint8_t KbNumLockActive = 0x20;

// ---- Screen ----------------------------------------------------------------

void ScreenWrite(std::string_view text, int row, int column, std::uint8_t attr);
void ScreenFill(std::uint16_t count, char ch, int row, int column, std::uint8_t attr);
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void ClearWindow();
void CursorTo(int column, int row);        // ignored outside the screen
void CursorToScreen(int column, int row);  // no range test (kept, shown only when inside)
int CursorColumn();
int CursorRow();
std::uint16_t GetCursorShape();  // start line << 8 | end line
void SetCursorShape(std::uint8_t start, std::uint8_t end);
void CursorShapeNormal();
void CursorShapeFat();
void CursorShapeBlock();
std::uint8_t MapAttribute(std::uint8_t attr);
void DrawFrame(int left, int top, int right, int bottom, std::uint8_t frameAttr,
               std::uint8_t headerAttr, std::string_view header);

// Read back the grid (tests, devices). Pre: 1 <= row <= ScreenRows, 1 <= column <= ScreenColumns.
const ScreenCell& ScreenCellAt(int row, int column);
// The row's characters; the view holds until the next write or the next call for the same row.
std::string_view ScreenRowText(int row);

// ---- Standard output console ------------------------------------------------

// Text at the cursor in CurrentAttribute; '\n' moves to column 1 of the next
// row, the screen scrolls up past the bottom row. Also honours BreakCheck.
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text);  // text, then a line end

// ---- Keyboard, sound, time ---------------------------------------------------

// Shows the screen, then waits for one key word. A click (KeyMouseSelect
// with a cell from the device) is delivered only when it lies inside the
// mouse window; it moves the pointer there and sets MouseEventColumn and
// MouseEventRow.
std::uint16_t WaitKeyWord();
void ToneOn(std::uint16_t hertz);
void ToneOff();
void WaitMs(std::uint16_t ms);

// ---- Pasted text ----------------------------------------------------------------
// A bracketed paste reaches WaitKeyWord as the keys of its characters (its
// line ends and other controls dropped). It is taken in one go: no frame is
// shown between two keys of a paste that have both arrived.

// The paste the key WaitKeyWord returned last came from (a number of the
// device's own, the same for every key of one paste), 0 for a key typed.
std::uint32_t ScreenKeyPaste();
// Whether the next key of that paste has arrived already, to be read at
// once.
bool ScreenPasteGoesOn();
// Drops the rest of that paste, unread: for a paste longer than where it
// goes.
void ScreenDropPaste();

// ---- Mouse --------------------------------------------------------------------
// The pointer is never drawn: the terminal shows its own. Its cell follows
// the clicks, and the window confines where a click counts.

void MouseShowPointer();
void MouseHidePointer();
std::uint8_t MousePointerColumn();
std::uint8_t MousePointerRow();
void MouseMovePointer(int column, int row);
void MouseSetWindow(int left, int top, int right, int bottom);

// ---- Text helpers -------------------------------------------------------------

ShortString<255> RepeatChar(char ch, int count);
ShortString<255> PadRight(std::string_view text, int width);
ShortString<255> PadLeft(std::string_view text, int width);

// ---- Devices ----------------------------------------------------------------

// What a device shows, copied in one piece: the whole grid (all kScreenRows x
// kScreenColumns cells of the storage), the cursor and its shape, the
// attribute in force (the blanks of a clear have it), the clear count and
// the grid's size in use (ScreenColumns, ScreenRows, cut to the storage).
struct ScreenSnapshot {
  ScreenCell Cells[kScreenRows][kScreenColumns];
  int Columns = kScreenColumns;
  int Rows = kScreenRows;
  int CursorRow = 1;
  int CursorColumn = 1;
  std::uint8_t CursorStart = 6;
  std::uint8_t CursorEnd = 7;
  std::uint8_t Attribute = kAttrPlain;
  std::uint32_t ClearCount = 0;

  // Pre: 1 <= row <= kScreenRows, 1 <= column <= kScreenColumns.
  const ScreenCell& At(int row, int column) const { return Cells[row - 1][column - 1]; }
};

// Shows the screen state and delivers keys. The services hand the device the
// screen as a snapshot before they wait for a key and at the end, so a device
// need not poll, and never reads the services' state itself.
class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;
  virtual void Present(const ScreenSnapshot& frame) = 0;  // show the grid and cursor of frame
  virtual std::uint16_t ReadKey() = 0;                    // wait for one key word
  virtual void Tone(std::uint16_t hertz) = 0;             // ToneOn (0: ToneOff)
  virtual void Wait(std::uint16_t ms) = 0;
  // Drops the keys typed but not read yet (a Ctrl-Break empties the buffer).
  virtual void FlushKeys() {}
  // Whether the device delivers clicks; read into MousePresent when the
  // device is installed.
  virtual bool HasMouse() const { return false; }
  // The screen cell (1-based, not cut to the screen) of the click that the
  // last ReadKey returned; false when that key was no click of this device.
  virtual bool ClickCell(int& column, int& row) const {
    (void)column;
    (void)row;
    return false;
  }
  // The bracketed paste the key ReadKey returned last came from (the
  // device's own number for it), 0 for a key typed.
  virtual std::uint32_t KeyPaste() const { return 0; }
  // Whether the next key of that paste has arrived already.
  virtual bool PasteGoesOn() const { return false; }
  // Drops the rest of that paste: its keys not read yet, and its bytes still
  // to come up to its end.
  virtual void DropPaste() {}
  // Sends the signal (SIGTSTP, SIGINT) to the program's job, as the terminal
  // does for its suspend and interrupt characters (see CtrlCInterrupts).
  virtual void SignalJob(int signo) { (void)signo; }
  // Shows frame for the last time, then puts back what the device changed
  // (terminal modes...). ScreenExit calls it, with no Present before it; a
  // second call does nothing.
  virtual void Close(const ScreenSnapshot& frame) { (void)frame; }
};

// Installs the device the services use (none: writes only change the grid,
// keys cannot be read). Returns the previous one.
ScreenDevice* ScreenSetDevice(ScreenDevice* device);
ScreenDevice* ScreenGetDevice();

// Whether a Ctrl-Break was read while BreakCheck was on and has not ended the
// program yet (it does at the next console write with BreakCheck on).
bool ScreenBreakPending();

// How many times ClearWindow ran: a device clears the whole terminal when it
// changes, so that nothing outside the grid stays shown.
std::uint32_t ScreenClearCount();

// The screen state as it is now.
ScreenSnapshot ScreenTakeSnapshot();

// Puts every variable and the grid back to their start values (tests).
void ScreenReset();

// Closes the installed device with the screen as it is now (its Close; no
// Present before it). Nothing when no device is installed.
void ScreenCloseDevice();

// Shows the screen for the last time and restores the terminal as it was
// found (ScreenCloseDevice), then ends the process with the status (one of
// ExitStatus, screen/exit_status.h). Every exit path of the program goes
// through here.
[[noreturn]] void ScreenExit(int status);
