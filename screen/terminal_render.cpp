#include "screen/terminal_render.h"

#include <algorithm>
#include <cstdio>

#include "screen/cp437.h"

namespace {

// The renderer's sequences, named.
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kPlainAttributes = "\x1b[0m";
constexpr std::string_view kCursorHome = "\x1b[H";
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kClearToLineEnd = "\x1b[K";
constexpr std::string_view kClearToScreenEnd = "\x1b[J";
constexpr std::string_view kCsi = "\x1b[";
// Cursor shapes: DECSCUSR's blinking block and underline and the terminal's
// own; the Linux console's underline, block and own.
constexpr const char* kBlinkingBlock = "\x1b[1 q";
constexpr const char* kBlinkingUnderline = "\x1b[3 q";
constexpr const char* kOwnCursorShape = "\x1b[0 q";
constexpr const char* kLinuxUnderline = "\x1b[?2c";
constexpr const char* kLinuxBlock = "\x1b[?6c";
constexpr const char* kLinuxOwnCursor = "\x1b[?0c";
constexpr char kInsertChars = '@';  // CSI n @ (ICH)
constexpr char kDeleteChars = 'P';  // CSI n P (DCH)
// The most characters a frame inserts or deletes in a row at once (one key
// inserts or deletes one; more is a paste or a word).
constexpr int kMaxShift = 8;

// DOS colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI's (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A cell that shows something: a glyph, or a background colour.
bool ContentCell(const ScreenCell& cell) { return !Cp437Blank(cell.Ch) || (cell.Attr & 0x70) != 0; }

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

int Digits(int n) {
  int d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

// CSI n final, n left out where it is 1 (its default).
int CsiCountBytes(int n) { return n == 1 ? 3 : 3 + Digits(n); }
void AppendCsiCount(std::string& out, int n, char final) {
  out += kCsi;
  if (n != 1) AppendNumber(out, n);
  out += final;
}

// CSI row ; column H, the parameters left out where they are 1.
int CupBytes(int row, int column) {
  if (column == 1) return row == 1 ? 3 : 3 + Digits(row);
  return 4 + Digits(row) + Digits(column);
}
void AppendCup(std::string& out, int row, int column) {
  out += kCsi;
  if (row != 1 || column != 1) AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
}

int Utf8Bytes(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

}  // namespace

std::string AttributeSgr(std::uint8_t attr, const TerminalCaps& caps) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool blink = (attr & 0x80) != 0;
  std::string s(kPlainAttributes.substr(0, kPlainAttributes.size() - 1));  // ESC [ 0
  if (caps.Colours < 8) {
    if (bg != 0) s += ";7";
    if (fg >= 8) s += ";1";
  } else if ((attr & 0x7F) == kAttrInverse) {
    // The inverse of 07 is the inverse of the terminal's own colours, so
    // that it stands out on a light theme as on a dark one.
    s += ";7";
  } else if ((attr & 0x7F) != kAttrPlain) {
    if (fg >= 8 && caps.Colours >= 16) {
      s += ";";
      AppendNumber(s, 90 + kDosToAnsi[fg & 7]);
    } else {
      if (fg >= 8) s += ";1";
      s += ";";
      AppendNumber(s, 30 + kDosToAnsi[fg & 7]);
    }
    s += ";";
    AppendNumber(s, 40 + kDosToAnsi[bg]);
  }
  if (blink) s += ";5";
  s += "m";
  return s;
}

bool CursorShapeHidden(std::uint8_t start, std::uint8_t end) {
  return (start & 0x20) != 0 || start > end;
}

std::string CursorShapeSequence(std::uint8_t start, std::uint8_t end, CursorStyleKind style) {
  const bool underline = end - start + 1 <= 2;
  switch (style) {
    case CursorStyleKind::Decscusr:
      return underline ? kBlinkingUnderline : kBlinkingBlock;
    case CursorStyleKind::Linux:
      return underline ? kLinuxUnderline : kLinuxBlock;
    case CursorStyleKind::None:
      break;
  }
  return {};
}

std::string CursorShapeReset(CursorStyleKind style) {
  switch (style) {
    case CursorStyleKind::Decscusr:
      return kOwnCursorShape;
    case CursorStyleKind::Linux:
      return kLinuxOwnCursor;
    case CursorStyleKind::None:
      break;
  }
  return {};
}

void FrameRenderer::Resize(int columns, int rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns;
  rows_ = rows;
  fullRepaint_ = true;
}

void FrameRenderer::SetAttr(std::string& out, std::uint8_t attr) {
  if (attr_ == attr) return;
  out += AttributeSgr(attr, caps_);
  attr_ = attr;
}

int FrameRenderer::RewriteBytes(int row, int from, int to, int limit) const {
  int bytes = 0;
  for (int c = from; c < to; ++c) {
    const ScreenCell& cell = shown_[row - 1][c - 1];
    if (!valid_[row - 1][c - 1] || cell.Attr != attr_) return -1;
    bytes += caps_.Utf8 ? Utf8Bytes(Cp437Glyph(cell.Ch)) : 1;
    if (bytes > limit) return -1;
  }
  return bytes;
}

int FrameRenderer::Horizontal(std::string* out, int column) {
  const int row = curRow_, from = curColumn_;
  if (column == from) return 0;
  // Each way's cost; the first of the cheapest is taken.
  enum Way { Csi, Rewrite, Backspaces, Return };
  Way way = Csi;
  int best = 0;
  if (column > from) {
    best = CsiCountBytes(column - from);
    const int again = RewriteBytes(row, from, column, best - 1);
    if (again >= 0) {
      way = Rewrite;
      best = again;
    }
  } else {
    best = CsiCountBytes(from - column);
    if (from - column < best) {
      way = Backspaces;
      best = from - column;
    }
    // A carriage return, then right from the first column.
    int right = column == 1 ? 0 : CsiCountBytes(column - 1);
    const int again = column == 1 ? -1 : RewriteBytes(row, 1, column, right - 1);
    if (again >= 0) right = again;
    if (1 + right < best) {
      way = Return;
      best = 1 + right;
    }
  }
  if (out == nullptr) return best;
  switch (way) {
    case Csi:
      AppendCsiCount(*out, column > from ? column - from : from - column,
                     column > from ? 'C' : 'D');
      break;
    case Backspaces:
      out->append(static_cast<std::size_t>(from - column), '\b');
      break;
    case Return:
      out->push_back('\r');
      curColumn_ = 1;
      if (column > 1) Horizontal(out, column);
      break;
    case Rewrite:
      for (int c = from; c < column; ++c) AppendCell(*out, shown_[row - 1][c - 1]);
      break;
  }
  curColumn_ = column;
  return best;
}

void FrameRenderer::MoveTo(std::string& out, int row, int column) {
  if (row == curRow_ && column == curColumn_) return;
  const int absolute = CupBytes(row, column);
  if (curRow_ == 0 || curColumn_ == 0) {  // the cursor's place is not known
    AppendCup(out, row, column);
    curRow_ = row;
    curColumn_ = column;
    return;
  }
  // Relative: up or down first, then along the row. (No line feed: where
  // the output is translated it would also return the carriage.)
  const int down = row - curRow_;
  const int vertical = down == 0 ? 0 : CsiCountBytes(down > 0 ? down : -down);
  const int savedRow = curRow_;
  curRow_ = row;
  const int along = Horizontal(nullptr, column);
  curRow_ = savedRow;
  if (absolute <= vertical + along) {
    AppendCup(out, row, column);
  } else {
    if (down != 0) AppendCsiCount(out, down > 0 ? down : -down, down > 0 ? 'B' : 'A');
    curRow_ = row;
    Horizontal(&out, column);
  }
  curRow_ = row;
  curColumn_ = column;
}

void FrameRenderer::AppendCell(std::string& out, const ScreenCell& cell) {
  SetAttr(out, cell.Attr);
  if (caps_.Utf8)
    AppendUtf8(out, Cp437Glyph(cell.Ch));
  else
    out.push_back(Cp437AsciiStandIn(cell.Ch));
}

void FrameRenderer::NeededSize(const ScreenSnapshot& frame, int& columns, int& rows) {
  columns = 0;
  rows = 0;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (!ContentCell(frame.At(r, c))) continue;
      rows = std::max(rows, r);
      columns = std::max(columns, c);
    }
  }
  const int cr = frame.CursorRow, cc = frame.CursorColumn;
  if (cr >= 1 && cr <= kScreenRows && cc >= 1 && cc <= kScreenColumns &&
      !CursorShapeHidden(frame.CursorStart, frame.CursorEnd)) {
    rows = std::max(rows, cr);
    columns = std::max(columns, cc);
  }
}

int FrameRenderer::LastContentRow(const ScreenSnapshot& frame) {
  for (int r = kScreenRows; r >= 1; --r)
    for (int c = 1; c <= kScreenColumns; ++c)
      if (ContentCell(frame.At(r, c))) return r;
  return 0;
}

int FrameRenderer::ExitRow(const ScreenSnapshot& frame) const {
  return std::min(LastContentRow(frame), rows_);
}

std::string FrameRenderer::Notice(int needColumns, int needRows) const {
  // Plain words, wrapped to the terminal's width.
  char text[200];
  std::snprintf(text, sizeof text,
                "This screen needs a terminal of at least %d columns and %d rows; this one has %d "
                "columns and %d rows. Enlarge it to go on. Esc leaves without saving.",
                std::max(needColumns, 1), std::max(needRows, 1), columns_, rows_);
  std::string out =
      std::string(kPlainAttributes) + std::string(kCursorHome) + std::string(kClearScreen);
  int row = 1;
  std::string_view rest = text;
  while (!rest.empty() && row <= rows_) {
    std::size_t n = std::min<std::size_t>(rest.size(), static_cast<std::size_t>(columns_));
    if (n < rest.size()) {
      const std::size_t space = rest.substr(0, n + 1).rfind(' ');
      if (space != std::string_view::npos && space > 0) n = space;
    }
    out += kCsi;
    AppendNumber(out, row);
    out += ";1H";
    out += rest.substr(0, n);
    rest.remove_prefix(n);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    ++row;
  }
  return out;
}

bool FrameRenderer::NeedsWrite(const ScreenSnapshot& frame, int r, int c) const {
  const ScreenCell& cell = frame.At(r, c);
  const ScreenCell& shown = shown_[r - 1][c - 1];
  return !(valid_[r - 1][c - 1] && shown.Ch == cell.Ch &&
           (shown.Attr == cell.Attr ||
            (Cp437Blank(cell.Ch) && ((shown.Attr ^ cell.Attr) & 0xF0) == 0 &&
             AttributeSgr(shown.Attr, caps_) == AttributeSgr(cell.Attr, caps_))));
}

void FrameRenderer::WriteRowCells(std::string& out, const ScreenSnapshot& frame, int r, int first) {
  const int cols = std::min(columns_, kScreenColumns);
  for (int c = first; c <= cols; ++c) {
    if (!NeedsWrite(frame, r, c)) continue;
    const ScreenCell& cell = frame.At(r, c);
    MoveTo(out, r, c);
    AppendCell(out, cell);
    shown_[r - 1][c - 1] = cell;
    valid_[r - 1][c - 1] = true;
    // After the last column the terminal's cursor waits to wrap: its place
    // is not known, the next write moves it first.
    curColumn_ = c + 1 > columns_ ? 0 : c + 1;
    if (curColumn_ == 0) curRow_ = 0;
  }
}

void FrameRenderer::ShiftRow(std::string& out, int r, int n, bool blanksPlain) {
  const int cols = std::min(columns_, kScreenColumns);
  const int count = n > 0 ? n : -n;
  AppendCsiCount(out, count, n > 0 ? kInsertChars : kDeleteChars);
  ScreenCell* shown = shown_[r - 1];
  bool* valid = valid_[r - 1];
  const int at = curColumn_;
  if (n > 0) {
    std::copy_backward(shown + at - 1, shown + cols - count, shown + cols);
    std::copy_backward(valid + at - 1, valid + cols - count, valid + cols);
  } else {
    std::copy(shown + at - 1 + count, shown + cols, shown + at - 1);
    std::copy(valid + at - 1 + count, valid + cols, valid + at - 1);
  }
  // The blanks the terminal makes (inserted at the cursor, or coming in at
  // the right margin) take the background of the attribute in force, and in
  // some terminals (kitty) its reverse video and blinking too: they are
  // plain blanks where the attribute in force is plain, else not known and
  // written.
  const int from = n > 0 ? at : cols - count + 1;
  for (int c = from; c < from + count; ++c) {
    shown[c - 1] = ScreenCell{' ', kAttrPlain};
    valid[c - 1] = blanksPlain;
  }
}

bool FrameRenderer::PaintRow(std::string& out, const ScreenSnapshot& frame, int r) {
  const int cols = std::min(columns_, kScreenColumns);
  int first = 1;
  while (first <= cols && !NeedsWrite(frame, r, first)) ++first;
  if (first > cols) return false;
  // Shifting moves every cell up to the terminal's right margin: only where
  // the renderer knows them all.
  const int span = cols - first + 1;
  if (!caps_.InsertDelete || columns_ > kScreenColumns || span < 2) {
    WriteRowCells(out, frame, r, first);
    return true;
  }
  // Each way painted into trial_ from the same state, which is put back
  // after each; the frame's cursor place is part of the cost.
  ScreenCell savedShown[kScreenColumns];
  bool savedValid[kScreenColumns];
  std::copy_n(shown_[r - 1], kScreenColumns, savedShown);
  std::copy_n(valid_[r - 1], kScreenColumns, savedValid);
  const int savedAttr = attr_, savedRow = curRow_, savedColumn = curColumn_;
  // Every way starts from the attribute in force now (moving the cursor
  // keeps it), so the blanks a shift makes are the same in each.
  const bool blanksPlain =
      attr_ >= 0 && AttributeSgr(static_cast<std::uint8_t>(attr_), caps_) == kPlainAttributes;
  const bool cursorHere = frame.CursorRow == r && frame.CursorColumn >= 1 &&
                          frame.CursorColumn <= cols &&
                          !CursorShapeHidden(frame.CursorStart, frame.CursorEnd);
  auto paint = [&](std::string& into, int shift) {
    if (shift != 0) {
      MoveTo(into, r, first);
      ShiftRow(into, r, shift, blanksPlain);
    }
    WriteRowCells(into, frame, r, first);
  };
  auto cost = [&](int shift) {
    trial_.clear();
    paint(trial_, shift);
    if (cursorHere) MoveTo(trial_, r, frame.CursorColumn);
    const std::size_t bytes = trial_.size();
    std::copy_n(savedShown, kScreenColumns, shown_[r - 1]);
    std::copy_n(savedValid, kScreenColumns, valid_[r - 1]);
    attr_ = savedAttr;
    curRow_ = savedRow;
    curColumn_ = savedColumn;
    return bytes;
  };
  int best = 0;
  std::size_t bestBytes = cost(0);
  for (int k = 1; k <= std::min(kMaxShift, span - 1); ++k) {
    for (const int shift : {k, -k}) {
      const std::size_t bytes = cost(shift);
      if (bytes < bestBytes) {
        best = shift;
        bestBytes = bytes;
      }
    }
  }
  paint(out, best);
  return true;
}

bool FrameRenderer::PaintCells(std::string& out, const ScreenSnapshot& frame) {
  const int startRow = curRow_;
  bool alongItsRow = startRow != 0;
  const bool cleared = frame.ClearCount != clearCount_;
  clearCount_ = frame.ClearCount;
  if (fullRepaint_ || cleared) {
    if (firstFrame_) {
      // What the shell showed goes up into the scroll-back, not away.
      out += kCsi;
      AppendNumber(out, rows_);
      out += ";1H";
      out.append(static_cast<std::size_t>(rows_), '\n');
      firstFrame_ = false;
    }
    // Cleared in the attribute blanks have now, so that only the cells that
    // differ from a blank in it need writing.
    attr_ = -1;
    SetAttr(out, frame.Attribute);
    out += kCursorHome;
    out += kClearScreen;
    curRow_ = curColumn_ = 1;
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        shown_[r][c] = ScreenCell{' ', frame.Attribute};
        valid_[r][c] = true;
      }
    }
    // Cells past the terminal's right edge or bottom are not shown at all.
    fullRepaint_ = false;
    alongItsRow = false;
  }
  const int rows = std::min(rows_, kScreenRows);
  for (int r = 1; r <= rows; ++r)
    if (PaintRow(out, frame, r)) alongItsRow = alongItsRow && r == startRow;
  return alongItsRow || out.empty();
}

const std::string& FrameRenderer::Frame(const ScreenSnapshot& frame) {
  std::string& out = frame_;
  out.clear();
  int needColumns = 0, needRows = 0;
  NeededSize(frame, needColumns, needRows);
  if (needColumns > columns_ || needRows > rows_) {
    std::string notice = Notice(needColumns, needRows);
    if (!notice_ || notice != noticeShown_) {
      if (cursorShown_) out += kHideCursor;
      cursorShown_ = false;
      out += notice;
      noticeShown_ = std::move(notice);
    }
    notice_ = true;
    fullRepaint_ = true;  // the grid is painted afresh once it fits again
    attr_ = kAttrPlain;
    curRow_ = curColumn_ = 0;
    return out;
  }
  notice_ = false;
  // The cursor, where the program put it, when it is on and on the terminal.
  const std::uint8_t start = frame.CursorStart, end = frame.CursorEnd;
  const int cr = frame.CursorRow, cc = frame.CursorColumn;
  const int rows = std::min(rows_, kScreenRows);
  const int cols = std::min(columns_, kScreenColumns);
  const bool cursorOn =
      !CursorShapeHidden(start, end) && cr >= 1 && cr <= rows && cc >= 1 && cc <= cols;
  // out gathers the cells first; the cursor is dealt with at the end.
  const int fromRow = curRow_;
  const bool alongItsRow = PaintCells(out, frame);
  // Hidden while cells change, so that it does not jump about, unless the
  // cells written all lie on the row it stands on and stays on, as in
  // typing: it only travels along that row then, as it would with the
  // cursor keys.
  if (!out.empty() && cursorShown_ && !(alongItsRow && cursorOn && cr == fromRow)) {
    out.insert(0, kHideCursor);
    cursorShown_ = false;
  }
  if (cursorOn) {
    std::string seq = CursorShapeSequence(start, end, caps_.CursorStyle);
    if (seq != shapeShown_) {
      out += seq;
      shapeShown_ = std::move(seq);
    }
    MoveTo(out, cr, cc);
    if (!cursorShown_) out += kShowCursor;
    cursorShown_ = true;
  } else if (cursorShown_) {
    out += kHideCursor;
    cursorShown_ = false;
  }
  return out;
}

bool FrameRenderer::AppendRowAsLine(std::string& out, const ScreenSnapshot& frame, int row) {
  int end = std::min(kScreenColumns, columns_);
  while (end > 0 && !ContentCell(frame.At(row, end))) --end;
  if (end == 0) return false;
  for (int c = 1; c <= end; ++c) AppendCell(out, frame.At(row, c));
  SetAttr(out, kAttrPlain);
  // A line as wide as the terminal leaves the cursor on its last cell, which
  // an erase would blank.
  if (end < columns_) out += kClearToLineEnd;
  return true;
}

std::string FrameRenderer::Final(const ScreenSnapshot& frame) {
  std::string out;
  const int last = LastContentRow(frame);
  int needColumns = 0, needRows = 0;
  NeededSize(frame, needColumns, needRows);
  // Rows too many for the terminal are no reason for the notice now: the
  // visible ones are brought up to date and the rest follow below them.
  const bool asLines = notice_ || needColumns > columns_;
  if (!asLines) PaintCells(out, frame);
  if (asLines) {
    // The terminal shows the notice, or is too narrow for the screen: the
    // rows that show something are written afresh as lines from the top,
    // each cut at the terminal's width, never wrapped, so that the last
    // message ends them, readable, right above the prompt.
    out += kPlainAttributes;
    out += kCursorHome;
    out += kClearScreen;
    attr_ = kAttrPlain;
    for (int r = 1; r <= last; ++r)
      if (AppendRowAsLine(out, frame, r)) out += "\r\n";
  } else if (last > rows_) {
    // Rows below the terminal's bottom were never shown: they follow the
    // last row shown, scrolling the top ones up into the scroll-back.
    curRow_ = curColumn_ = 0;
    MoveTo(out, rows_, 1);
    for (int r = rows_ + 1; r <= last; ++r) {
      out += "\r\n";
      AppendRowAsLine(out, frame, r);
    }
    out += "\r\n";
  } else {
    curRow_ = curColumn_ = 0;
    MoveTo(out, std::max(last, 1), 1);
    out += last > 0 ? "\r\n" : "";
  }
  out += kPlainAttributes;
  out += kClearToScreenEnd;
  attr_ = -1;
  return out;
}
