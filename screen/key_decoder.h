// Terminal bytes to DOS key words.
//
// A pure decoder: it is fed the bytes a terminal sends and told when the
// escape timeout has run out, and yields the key words a PC keyboard's BIOS
// would have given for the same keys (character in the low byte, scan code in
// the high byte; 0 in the low byte for extended keys; Ctrl-Break is 0).
//
// It understands the sequences of xterm, VTE, kitty, rxvt, tmux, GNU screen
// and the Linux console: CSI and SS3 cursor and function keys with their
// modifier parameters, rxvt's $ ^ @ forms, the Linux console's ESC [ [ A..E,
// ESC + key as Alt, xterm's modifyOtherKeys (CSI 27 ; mods ; code ~), the
// kitty keyboard protocol's CSI code ; mods u, and bracketed paste. Input is
// UTF-8 (or Latin-1 for a non-UTF-8 locale) mapped to code page 437.
//
// Mouse reports in the SGR encoding (CSI < button ; column ; row M or m) give
// the mouse words the form's key table binds: a left-button press without
// modifiers is KeyMouseSelect with the cell it happened on, the vertical
// wheel is Up and Down. Releases, the other buttons, the horizontal wheel,
// modified presses and motion yield nothing, as do the old X10 reports
// (ESC [ M and three raw bytes) of a terminal that ignores the SGR mode.
//
// The terminal's answers to questions (device attributes, the kitty flags,
// DECRQSS status strings) come in among the keys; they are taken out of the
// stream and kept as TerminalAnswers, never typed.
//
// Invariants: an escape sequence is consumed whole, known or not, and its
// bytes are never typed; the decoder holds bytes back only while they may
// still become part of a longer sequence (Waiting()), and the timeout then
// resolves them; every key word it yields is one that KeyWordKnown accepts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/key_words.h"

// One key the decoder yields. Column and Row (1-based terminal cell, never
// cut to a byte) are set for KeyMouseSelect only and are 0 otherwise. Paste
// numbers the bracketed paste the key came from (1 for the first of the
// decoder's pastes, and so on); 0 for a key typed.
struct KeyEvent {
  std::uint16_t Word = 0;
  int Column = 0;
  int Row = 0;
  std::uint32_t Paste = 0;
  bool operator==(const KeyEvent&) const = default;
};
using KeyEvents = std::vector<KeyEvent>;

struct KeyDecoderOptions {
  // UTF-8 input; otherwise each byte of 0x80 and above is one Latin-1 char.
  bool Utf8 = true;
  // The terminal's Backspace key sends 08 (terminfo kbs=^H): then 08 is
  // Backspace and 7F Ctrl-Backspace, else the other way round.
  bool BackspaceIsCtrlH = false;
  // Mouse reports give their keys; off, they are consumed and give nothing
  // (a terminal that was not asked for them has no business sending them).
  bool Mouse = true;
};

// What the terminal said in answer to the terminal device's questions.
struct TerminalAnswers {
  // The cursor style (DECSCUSR's parameter) of the first DECRQSS answer; -1:
  // none came.
  int CursorStyle = -1;
  // Every DECRQSS cursor style answer in the order it came (the first
  // kCursorStyleAnswers of them), CursorStyle first.
  static constexpr int kCursorStyleAnswers = 8;
  int CursorStyles[kCursorStyleAnswers] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int CursorStyleCount = 0;
  // The kitty keyboard protocol's flags (CSI ? flags u); -1: none came.
  int KittyFlags = -1;
  // How many primary device attributes answers (CSI ? ... c) came.
  int DeviceAttributes = 0;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {}) : options_(options) {}

  // Appends the keys that the bytes complete to keys.
  void Feed(std::string_view bytes, KeyEvents& keys);
  void Feed(std::uint8_t byte, KeyEvents& keys);
  // The same, key words only (a click's cell is dropped).
  void Feed(std::string_view bytes, std::vector<std::uint16_t>& words);
  void Feed(std::uint8_t byte, std::vector<std::uint16_t>& words);

  // The escape timeout expired with no further byte: whatever is held back
  // is resolved (a lone ESC becomes Esc, ESC [ Alt-[, ESC O Alt-O) or
  // dropped (a cut sequence, a partial UTF-8 character).
  void Expire(KeyEvents& keys);
  void Expire(std::vector<std::uint16_t>& words);

  // Bytes are held that a later byte or the timeout decides.
  bool Waiting() const { return state_ != State::Ground; }
  // The bytes held begin a mouse report, which no typing makes: its rest is
  // on its way, and a reader may wait longer for it than for a key's bytes,
  // so that a report split across reads is never cut and typed.
  bool HoldingReport() const;
  // Between the start and end markers of a bracketed paste.
  bool InPaste() const { return paste_; }
  // The rest of paste number paste yields no keys: its bytes are consumed
  // up to its end marker. Nothing when that paste has ended.
  void DropPaste(std::uint32_t paste);
  // A lone ESC is held (a later byte or the timeout decides what it is).
  bool HoldingEscape() const { return state_ == State::Escape; }
  // Ends the paste going on as its end marker would, and forgets the bytes
  // held: for a paste whose end never comes.
  void EndPaste();

  // Forgets held bytes and the paste state; the answers stay.
  void Reset();

  const TerminalAnswers& Answers() const { return answers_; }

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8, MouseX10, Dcs, DcsEscape };

  void Ground(std::uint8_t byte, KeyEvents& keys);
  void Escape(std::uint8_t byte, KeyEvents& keys);
  void Sequence(std::uint8_t byte, KeyEvents& keys);
  void Utf8(std::uint8_t byte, KeyEvents& keys);
  void CsiDone(std::uint8_t final, KeyEvents& keys);
  void Ss3Done(std::uint8_t final, KeyEvents& keys);
  void DcsString(std::uint8_t byte, KeyEvents& keys);
  // ESC P and the bytes held after it, typed: Alt-P, then the characters.
  void TypeAltP(KeyEvents& keys);
  void DcsDone();
  void Char(char32_t cp, KeyEvents& keys);
  void MouseReport(std::uint8_t final, KeyEvents& keys);
  void Emit(std::uint16_t key, KeyEvents& keys);

  KeyDecoderOptions options_;
  State state_ = State::Ground;
  bool paste_ = false;
  std::uint32_t pasteCount_ = 0;  // the pastes begun so far; the last one's number
  bool dropping_ = false;         // the paste going on yields no keys
  // Parameter bytes of the sequence being read; overflow_ marks one too long
  // to be any key (it is still consumed up to its final byte).
  std::string params_;
  bool overflow_ = false;
  char32_t utf8Value_ = 0;
  int utf8Left_ = 0;
  int utf8Length_ = 0;
  int mouseLeft_ = 0;
  TerminalAnswers answers_;
};

// Decodes a whole byte string as if the timeout expired after its last byte.
std::vector<std::uint16_t> DecodeKeys(std::string_view bytes, KeyDecoderOptions options = {});

// Whether the word is one the decoder can yield: a key or key combination of
// a PC keyboard that some terminal sends, or a click (KeyMouseSelect).
bool KeyWordKnown(std::uint16_t word);
