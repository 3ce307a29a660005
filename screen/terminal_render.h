// Turns the screen state into the bytes a terminal needs to show it.
//
// Pure: the renderer is handed each frame as a snapshot of the screen state,
// keeps what it believes the terminal shows (a copy of the cells it wrote,
// the cursor, the attribute in force) and answers each frame with only the
// changes, as one string for one write. It reads no global state; the
// terminal device does the I/O.
//
// Invariant: shown_ holds exactly what the terminal shows for every cell
// marked valid; a cell not marked valid is redrawn on the next frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen.h"

enum class CursorStyleKind : std::uint8_t {
  None,      // the terminal has no way to change the cursor's shape
  Decscusr,  // CSI n SP q
  Linux,     // the Linux console's CSI ? n c
};

struct TerminalCaps {
  bool Utf8 = true;  // glyphs as UTF-8, else ASCII stand-ins
  int Colours = 8;   // below 8: attributes shown by reverse video, bold and blink
  CursorStyleKind CursorStyle = CursorStyleKind::Decscusr;
  // The terminal reports mouse buttons through modes 1000 and 1006 (its
  // entry has kmous, and it is not the Linux console, whose mouse goes
  // through a daemon instead).
  bool Mouse = false;
  // The terminal inserts and deletes characters in a row with CSI n @ and
  // CSI n P (its entry's ich and dch), shifting the rest of the row.
  bool InsertDelete = false;
};

// The SGR sequence that shows a DOS attribute. Light grey on black (07) is
// the terminal's own default colours, so that plain text reads as the user's
// theme, and black on light grey (70), its inverse, is reverse video of them;
// every other attribute sets both colours in the DOS order mapped to
// ANSI, bright foregrounds as 90-97 (bold where only 8 colours exist) and
// the blink bit as blink.
std::string AttributeSgr(std::uint8_t attr, const TerminalCaps& caps);

// The DECSCUSR or Linux console sequence for a cursor shape (start, end scan
// lines), or empty when the terminal has none. Up to two lines high is an
// underline, anything taller a block; both blink, as a PC cursor does.
std::string CursorShapeSequence(std::uint8_t start, std::uint8_t end, CursorStyleKind style);
// The sequence that gives the terminal back its own cursor shape.
std::string CursorShapeReset(CursorStyleKind style);
// A PC cursor with its start line above its end line, or with bit 5 of the
// start line set, is switched off.
bool CursorShapeHidden(std::uint8_t start, std::uint8_t end);

class FrameRenderer {
 public:
  explicit FrameRenderer(TerminalCaps caps) : caps_(caps) {}

  // The terminal's size; a change repaints everything on the next frame.
  void Resize(int columns, int rows);
  // The terminal's contents are unknown (e.g. after the program was resumed).
  // Its cursor shape too: a stop gave the terminal its own back.
  void Invalidate() {
    fullRepaint_ = true;
    shapeShown_.clear();
  }

  // The bytes that bring the terminal to the screen state of frame. Empty
  // when the terminal already shows it. The string is the renderer's own,
  // reused from frame to frame so that a frame allocates nothing once it has
  // grown; it is valid until the next call.
  const std::string& Frame(const ScreenSnapshot& frame);

  // The bytes that leave the screen of frame readable at exit, the
  // cursor on a fresh line below it: the rows the terminal shows are brought
  // up to date and the rows that did not fit are written below them; when
  // the notice is shown, or the screen is wider than the terminal, the rows
  // that show something are written as lines, each cut at the terminal's
  // width. Never the notice. Colours and cursor are
  // left as the terminal had them. The renderer is spent afterwards.
  std::string Final(const ScreenSnapshot& frame);

  // Whether the last frame showed the too-small notice instead of the screen.
  bool ShowingNotice() const { return notice_; }
  // The size the content of frame needs: the right-most and lowest cells
  // holding a glyph or a background colour, and the cursor while it is shown.
  static void NeededSize(const ScreenSnapshot& frame, int& columns, int& rows);
  // The last terminal row that shows content of frame (0: none); a signal
  // that ends the program puts the shell's prompt below it.
  int ExitRow(const ScreenSnapshot& frame) const;

  const TerminalCaps& Caps() const { return caps_; }

 private:
  // Brings the cells the terminal shows to the screen state (all of them
  // after a resize or ClearWindow, else only those that changed).
  // Returns whether every cell written lay on the row the terminal's cursor
  // stood on before (never so after a repaint, or with the cursor's place
  // unknown); true when none was written.
  bool PaintCells(std::string& out, const ScreenSnapshot& frame);
  // Brings row r to frame, from its first cell that differs: written cell by
  // cell, or, where the terminal inserts and deletes characters and that is
  // shorter, the row's rest shifted with CSI n @ or CSI n P first (typing or
  // deleting inside a text). Returns whether anything was sent.
  bool PaintRow(std::string& out, const ScreenSnapshot& frame, int r);
  // Whether the cell (r, c) must be written to show frame's.
  bool NeedsWrite(const ScreenSnapshot& frame, int r, int c) const;
  // Writes the cells of row r from column first on that need it.
  void WriteRowCells(std::string& out, const ScreenSnapshot& frame, int r, int first);
  // Sends CSI n @ (n > 0: insert) or CSI n P (n < 0: delete) at the cursor,
  // and shifts what the renderer believes the row shows as the terminal does;
  // blanksPlain: the blanks it makes show as plain ones (see PaintRow).
  void ShiftRow(std::string& out, int r, int n, bool blanksPlain);
  void AppendCell(std::string& out, const ScreenCell& cell);
  void SetAttr(std::string& out, std::uint8_t attr);
  // The cheapest way there: an absolute move, or relative moves (CSI n
  // A/B/C/D, backspaces, a carriage return), or to the right
  // the cells on the way written again as the terminal shows them.
  void MoveTo(std::string& out, int row, int column);
  // Moves along the cursor's row from its column to column: the cost in
  // bytes, and with out the bytes themselves.
  int Horizontal(std::string* out, int column);
  // Bytes that write the shown cells [from, to) of row again, or -1 where
  // one is not known or not in the attribute in force; stops past limit.
  int RewriteBytes(int row, int from, int to, int limit) const;
  // Writes the row's cells up to its last content cell or the terminal's
  // width, whichever comes first; writes nothing and returns false when that
  // leaves nothing to show.
  bool AppendRowAsLine(std::string& out, const ScreenSnapshot& frame, int row);
  std::string Notice(int needColumns, int needRows) const;
  static int LastContentRow(const ScreenSnapshot& frame);

  TerminalCaps caps_;
  std::string frame_;  // the last frame's bytes
  std::string trial_;  // a row's bytes painted one way, to be measured
  int columns_ = 80;
  int rows_ = 24;
  bool fullRepaint_ = true;
  bool firstFrame_ = true;
  bool notice_ = false;
  std::string noticeShown_;
  std::uint32_t clearCount_ = 0;
  ScreenCell shown_[kScreenRows][kScreenColumns];
  bool valid_[kScreenRows][kScreenColumns] = {};
  int attr_ = -1;   // the attribute in force on the terminal; -1 unknown
  int curRow_ = 0;  // where the terminal's cursor stands; 0 unknown
  int curColumn_ = 0;
  bool cursorShown_ = true;
  std::string shapeShown_;
};
