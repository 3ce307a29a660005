// The names are those of the key word vocabulary (screen/key_words.h), with
// single characters, Space, Alt with a character and the mouse codes beside
// them. Which key word a name stands for, and whether the program receives
// it at all, is not decided by a table of its own: each name is also spelled
// as the bytes a terminal sends for that key (the kitty keyboard protocol's
// forms, which carry any modifier), and the terminal layer's own decoder
// says which key word the program receives for them. So a name means exactly
// what typing the key means to the form, and a name with modifiers that the
// vocabulary does not list (Shift-Up) is told apart from one that the program
// never receives (Ctrl-1).
#include "keys/key_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <vector>

#include "form/command_keys.h"
#include "screen/cp437.h"
#include "screen/key_decoder.h"
#include "screen/key_words.h"

namespace {

enum Modifier : int { kPlain = 0, kShift = 1, kAlt = 2, kCtrl = 4 };
constexpr Modifier kModifiers[] = {kPlain, kShift, kCtrl, kAlt};  // the order of preference

// A named key and the terminal bytes for it with modifier parameter m (1 +
// the modifier bits) put in place of the %.
struct NamedKey {
  std::string_view Name;
  std::string_view Before, After;  // the bytes are Before + m + After
};
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {"Enter", "\x1b[13;", "u"},   {"Esc", "\x1b[27;", "u"},     {"Tab", "\x1b[9;", "u"},
    {"Backspace", "\x1b[127;", "u"}, {"Space", "\x1b[32;", "u"}, {"Break", "\x1b[57362;", "u"},
    {"Up", "\x1b[1;", "A"},       {"Down", "\x1b[1;", "B"},     {"Right", "\x1b[1;", "C"},
    {"Left", "\x1b[1;", "D"},     {"Home", "\x1b[1;", "H"},     {"End", "\x1b[1;", "F"},
    {"PgUp", "\x1b[5;", "~"},     {"PgDn", "\x1b[6;", "~"},     {"Ins", "\x1b[2;", "~"},
    {"Del", "\x1b[3;", "~"},      {"F1", "\x1b[1;", "P"},       {"F2", "\x1b[1;", "Q"},
    {"F3", "\x1b[1;", "R"},       {"F4", "\x1b[1;", "S"},       {"F5", "\x1b[15;", "~"},
    {"F6", "\x1b[17;", "~"},      {"F7", "\x1b[18;", "~"},      {"F8", "\x1b[19;", "~"},
    {"F9", "\x1b[20;", "~"},      {"F10", "\x1b[21;", "~"},     {"F11", "\x1b[23;", "~"},
    {"F12", "\x1b[24;", "~"},
};
// clang-format on

// Other spellings of named keys.
constexpr std::pair<std::string_view, std::string_view> kSpellings[] = {
    {"Escape", "Esc"}, {"Insert", "Ins"}, {"Delete", "Del"}};

// Characters in the order their names are preferred where several give the
// same key: Ctrl-^ before Ctrl-6, Alt-1 before Alt-!.
constexpr std::string_view kCtrlOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[\\]^_0123456789";
constexpr std::string_view kAltOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-=[]\\;',./`";

constexpr int kMouseFirst = 236, kMouseLast = 239;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

// The one key word the terminal layer delivers for these bytes, if any.
std::optional<std::uint16_t> Delivered(std::string_view bytes,
                                       KeyDecoderOptions options = KeyDecoderOptions{}) {
  const std::vector<std::uint16_t> words = DecodeKeys(bytes, options);
  if (words.size() != 1) return std::nullopt;
  return words[0];
}

std::string ModifierParam(int mods) { return std::to_string(1 + mods); }

std::optional<std::uint16_t> NamedWord(const NamedKey& key, int mods) {
  return Delivered(std::string(key.Before) + ModifierParam(mods) + std::string(key.After));
}

// A character key with modifiers, as a code page 437 byte.
std::optional<std::uint16_t> CharWord(std::uint8_t ch, int mods) {
  std::string utf8;
  AppendUtf8(utf8, Cp437Glyph(ch));
  if (mods == kPlain) return Delivered(utf8);
  if (ch >= 0x80) return std::nullopt;  // no key types these with a modifier
  return Delivered("\x1b[" + std::to_string(ch) + ";" + ModifierParam(mods) + "u");
}

// One key's identity in the table: its character, or its extended code
// shifted up (0 is Ctrl-Break).
std::uint16_t TableKey(std::uint16_t word) {
  const auto low = static_cast<std::uint8_t>(word & 0xFF);
  return low != 0 ? low : static_cast<std::uint16_t>(word & 0xFF00);
}

std::string PrefixOf(int mods) {
  std::string p;
  if (mods & kCtrl) p += "Ctrl-";
  if (mods & kAlt) p += "Alt-";
  if (mods & kShift) p += "Shift-";
  return p;
}

std::string CharName(std::uint8_t ch) {
  std::string utf8;
  AppendUtf8(utf8, Cp437Glyph(ch));
  return utf8;
}

// The preferred name of every key the terminal layer delivers, by TableKey.
const std::map<std::uint16_t, std::string>& CanonicalNames() {
  static const std::map<std::uint16_t, std::string> names = [] {
    std::map<std::uint16_t, std::string> n;
    auto add = [&](std::optional<std::uint16_t> word, std::string name) {
      if (word) n.emplace(TableKey(*word), std::move(name));  // the first name stays
    };
    add(CharWord(' ', kPlain), "Space");  // before Alt-Space, which types it
    for (const KeyWordName& k : kKeyWordNames)
      if (KeyWordKnown(k.Word)) add(k.Word, std::string(k.Name));
    for (Modifier mods : kModifiers)
      for (const NamedKey& key : kNamedKeys)
        add(NamedWord(key, mods), PrefixOf(mods) + std::string(key.Name));
    for (int ch = 0x21; ch <= 0xFF; ++ch)
      if (ch != 0x7F)
        add(CharWord(static_cast<std::uint8_t>(ch), kPlain),
            CharName(static_cast<std::uint8_t>(ch)));
    for (char c : kCtrlOrder)
      add(CharWord(static_cast<std::uint8_t>(c), kCtrl), "Ctrl-" + std::string(1, c));
    for (char c : kAltOrder)
      add(CharWord(static_cast<std::uint8_t>(c), kAlt), "Alt-" + std::string(1, c));
    for (int ch = 0x21; ch <= 0x7E; ++ch)
      for (Modifier mods : {kCtrl, kAlt})
        add(CharWord(static_cast<std::uint8_t>(ch), mods),
            PrefixOf(mods) + std::string(1, static_cast<char>(ch)));
    return n;
  }();
  return names;
}

std::string NameOfTableKey(std::uint16_t key) {
  const auto& names = CanonicalNames();
  if (auto it = names.find(key); it != names.end()) return it->second;
  const int code = key >> 8;
  if (code >= kMouseFirst && code <= kMouseLast) return "mouse-" + std::to_string(code);
  return "ext-" + std::to_string(code);
}

// The code page 437 byte of a name that is one character: printable ASCII,
// or a character above 127 in encoding.
std::optional<std::uint8_t> SingleChar(std::string_view text, CliEncoding encoding) {
  if (text.size() == 1 && static_cast<std::uint8_t>(text[0]) < 0x80) {
    const auto c = static_cast<std::uint8_t>(text[0]);
    if (c >= 0x21 && c <= 0x7E) return c;
    return std::nullopt;
  }
  std::string problem;
  const auto bytes = TextToCp437(text, encoding, problem);
  if (!bytes || bytes->size() != 1 || static_cast<std::uint8_t>((*bytes)[0]) < 0x80)
    return std::nullopt;  // ASCII spelled long, several characters, or none of code page 437
  return static_cast<std::uint8_t>((*bytes)[0]);
}

// Ctrl with a character whose control code is the byte terminals send for it
// (letters, @ [ \ ] ^ _): the same key as the one that byte is, when the
// terminal layer reads the byte alike whatever the terminal's Backspace
// sends. Returns false and the reason when the byte is read two ways.
bool ControlSynonym(std::uint8_t ch, std::uint16_t table, std::string_view given, bool& synonym,
                    std::string& why) {
  synonym = false;
  const int upper = std::toupper(ch);
  if (upper < 0x40 || upper > 0x5F) return true;
  const std::string byte(1, static_cast<char>(upper - 0x40));
  for (bool ctrlH : {false, true}) {
    KeyDecoderOptions options;
    options.BackspaceIsCtrlH = ctrlH;
    const auto word = Delivered(byte, options);
    if (!word || TableKey(*word) != table) {
      const std::string other = word ? NameOfTableKey(TableKey(*word)) : "no key";
      why = std::string(given) + " is ambiguous: terminals send the same byte for " +
            std::string(given) + " and " + other;
      return false;
    }
  }
  synonym = true;
  return true;
}

// One key name to its key word.
std::optional<std::uint16_t> ParseKey(std::string_view name, std::string& why,
                                      CliEncoding encoding) {
  const std::string_view given = name;
  if (name.size() > 6 && SameName(name.substr(0, 6), "mouse-")) {
    const std::string digits(name.substr(6));
    for (int code = kMouseFirst; code <= kMouseLast; ++code)
      if (digits == std::to_string(code)) return static_cast<std::uint16_t>(code << 8);
  }
  int mods = kPlain;
  for (;;) {
    bool found = false;
    for (Modifier m : {kCtrl, kAlt, kShift}) {
      const std::string prefix = PrefixOf(m);
      if (name.size() > prefix.size() && SameName(name.substr(0, prefix.size()), prefix)) {
        if (mods & m) {
          why = "unknown key name " + std::string(given) + " (" +
                prefix.substr(0, prefix.size() - 1) + " given twice)";
          return std::nullopt;
        }
        mods |= m;
        name.remove_prefix(prefix.size());
        found = true;
      }
    }
    if (!found) break;
  }

  std::optional<std::uint16_t> word;
  bool known = false;
  std::optional<std::uint8_t> ch;
  std::string base(name);
  for (const auto& [spelling, key] : kSpellings)
    if (SameName(name, spelling)) base = key;
  for (const NamedKey& key : kNamedKeys) {
    if (SameName(base, key.Name)) {
      word = NamedWord(key, mods);
      known = true;
    }
  }
  if (!known && (ch = SingleChar(name, encoding))) {
    word = CharWord(*ch, mods);
    known = true;
  }
  for (const KeyWordName& k : kKeyWordNames) {
    if (SameName(given, k.Name)) {
      word = k.Word;
      known = true;
    }
  }
  if (!known) {
    why = "unknown key name " + std::string(given);
    return std::nullopt;
  }
  if (!word || !KeyWordKnown(*word)) {
    why = std::string(given) +
          " never reaches the program: the terminal layer has no key word for it";
    return std::nullopt;
  }
  const std::uint16_t table = TableKey(*word);
  const std::string canonical = NameOfTableKey(table);
  std::string spelled = PrefixOf(mods) + base;
  if (ch) spelled = PrefixOf(mods) + CharName(*ch);
  bool accepted = mods == kPlain && ch ? spelled == canonical : SameName(spelled, canonical);
  if (!accepted && mods == kCtrl && ch) {
    if (!ControlSynonym(*ch, table, given, accepted, why)) return std::nullopt;
  }
  if (!accepted) {
    why = std::string(given) + " reaches the program as " + canonical;
    return std::nullopt;
  }
  return word;
}

// Appends the key bytes of one key word as the table holds them.
void AppendBytes(std::uint16_t word, KeySequence& keys) {
  const auto low = static_cast<std::uint8_t>(word & 0xFF);
  if (low != 0) {
    keys.Bytes[keys.ByteCount++] = low;
  } else {
    keys.Bytes[keys.ByteCount++] = 0;
    keys.Bytes[keys.ByteCount++] = static_cast<std::uint8_t>(word >> 8);
  }
}

}  // namespace

std::optional<KeySequence> ParseKeys(std::string_view text, std::string& why,
                                     CliEncoding encoding) {
  std::vector<std::string_view> names;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    names.push_back(text.substr(i, j - i));
    i = j;
  }
  if (names.empty()) {
    why = "no key given";
    return std::nullopt;
  }
  if (names.size() > 2) {
    why = "a binding has one or two keys, not " + std::to_string(names.size());
    return std::nullopt;
  }
  KeySequence keys;
  for (std::string_view name : names) {
    auto word = ParseKey(name, why, encoding);
    if (!word) return std::nullopt;
    // Ctrl-Z stops the program before the form reads a key (the form sees it
    // only as the character after Ctrl-P); as a second key the table holds
    // it for a plain Z, which does reach it.
    if (keys.Count == 0 && (*word & 0xFF) == 0x1A) {
      why = std::string(name) + " stops the program (job control) and never reaches the form";
      return std::nullopt;
    }
    // The reader folds every ordinary key after the first to its control code.
    const auto low = static_cast<std::uint8_t>(*word & 0xFF);
    if (keys.Count > 0 && low != 0 && KeyCtrlFold)
      word = static_cast<std::uint8_t>(ToCtrlChar(static_cast<char>(low)));
    keys.Words[keys.Count++] = *word;
    AppendBytes(*word, keys);
  }
  return keys;
}

std::string KeyName(const std::uint8_t* bytes, std::size_t count, std::size_t& used,
                    CliEncoding encoding) {
  if (bytes[0] != 0 || count < 2) {
    used = 1;
    if (bytes[0] == 0) return "ext-?";
    if (bytes[0] >= 0x80 && encoding != CliEncoding::Utf8)
      return Cp437ToText(std::string(1, static_cast<char>(bytes[0])), encoding);
    return NameOfTableKey(bytes[0]);
  }
  used = 2;
  return NameOfTableKey(static_cast<std::uint16_t>(bytes[1] << 8));
}

std::string KeyBytesName(const std::uint8_t* bytes, std::size_t count, CliEncoding encoding) {
  std::string out;
  std::size_t at = 0;
  while (at < count) {
    std::size_t used = 0;
    if (!out.empty()) out += ' ';
    out += KeyName(bytes + at, count - at, used, encoding);
    at += used;
  }
  return out;
}

std::vector<std::string> KeyNameList() {
  std::vector<std::string> names;
  for (const auto& [key, name] : CanonicalNames()) {
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && name.size() > 1) names.push_back(name);
  }
  return names;
}
