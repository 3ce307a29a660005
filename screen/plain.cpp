/*
 * Renders a screen snapshot as plain text, and a device writes that text once, at its first Close.
 * A key read ends in a message and ScreenExit instead, with closed_ set beforehand so that a later
 * Close writes no frame.
 */
#include "screen/plain.h"

#include <ctime>
#include <string>

#include "screen/cp437.h"
#include "screen/exit_status.h"

std::string PlainScreenText(const ScreenSnapshot& frame, bool utf8) {
  std::string out;
  for (int row = 1; row <= frame.Rows; ++row) {
    int end = frame.Columns;
    while (end > 0 && Cp437Blank(frame.At(row, end).Ch)) --end;
    // A row blank throughout adds not even a newline, so line numbers in the text can differ from
    // screen rows.
    if (end == 0) continue;
    for (int column = 1; column <= end; ++column) {
      const std::uint8_t ch = frame.At(row, column).Ch;
      if (Cp437Blank(ch))
        out.push_back(' ');
      else if (utf8)
        AppendUtf8(out, Cp437Glyph(ch));
      else
        out.push_back(Cp437AsciiStandIn(ch));
    }
    out.push_back('\n');
  }
  return out;
}

std::string PlainScreenText(bool utf8) { return PlainScreenText(ScreenTakeSnapshot(), utf8); }

std::uint16_t PlainDevice::ReadKey() {
  closed_ = true;  // nothing but the message below
  std::fprintf(stderr, "%s: %s; the form needs a keyboard and a terminal to edit the settings on\n",
               ScreenProgramName, why_);
  ScreenExit(ExitNoKeyboard);
}

void PlainDevice::Wait(std::uint16_t ms) {
  // 1500 ms gives 1 s and 500000000 ns; tv_nsec must stay below one second.
  timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts nanosleep short and leaves the remaining time in t, so the loop sleeps only the
  // rest.
  while (nanosleep(&t, &t) != 0) {
  }
}

void PlainDevice::Close(const ScreenSnapshot& frame) {
  if (closed_) return;
  closed_ = true;
  const std::string text = PlainScreenText(frame, utf8_);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}
