#include "screen/key_decoder.h"

#include <array>
#include <bitset>
#include <optional>

#include "screen/cp437.h"
#include "screen/key_words.h"
#include "screen/scan_codes.h"

namespace {

constexpr std::size_t kMaxParams = 40;   // longer than any key report
constexpr std::uint16_t kAltP = 0x1900;  // ESC P typed, not an answer

// Modifier bits of the CSI forms: the parameter is 1 + these.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kOther = 8 | 16 | 32;  // super, hyper, meta
constexpr int kLocks = 64 | 128;                                      // Caps Lock, Num Lock

// A cursor, editing or function key with its words plain, with Shift, Ctrl
// and Alt.
struct ExtendedKeyWords {
  std::uint16_t Plain, Shift, Ctrl, Alt;
};
enum NamedKey {
  KUp,
  KDown,
  KRight,
  KLeft,
  KHome,
  KEnd,
  KPgUp,
  KPgDn,
  KIns,
  KDel,
  KF1,
  KF2,
  KF3,
  KF4,
  KF5,
  KF6,
  KF7,
  KF8,
  KF9,
  KF10,
  KF11,
  KF12,
  KNamedCount
};
// clang-format off
constexpr ExtendedKeyWords kExtendedKeys[KNamedCount] = {
    {KeyUp, KeyUp, KeyCtrlUp, KeyAltUp},
    {KeyDown, KeyDown, KeyCtrlDown, KeyAltDown},
    {KeyRight, KeyRight, KeyCtrlRight, KeyAltRight},
    {KeyLeft, KeyLeft, KeyCtrlLeft, KeyAltLeft},
    {KeyHome, KeyHome, KeyCtrlHome, KeyAltHome},
    {KeyEnd, KeyEnd, KeyCtrlEnd, KeyAltEnd},
    {KeyPgUp, KeyPgUp, KeyCtrlPgUp, KeyAltPgUp},
    {KeyPgDn, KeyPgDn, KeyCtrlPgDn, KeyAltPgDn},
    {KeyIns, KeyIns, KeyCtrlIns, KeyAltIns},
    {KeyDel, KeyDel, KeyCtrlDel, KeyAltDel},
    {KeyF1, KeyShiftF1, KeyCtrlF1, KeyAltF1},
    {KeyF2, KeyShiftF2, KeyCtrlF2, KeyAltF2},
    {KeyF3, KeyShiftF3, KeyCtrlF3, KeyAltF3},
    {KeyF4, KeyShiftF4, KeyCtrlF4, KeyAltF4},
    {KeyF5, KeyShiftF5, KeyCtrlF5, KeyAltF5},
    {KeyF6, KeyShiftF6, KeyCtrlF6, KeyAltF6},
    {KeyF7, KeyShiftF7, KeyCtrlF7, KeyAltF7},
    {KeyF8, KeyShiftF8, KeyCtrlF8, KeyAltF8},
    {KeyF9, KeyShiftF9, KeyCtrlF9, KeyAltF9},
    {KeyF10, KeyShiftF10, KeyCtrlF10, KeyAltF10},
    {KeyF11, KeyShiftF11, KeyCtrlF11, KeyAltF11},
    {KeyF12, KeyShiftF12, KeyCtrlF12, KeyAltF12},
};
// clang-format on

// The word of a named key under the modifier bits; none for combinations a
// PC keyboard has no word for (Ctrl-Alt, Super...).
std::optional<std::uint16_t> NamedWord(NamedKey key, int mods) {
  if ((mods & kOther) != 0 || ((mods & kCtrl) != 0 && (mods & kAlt) != 0)) return std::nullopt;
  const ExtendedKeyWords& words = kExtendedKeys[key];
  return (mods & kCtrl)    ? words.Ctrl
         : (mods & kAlt)   ? words.Alt
         : (mods & kShift) ? words.Shift
                           : words.Plain;
}

// Alt with a character key: the BIOS gives the key's scan code with 0 as
// the character, the digit row moved up to 78h..83h.
std::optional<std::uint16_t> AltWord(std::uint8_t ch) {
  if (ch == ' ') return KeyAltSpace;  // the BIOS keeps the space for Alt-Space
  const std::uint8_t scan = ScanCodeOf(ch);
  if (scan == 0 || ch < 0x20 || ch > 0x7E) return std::nullopt;
  if (scan >= 0x02 && scan <= 0x0D) return static_cast<std::uint16_t>((scan - 0x02 + 0x78) << 8);
  return static_cast<std::uint16_t>(scan << 8);
}

// Ctrl with a character key, as the BIOS gives it; none where it gives none.
std::optional<std::uint16_t> CtrlWord(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return CharKeyWord(static_cast<std::uint8_t>(ch - 0x60));
  if (ch >= 'A' && ch <= 'Z') return CharKeyWord(static_cast<std::uint8_t>(ch - 0x40));
  switch (ch) {
    case '@':
    case '2':
    case ' ':
      return KeyCtrl2;
    case '[':
      return KeyCtrlLeftBracket;
    case '\\':
      return KeyCtrlBackslash;
    case ']':
      return KeyCtrlRightBracket;
    case '^':
    case '6':
      return KeyCtrlCaret;
    case '_':
    case '-':
      return KeyCtrlUnderscore;
    default:
      return std::nullopt;
  }
}

// A control byte typed on its own.
std::uint16_t ControlWord(std::uint8_t byte, bool backspaceIsCtrlH) {
  switch (byte) {
    case 0x00:
      return KeyCtrl2;
    case 0x08:
      return backspaceIsCtrlH ? KeyBackspace : KeyCtrlBackspace;
    case 0x09:
      return KeyTab;
    case 0x0A:
      return KeyCtrlEnter;
    case 0x0D:
      return KeyEnter;
    case 0x1C:
      return KeyCtrlBackslash;
    case 0x1D:
      return KeyCtrlRightBracket;
    case 0x1E:
      return KeyCtrlCaret;
    case 0x1F:
      return KeyCtrlUnderscore;
    case 0x7F:
      return backspaceIsCtrlH ? KeyCtrlBackspace : KeyBackspace;
    default:
      return CharKeyWord(byte);  // Ctrl letters: the letter's scan code
  }
}

// Parameters of a CSI sequence: groups split by ';', values within a group
// by ':'. An empty value is 0 (the caller applies its default).
struct Params {
  std::array<std::array<int, 3>, 4> V{};
  int Count = 0;
  bool Valid = true;

  int Get(int group, int index, int fallback) const {
    if (group >= Count) return fallback;
    const int v = V[group][index];
    return v == 0 ? fallback : v;
  }
};

Params ParseParams(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.Count = 1;
  int index = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      int& v = p.V[p.Count - 1][index];
      if (v < 1000000) v = v * 10 + (c - '0');
    } else if (c == ';') {
      if (p.Count == static_cast<int>(p.V.size())) {
        p.Valid = false;
        return p;
      }
      ++p.Count;
      index = 0;
    } else if (c == ':') {
      if (++index == static_cast<int>(p.V[0].size())) {
        p.Valid = false;
        return p;
      }
    } else {
      p.Valid = false;  // a private marker past the start
      return p;
    }
  }
  return p;
}

// Modifier bits from a CSI modifier parameter (1 + bits; 0 or absent: none).
int ModBits(int param) { return param <= 1 ? 0 : (param - 1) & ~kLocks; }

// A terminal's code for a named key and the key: one line per sequence a
// terminal sends.
struct KeyCode {
  int Code;
  NamedKey Key;
};

// The numbers of "CSI n ~" (and rxvt's $ ^ @ forms).
// clang-format off
constexpr KeyCode kTildeKeys[] = {
    {1, KHome},   // also Find on a VT220 keypad
    {7, KHome},   // rxvt
    {2, KIns},
    {3, KDel},
    {4, KEnd},    // also Select on a VT220 keypad
    {8, KEnd},    // rxvt
    {5, KPgUp},
    {6, KPgDn},
    {11, KF1},
    {12, KF2},
    {13, KF3},
    {14, KF4},
    {15, KF5},
    {17, KF6},
    {18, KF7},
    {19, KF8},
    {20, KF9},
    {21, KF10},
    {23, KF11},
    {24, KF12},
};

// The letter final bytes of CSI and SS3 sequences.
constexpr KeyCode kFinalKeys[] = {
    {'A', KUp},
    {'B', KDown},
    {'C', KRight},
    {'D', KLeft},
    {'H', KHome},
    {'F', KEnd},
    {'P', KF1},
    {'Q', KF2},
    {'R', KF3},
    {'S', KF4},
};
// clang-format on

template <std::size_t N>
std::optional<NamedKey> KeyOfCode(const KeyCode (&table)[N], int code) {
  for (const KeyCode& entry : table)
    if (entry.Code == code) return entry.Key;
  return std::nullopt;
}

// The key of a "CSI n ~" number.
std::optional<NamedKey> TildeKey(int n) { return KeyOfCode(kTildeKeys, n); }

// The key of a letter final byte (CSI or SS3), if it names one.
std::optional<NamedKey> FinalKey(std::uint8_t final) { return KeyOfCode(kFinalKeys, final); }

// A key reported by its Unicode code (kitty's CSI code ; mods u, and xterm's
// modifyOtherKeys CSI 27 ; mods ; code ~), with the modifier bits.
std::optional<std::uint16_t> CodeWord(int code, int mods, int shiftedCode) {
  if ((mods & kOther) != 0) return std::nullopt;
  const bool ctrl = (mods & kCtrl) != 0, alt = (mods & kAlt) != 0, shift = (mods & kShift) != 0;
  switch (code) {
    case 27:
      return alt ? KeyAltEsc : KeyEsc;
    case 13:
    case 57414:  // Enter, keypad Enter
      return ctrl ? KeyCtrlEnter : alt ? KeyAltEnter : KeyEnter;
    case 9:
      return ctrl ? KeyCtrlTab : alt ? KeyAltTab : shift ? KeyShiftTab : KeyTab;
    case 8:
    case 127:
      return ctrl ? KeyCtrlBackspace : alt ? KeyAltBackspace : KeyBackspace;
    case 57362:  // Pause: only Ctrl-Pause (Ctrl-Break) has a word
      if (ctrl) return KeyCtrlBreak;
      return std::nullopt;
    default:
      break;
  }
  // Keypad keys of the kitty protocol.
  if (code >= 57399 && code <= 57416) {
    static constexpr char kKeypad[] = "0123456789./*-+\0=,";
    const char c = kKeypad[code - 57399];
    if (c == 0) return std::nullopt;
    code = static_cast<unsigned char>(c);
  } else if (code >= 57417 && code <= 57426) {
    static constexpr NamedKey kKeypadNav[] = {KLeft, KRight, KUp,  KDown, KPgUp,
                                              KPgDn, KHome,  KEnd, KIns,  KDel};
    return NamedWord(kKeypadNav[code - 57417], mods);
  }
  if (code >= 0x20 && code <= 0x7E) {
    const auto ch = static_cast<std::uint8_t>(code);
    if (ctrl && alt) return std::nullopt;
    if (ctrl) return CtrlWord(ch);
    if (alt) return AltWord(ch);
    if (shift) {
      if (shiftedCode >= 0x20 && shiftedCode <= 0x7E)
        return CharKeyWord(static_cast<std::uint8_t>(shiftedCode));
      if (ch >= 'a' && ch <= 'z') return CharKeyWord(static_cast<std::uint8_t>(ch - 0x20));
    }
    return CharKeyWord(ch);
  }
  if (code >= 0x80 && code <= 0x10FFFF && !ctrl && !alt) {
    const int ch =
        UnicodeToCp437(static_cast<char32_t>(shift && shiftedCode > 0 ? shiftedCode : code));
    if (ch >= 0) return CharKeyWord(static_cast<std::uint8_t>(ch));
  }
  return std::nullopt;
}

}  // namespace

void KeyDecoder::Reset() {
  state_ = State::Ground;
  paste_ = false;
  dropping_ = false;
  params_.clear();
  overflow_ = false;
  utf8Left_ = 0;
  mouseLeft_ = 0;
}

void KeyDecoder::Emit(std::uint16_t key, KeyEvents& keys) {
  // Inside a paste only characters count: a pasted line end must neither
  // move to the next field nor accept the form.
  if (paste_ && (dropping_ || (key & 0xFF) < 0x20 || (key & 0xFF) == 0x7F)) return;
  keys.push_back(KeyEvent{key, 0, 0, paste_ ? pasteCount_ : 0});
}

void KeyDecoder::DropPaste(std::uint32_t paste) {
  if (paste_ && paste == pasteCount_) dropping_ = true;
}

void KeyDecoder::EndPaste() {
  state_ = State::Ground;
  paste_ = false;
  dropping_ = false;
}

void KeyDecoder::Char(char32_t cp, KeyEvents& keys) {
  const int ch = UnicodeToCp437(cp);
  if (ch >= 0) Emit(CharKeyWord(static_cast<std::uint8_t>(ch)), keys);
}

void KeyDecoder::Feed(std::string_view bytes, KeyEvents& keys) {
  while (!bytes.empty()) {
    if (dropping_ && state_ == State::Ground) {
      // The rest of a dropped paste: only an escape (its end marker, or a
      // sequence inside it, dropped too) can change anything.
      const std::size_t escape = bytes.find('\x1b');
      if (escape == std::string_view::npos) return;
      bytes.remove_prefix(escape);
    }
    Feed(static_cast<std::uint8_t>(bytes.front()), keys);
    bytes.remove_prefix(1);
  }
}

namespace {

void AppendWords(const KeyEvents& events, std::vector<std::uint16_t>& words) {
  for (const KeyEvent& e : events) words.push_back(e.Word);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<std::uint16_t>& words) {
  KeyEvents events;
  Feed(bytes, events);
  AppendWords(events, words);
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<std::uint16_t>& words) {
  KeyEvents events;
  Feed(byte, events);
  AppendWords(events, words);
}

void KeyDecoder::Expire(std::vector<std::uint16_t>& words) {
  KeyEvents events;
  Expire(events);
  AppendWords(events, words);
}

bool KeyDecoder::HoldingReport() const {
  return state_ == State::MouseX10 ||
         (state_ == State::Csi && !params_.empty() && params_[0] == '<');
}

void KeyDecoder::Feed(std::uint8_t byte, KeyEvents& keys) {
  switch (state_) {
    case State::Ground:
      Ground(byte, keys);
      break;
    case State::Escape:
      Escape(byte, keys);
      break;
    case State::Csi:
    case State::Ss3:
    case State::LinuxFunction:
      Sequence(byte, keys);
      break;
    case State::Utf8:
      Utf8(byte, keys);
      break;
    case State::MouseX10:
      if (--mouseLeft_ == 0) state_ = State::Ground;
      break;
    case State::Dcs:
    case State::DcsEscape:
      DcsString(byte, keys);
      break;
  }
}

void KeyDecoder::Ground(std::uint8_t byte, KeyEvents& keys) {
  if (byte == 0x1B) {
    state_ = State::Escape;
  } else if (byte < 0x20 || byte == 0x7F) {
    if (!paste_) Emit(ControlWord(byte, options_.BackspaceIsCtrlH), keys);
  } else if (byte < 0x80) {
    Emit(CharKeyWord(byte), keys);
  } else if (!options_.Utf8) {
    Char(byte, keys);  // Latin-1: the byte is the code point
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8Length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    utf8Left_ = utf8Length_ - 1;
    utf8Value_ = byte & (0x7F >> utf8Length_);
    state_ = State::Utf8;
  }
  // Other bytes of 0x80 and above cannot start a UTF-8 character: dropped.
}

void KeyDecoder::Utf8(std::uint8_t byte, KeyEvents& keys) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::Ground;  // cut character: dropped, the byte starts afresh
    Ground(byte, keys);
    return;
  }
  utf8Value_ = (utf8Value_ << 6) | (byte & 0x3F);
  if (--utf8Left_ > 0) return;
  state_ = State::Ground;
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  const char32_t cp = utf8Value_;
  if (cp < kMin[utf8Length_] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
  Char(cp, keys);
}

void KeyDecoder::Escape(std::uint8_t byte, KeyEvents& keys) {
  params_.clear();
  overflow_ = false;
  if (byte == '[') {
    state_ = State::Csi;
    return;
  }
  if (byte == 'O') {
    state_ = State::Ss3;
    return;
  }
  state_ = State::Ground;
  if (paste_) {  // an escape inside pasted text is a control: dropped
    Ground(byte, keys);
    return;
  }
  if (byte == 'P') {  // a device control string (an answer), or Alt-P
    state_ = State::Dcs;
    return;
  }
  if (byte == 0x1B) {  // Esc, and another sequence may start here
    Emit(KeyEsc, keys);
    state_ = State::Escape;
    return;
  }
  switch (byte) {
    case 0x0D:
      Emit(KeyAltEnter, keys);
      return;
    case 0x09:
      Emit(KeyAltTab, keys);
      return;
    case 0x7F:
    case 0x08:
      Emit(KeyAltBackspace, keys);
      return;
    default:
      break;
  }
  if (byte >= 0x20 && byte < 0x7F) {
    if (auto word = AltWord(byte)) Emit(*word, keys);
    return;
  }
  // Esc, then a key that has no Alt form here.
  Emit(KeyEsc, keys);
  Ground(byte, keys);
}

void KeyDecoder::Sequence(std::uint8_t byte, KeyEvents& keys) {
  if (state_ == State::Csi && byte == '[' && params_.empty() && !overflow_) {
    state_ = State::LinuxFunction;
    return;
  }
  if (state_ == State::LinuxFunction) {
    // ESC [ [ A..E: the Linux console's F1..F5; any other byte ends it.
    state_ = State::Ground;
    if (byte >= 'A' && byte <= 'E' && !paste_)
      Emit(static_cast<std::uint16_t>((0x3B + byte - 'A') << 8), keys);
    if (byte < 0x20 || byte >= 0x7F) Ground(byte, keys);
    return;
  }
  // rxvt ends Shift forms with $, which ECMA-48 counts as an intermediate.
  if (byte == '$' && state_ == State::Csi && !params_.empty() && params_[0] >= '0' &&
      params_[0] <= '9' && !overflow_) {
    state_ = State::Ground;
    CsiDone(byte, keys);
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {  // parameter and intermediate bytes
    if (params_.size() < kMaxParams)
      params_.push_back(static_cast<char>(byte));
    else
      overflow_ = true;
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    const State was = state_;
    state_ = State::Ground;
    if (overflow_) return;
    if (was == State::Csi)
      CsiDone(byte, keys);
    else
      Ss3Done(byte, keys);
    return;
  }
  // A control byte or one of 0x80 and above cuts the sequence short: what
  // was read is dropped and the byte is taken on its own.
  state_ = State::Ground;
  Ground(byte, keys);
}

void KeyDecoder::CsiDone(std::uint8_t final, KeyEvents& keys) {
  if (!params_.empty() && params_[0] == '<' && (final == 'M' || final == 'm')) {
    MouseReport(final, keys);
    return;
  }
  if (!params_.empty() && params_[0] == '?') {
    const Params p = ParseParams(std::string_view(params_).substr(1));
    if (final == 'c') ++answers_.DeviceAttributes;
    if (final == 'u' && p.Valid && p.Count <= 1) answers_.KittyFlags = p.Get(0, 0, 0);
  }
  // Replies and reports (private markers, intermediates) are no keys.
  if (!params_.empty() &&
      (params_[0] == '<' || params_[0] == '=' || params_[0] == '>' || params_[0] == '?'))
    return;
  for (char c : params_)
    if (c >= 0x20 && c <= 0x2F) return;
  if (final == 'M' && params_.empty()) {  // X10 mouse report: three raw bytes follow
    state_ = State::MouseX10;
    mouseLeft_ = 3;
    return;
  }
  const Params p = ParseParams(params_);
  if (!p.Valid) return;
  std::optional<std::uint16_t> word;
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    const int n = p.Get(0, 0, 0);
    if (final == '~' && n == 200) {
      if (!paste_) ++pasteCount_;
      paste_ = true;
      return;
    }
    if (final == '~' && n == 201) {
      paste_ = false;
      dropping_ = false;
      return;
    }
    if (paste_) return;
    if (final == '~' && n == 27) {
      word = CodeWord(p.Get(2, 0, 0), ModBits(p.Get(1, 0, 1)), 0);
    } else if (auto key = TildeKey(n)) {
      // rxvt marks Shift with $, Ctrl with ^ and both with @.
      int mods = ModBits(p.Get(1, 0, 1));
      if (final == '^') mods |= kCtrl;
      if (final == '$') mods |= kShift;
      if (final == '@') mods |= kCtrl | kShift;
      word = NamedWord(*key, mods);
    }
  } else if (paste_) {
    return;
  } else if (final == 'u') {
    if (p.Get(1, 1, 1) == 3) return;  // key release
    word = CodeWord(p.Get(0, 0, 0), ModBits(p.Get(1, 0, 1)), p.Get(0, 1, 0));
  } else if (final == 'Z') {
    word = KeyShiftTab;
  } else if (final >= 'a' && final <= 'd') {  // rxvt: Shift with an arrow
    static constexpr NamedKey kArrows[] = {KUp, KDown, KRight, KLeft};
    word = NamedWord(kArrows[final - 'a'], kShift);
  } else if (auto key = FinalKey(final)) {
    word = NamedWord(*key, ModBits(p.Get(1, 0, 1)));
  }
  if (word) Emit(*word, keys);
}

// CSI < button ; column ; row, then M for a press or m for a release. The
// button number holds the button in bits 0-1 (0 left, 1 middle, 2 right),
// Shift, Meta and Ctrl in bits 2-4, motion in bit 5, the wheel in bit 6
// (0 up, 1 down, 2 left, 3 right) and the extra buttons 8-11 in bit 7.
void KeyDecoder::MouseReport(std::uint8_t final, KeyEvents& keys) {
  constexpr int kButtonMask = 3, kModifierMask = 4 | 8 | 16, kMotion = 32, kWheel = 64,
                kExtraButtons = 128;
  const Params p = ParseParams(std::string_view(params_).substr(1));
  if (!options_.Mouse || paste_ || final == 'm' || !p.Valid || p.Count != 3) return;
  for (int g = 0; g < 3; ++g)
    if (p.V[g][1] != 0 || p.V[g][2] != 0) return;  // no sub-parameters in a report
  const int button = p.V[0][0], column = p.V[1][0], row = p.V[2][0];
  if ((button & (kModifierMask | kMotion | kExtraButtons)) != 0) return;
  if ((button & kWheel) != 0) {
    // One notch, one key: the wheel moves as the arrow keys do.
    if ((button & kButtonMask) == 0) Emit(KeyUp, keys);
    if ((button & kButtonMask) == 1) Emit(KeyDown, keys);
    return;
  }
  if ((button & kButtonMask) != 0 || column < 1 || row < 1) return;
  keys.push_back(KeyEvent{KeyMouseSelect, column, row});
}

void KeyDecoder::Ss3Done(std::uint8_t final, KeyEvents& keys) {
  if (paste_) return;
  // Older xterms put the modifier right after the O: ESC O 5 P.
  const Params p = ParseParams(params_);
  if (!p.Valid) return;
  const int mods = ModBits(p.Count > 1 ? p.Get(1, 0, 1) : p.Get(0, 0, 1));
  std::optional<std::uint16_t> word;
  if (auto key = FinalKey(final)) {
    word = NamedWord(*key, mods);
  } else if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with an arrow
    static constexpr NamedKey kArrows[] = {KUp, KDown, KRight, KLeft};
    word = NamedWord(kArrows[final - 'a'], kCtrl);
  } else if (final == 'M') {
    word = mods & kCtrl ? KeyCtrlEnter : KeyEnter;  // keypad Enter
  } else if (final >= 'j' && final <= 'y') {        // keypad in application mode
    static constexpr char kKeypad[] = "*+,-./0123456789";
    word = CharKeyWord(static_cast<std::uint8_t>(kKeypad[final - 'j']));
  } else if (final == 'X') {
    word = CharKeyWord('=');
  }
  if (word) Emit(*word, keys);
}

// ESC P 0|1 $ r ... ESC \ (or BEL): the terminal's answer to DECRQSS, never
// typed. Its bytes are held like a sequence's; a control byte other than the
// terminator cuts it short and is taken on its own.
void KeyDecoder::DcsString(std::uint8_t byte, KeyEvents& keys) {
  if (state_ == State::DcsEscape) {
    state_ = State::Ground;
    if (byte == '\\') {
      if (!overflow_) DcsDone();
      return;
    }
    Escape(byte, keys);  // the ESC cut the string and starts afresh
    return;
  }
  // Only DECRQSS answers are asked for: anything else after ESC P was typed,
  // Alt-P and what followed it.
  const std::size_t at = params_.size();
  if (at < 3 &&
      !(at == 0 ? byte == '0' || byte == '1' : byte == static_cast<std::uint8_t>("?$r"[at]))) {
    state_ = State::Ground;
    TypeAltP(keys);
    Feed(byte, keys);
    return;
  }
  if (byte == 0x1B) {
    state_ = State::DcsEscape;
  } else if (byte == 0x07) {
    state_ = State::Ground;
    if (!overflow_) DcsDone();
  } else if (byte >= 0x20 && byte <= 0x7E) {
    if (params_.size() < kMaxParams)
      params_.push_back(static_cast<char>(byte));
    else
      overflow_ = true;
  } else {
    state_ = State::Ground;
    Ground(byte, keys);
  }
}

// A DECRQSS answer for the cursor style: "1$r" (valid) and the setting,
// "2 q"; "0$r" says the terminal does not know the question. Some older
// terminals swap 0 and 1, so the setting itself decides.
void KeyDecoder::DcsDone() {
  const std::string_view s = params_;
  if (s.size() < 6 || (s[0] != '0' && s[0] != '1') || s.substr(1, 2) != "$r" ||
      s.substr(s.size() - 2) != " q")
    return;
  const std::string_view number = s.substr(3, s.size() - 5);
  if (number.empty() || number.size() > 2) return;
  int style = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return;
    style = style * 10 + (c - '0');
  }
  if (answers_.CursorStyleCount == 0) answers_.CursorStyle = style;
  if (answers_.CursorStyleCount < TerminalAnswers::kCursorStyleAnswers)
    answers_.CursorStyles[answers_.CursorStyleCount++] = style;
}

void KeyDecoder::TypeAltP(KeyEvents& keys) {
  const std::string held = params_;
  Emit(kAltP, keys);
  for (char c : held) Ground(static_cast<std::uint8_t>(c), keys);
}

void KeyDecoder::Expire(KeyEvents& keys) {
  const State was = state_;
  state_ = State::Ground;
  if (paste_) return;  // inside a paste a cut sequence is dropped
  if (was == State::Dcs && params_.size() < 3) {
    // ESC P alone, or with the start of an answer that never came whole:
    // typed, Alt-P and the characters.
    TypeAltP(keys);
  } else if (was == State::Escape) {
    Emit(KeyEsc, keys);
  } else if (was == State::Csi && params_.empty() && !overflow_) {
    Emit(KeyAltLeftBracket, keys);  // ESC [ alone
  } else if (was == State::Ss3 && params_.empty() && !overflow_) {
    Emit(KeyAltO, keys);  // ESC O alone
  }
}

std::vector<std::uint16_t> DecodeKeys(std::string_view bytes, KeyDecoderOptions options) {
  KeyDecoder decoder(options);
  std::vector<std::uint16_t> keys;
  decoder.Feed(bytes, keys);
  decoder.Expire(keys);
  return keys;
}

bool KeyWordKnown(std::uint16_t word) {
  static const std::bitset<65536> known = [] {
    std::bitset<65536> k;
    for (int ch = 0x20; ch <= 0xFF; ++ch)
      if (ch != 0x7F) k.set(CharKeyWord(static_cast<std::uint8_t>(ch)));
    for (int b = 0; b < 0x20; ++b) k.set(ControlWord(static_cast<std::uint8_t>(b), false));
    for (const KeyWordName& named : kKeyWordNames) k.set(named.Word);
    k.set(KeyMouseSelect);  // a click
    for (int ch = 0x20; ch <= 0x7E; ++ch)
      if (auto w = AltWord(static_cast<std::uint8_t>(ch))) k.set(*w);
    return k;
  }();
  return known.test(word);
}
