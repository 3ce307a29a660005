#include "screen/headless.h"

#include <string_view>

#include "screen/key_words.h"

const char* HeadlessKeysExhausted::what() const noexcept {
  return "the headless device was asked for a key and its script has none left";
}

void HeadlessDevice::Present(const ScreenSnapshot&) { ++presents_; }

std::uint16_t HeadlessDevice::ReadKey() {
  if (keys_.empty()) throw HeadlessKeysExhausted();
  last_ = keys_.front();
  keys_.pop_front();
  return last_.Word;
}

bool HeadlessDevice::ClickCell(int& column, int& row) const {
  // Cells count from 1, so column 0 marks a key that was no click, or that nothing was read yet.
  if (last_.Column == 0) return false;
  column = last_.Column;
  row = last_.Row;
  return true;
}

void HeadlessDevice::Tone(std::uint16_t hertz) { tones_.push_back(hertz); }
void HeadlessDevice::Wait(std::uint16_t ms) { waits_.push_back(ms); }
// Drops scripted keys too: push them after the flush.
void HeadlessDevice::FlushKeys() { keys_.clear(); }

void HeadlessDevice::PushKey(std::uint16_t word) { keys_.push_back({word}); }

void HeadlessDevice::PushKeys(std::initializer_list<std::uint16_t> words) {
  for (std::uint16_t word : words) keys_.push_back({word});
}

void HeadlessDevice::PushText(std::string_view cp437) {
  for (char ch : cp437) keys_.push_back({CharKeyWord(static_cast<std::uint8_t>(ch))});
}

void HeadlessDevice::PushPaste(std::string_view cp437) {
  ++pastes_;
  for (char ch : cp437) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte >= 0x20 && byte != 0x7F) keys_.push_back({CharKeyWord(byte), 0, 0, pastes_});
  }
}

void HeadlessDevice::DropPaste() {
  while (last_.Paste != 0 && !keys_.empty() && keys_.front().Paste == last_.Paste)
    keys_.pop_front();
}

void HeadlessDevice::PushClick(int column, int row) {
  keys_.push_back({KeyMouseSelect, column, row});
}

HeadlessScreen::HeadlessScreen() {
  ScreenReset();
  previous_ = ScreenSetDevice(&device_);
}

HeadlessScreen::~HeadlessScreen() { ScreenSetDevice(previous_); }
