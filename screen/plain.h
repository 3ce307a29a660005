// The plain device: for when standard output is no terminal, or there is no
// keyboard to read. Nothing is drawn while the program runs; at the end the
// non-blank rows of the screen are written as plain lines (no escape codes),
// so that a script can read the driver's messages.
#pragma once

#include <cstdio>
#include <string>

#include "screen/screen.h"

class PlainDevice : public ScreenDevice {
 public:
  // utf8: rows are written in UTF-8 (CP437 glyphs), else in ASCII stand-ins.
  // why: what is missing, for the message when keys are needed ("standard
  // input is not a terminal"). Pre: out stays open until Close; why lives as
  // long as the device.
  PlainDevice(std::FILE* out, bool utf8, const char* why) : out_(out), utf8_(utf8), why_(why) {}

  void Present(const ScreenSnapshot&) override {}
  // There is no keyboard: says so on standard error and ends the program
  // with ExitNoKeyboard, writing nothing else.
  std::uint16_t ReadKey() override;
  void Tone(std::uint16_t) override {}
  void Wait(std::uint16_t ms) override;
  void Close(const ScreenSnapshot& frame) override;

 private:
  std::FILE* out_;
  bool utf8_;
  const char* why_;
  bool closed_ = false;
};

// The non-blank rows of frame, trailing blanks cut, each followed by a line
// end; CP437 as UTF-8 glyphs or ASCII stand-ins. Blank cells are ' ', 0x00
// and 0xFF.
std::string PlainScreenText(const ScreenSnapshot& frame, bool utf8);
// The same of the screen as it is now.
std::string PlainScreenText(bool utf8);
