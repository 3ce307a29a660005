// The headless screen device: the device of tests and fuzz runs.
//
// Keys come from a script that the test fills in advance; tones and waits
// are recorded and nothing sleeps. A test reads the screen back through the
// services (ScreenCellAt, ScreenRowText, CursorColumn, GetCursorShape...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "screen/scan_codes.h"
#include "screen/screen.h"

// Thrown by HeadlessDevice::ReadKey when the script has no key left, so that a
// test that waits for more keys than it gave fails instead of blocking, and a
// fuzz run ends when its keys do.
class HeadlessKeysExhausted : public std::exception {
 public:
  const char* what() const noexcept override;
};

class HeadlessDevice : public ScreenDevice {
 public:
  void Present(const ScreenSnapshot& frame) override;
  std::uint16_t ReadKey() override;
  void Tone(std::uint16_t hertz) override;
  void Wait(std::uint16_t ms) override;
  void FlushKeys() override;
  bool HasMouse() const override { return true; }
  bool ClickCell(int& column, int& row) const override;
  std::uint32_t KeyPaste() const override { return last_.Paste; }
  bool PasteGoesOn() const override {
    return last_.Paste != 0 && !keys_.empty() && keys_.front().Paste == last_.Paste;
  }
  void DropPaste() override;
  void SignalJob(int signo) override { signals_.push_back(signo); }

  // Appends key words to the script, in the order ReadKey returns them.
  void PushKey(std::uint16_t word);
  void PushKeys(std::initializer_list<std::uint16_t> words);
  // One key word per byte: CharKeyWord of the byte.
  void PushText(std::string_view cp437);
  // The same as one bracketed paste, as the terminal device delivers it (its
  // control bytes dropped).
  void PushPaste(std::string_view cp437);
  // A left-button click on the screen cell (1-based), as the terminal
  // device delivers it: KeyMouseSelect, with the cell for ClickCell.
  void PushClick(int column, int row);

  std::size_t KeysLeft() const { return keys_.size(); }
  // Every Tone call in order: the frequency of ToneOn, 0 for ToneOff.
  const std::vector<std::uint16_t>& Tones() const { return tones_; }
  // Every Wait call in order (WaitMs(0) does not reach the device).
  const std::vector<std::uint16_t>& Waits() const { return waits_; }
  int Presents() const { return presents_; }
  // Every SignalJob call in order (Ctrl-Z, Ctrl-C): recorded, never sent.
  const std::vector<int>& Signals() const { return signals_; }

 private:
  struct Key {
    std::uint16_t Word;
    int Column = 0, Row = 0;  // a click's cell; 0 for other keys
    std::uint32_t Paste = 0;  // the paste it came from; 0 for a key typed
  };
  std::uint32_t pastes_ = 0;
  std::deque<Key> keys_;
  Key last_{0};
  std::vector<std::uint16_t> tones_;
  std::vector<std::uint16_t> waits_;
  std::vector<int> signals_;
  int presents_ = 0;
};

// For tests: a fresh screen (ScreenReset) with a HeadlessDevice installed for
// the lifetime of this object; the previous device is put back afterwards.
class HeadlessScreen {
 public:
  HeadlessScreen();
  ~HeadlessScreen();
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  HeadlessDevice& Device() { return device_; }
  HeadlessDevice* operator->() { return &device_; }

 private:
  HeadlessDevice device_;
  ScreenDevice* previous_;
};
