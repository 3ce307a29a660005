// The terminal device: shows the screen on the terminal's normal screen (not
// the alternate one) and reads its keys. The only code that touches termios
// and terminfo.
//
// Open puts the terminal in raw mode (no signals, flow control or echo from
// keys, so that Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z and Ctrl-Y arrive as
// characters), asks the terminal whether it speaks the kitty keyboard
// protocol and what its cursor style is, and then asks for the key reports
// that tell Ctrl-Enter from Enter (the kitty protocol's disambiguate flag
// where it is spoken, else xterm's modifyOtherKeys level 1 with Alt as ESC
// prefix, metaSendsEscape) and for bracketed paste. Everything is given
// back on every way out, the cursor style as the terminal reported it:
// Close (ScreenExit, process exit), SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// SIGTSTP and the crash signals.
//
// Where the terminal has mouse reports (TerminalCaps::Mouse) and
// VELDOX_MOUSE is not 0, it also asks for button presses and releases in the
// SGR encoding (modes 1000 and 1006), never for motion (1002, 1003), so that
// Shift still selects text in the terminal's own way; they are switched off
// on the same ways out as the key reports, and asked for again after a stop.
//
// There is one terminal device per process: the signal handlers reach its
// terminal through static state (screen/terminal_signals.h). What the
// terminal can do and what its answers decide is screen/terminal_caps.h's.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "screen/key_decoder.h"
#include "screen/screen.h"
#include "screen/terminal_caps.h"
#include "screen/terminal_render.h"

// How long a lone ESC is held for the rest of a sequence. Terminals send a
// sequence in one write; a person cannot type ESC and [ this fast.
constexpr int kEscapeTimeoutMs = 25;
// How long the start waits for the terminal's answers at most. Every
// terminal answers the last question at once; this is for those that answer
// nothing (a serial line, a pseudo-terminal with no terminal behind it).
constexpr int kAnswerTimeoutMs = 200;
// How long the start of a mouse report is held for its rest: a terminal
// sends a report in one write, but a slow line may split it, and a report
// cut short would type its tail.
constexpr int kReportTimeoutMs = 500;
// A bracketed paste whose end never comes would hold every later key as
// pasted text. An Escape that arrives alone after the input has been quiet
// this long ends such a paste (and is taken by it): a terminal sends a
// paste's end marker whole, and the rest of a paste in one write, so only
// a person makes that.
constexpr int kPasteQuietMs = 500;

class TerminalDevice : public ScreenDevice {
 public:
  // Sets the terminal up. Null when in is no terminal or another terminal
  // device is open. utf8: the locale's encoding is UTF-8.
  static TerminalDevice* Open(int in, int out, bool utf8);
  ~TerminalDevice() override;

  void Present(const ScreenSnapshot& frame) override;
  std::uint16_t ReadKey() override;
  void Tone(std::uint16_t hertz) override;
  void Wait(std::uint16_t ms) override;
  void FlushKeys() override;
  void SignalJob(int signo) override;
  void Close(const ScreenSnapshot& frame) override;
  std::uint32_t KeyPaste() const override { return last_.Paste; }
  bool PasteGoesOn() const override {
    return last_.Paste != 0 && keysRead_ < keys_.size() && keys_[keysRead_].Paste == last_.Paste;
  }
  void DropPaste() override;
  bool HasMouse() const override { return mouse_; }
  bool ClickCell(int& column, int& row) const override;

  const TerminalCaps& Caps() const { return renderer_.Caps(); }

 private:
  TerminalDevice(int in, int out, TerminalCaps caps, KeyDecoderOptions keys);
  void WriteAll(const std::string& bytes);
  void UpdateSize();
  // Shows frame_ again where a resize or a resume from a stop asks for it.
  void RepaintIfAsked();
  // Waits for input or a resize up to timeoutMs (-1: no limit); returns
  // whether bytes were read into the decoder.
  bool Pump(int timeoutMs);
  // Queues the keys in decoded_ (only the ways out while the notice shows).
  void TakeDecoded();
  void HandleResize();
  // Asks the start-up questions (TerminalQuestions) and waits for their
  // answers (or the timeout); keys typed meanwhile are kept.
  void AskTerminal();
  // Reads until the device attributes answer is in, or the answer timeout
  // has passed.
  void AwaitAnswers();
  // The cursor reset for the way out, from the style the terminal reported
  // (CursorStyleToGiveBack).
  void UpdateCursorReset();

  int in_;
  int out_;
  termios saved_{};  // the modes the terminal had, given back on Close
  FrameRenderer renderer_;
  // The screen last handed to Present or Close: what a resize or a resume
  // shows again while the services wait for a key.
  ScreenSnapshot frame_;
  KeyDecoder decoder_;
  // Keys decoded and not yet read: keys_[keysRead_...]. Both buffers keep
  // their capacity, so that a key allocates nothing once they have grown.
  KeyEvents keys_;
  std::size_t keysRead_ = 0;
  KeyEvents decoded_;  // what one read or timeout gave the decoder
  KeyEvent last_;      // the key ReadKey returned last
  bool mouse_ = false;
  bool sounding_ = false;
  bool closed_ = false;
  bool asked_ = false;
  int cursorAnswersSeen_ = -1;  // the cursor style answers the reset was made from
  std::chrono::steady_clock::time_point lastRead_{};  // when bytes last came
  bool loneEscape_ = false;  // the last read was one ESC after kPasteQuietMs of quiet
};
