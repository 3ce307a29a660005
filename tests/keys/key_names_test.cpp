// Key names against the key bytes of the form key table, and against what
// the terminal layer makes of the bytes real terminals send.
#include "keys/key_names.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "form/command_keys.h"
#include "keys/command_names.h"
#include "keys/key_table.h"
#include "screen/key_decoder.h"
#include "screen/key_words.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ByteCount says how much of the Bytes array is filled. Copying just that part gives a vector that
// compares by length as well as content, so a stray extra key byte fails a test.
Bytes BytesOf(const KeySequence& k) { return Bytes(k.Bytes, k.Bytes + k.ByteCount); }

// Every key the default table binds, in table order, by the name show gives it.
struct NamedBytes {
  // The spelling KeyBytesName must return exactly, case and blanks included, wherever an entry is
  // checked in both directions.
  const char* Name;
  // A key with no character of its own takes two bytes, 0x00 and then its code, so F1 is {0x00,
  // 0x3B}. Two bytes without a leading zero are two keys in a row: {0x0B, 0x04} is Ctrl-K and then
  // Ctrl-D.
  Bytes Keys;
};
// clang-format off
const NamedBytes kDefaultKeys[] = {
    {"Ctrl-Break", {0x00, 0x00}},     {"Shift-Tab", {0x00, 0x0F}},     {"F1", {0x00, 0x3B}},
    {"Home", {0x00, 0x47}},           {"Up", {0x00, 0x48}},            {"PgUp", {0x00, 0x49}},
    {"Left", {0x00, 0x4B}},           {"Right", {0x00, 0x4D}},         {"End", {0x00, 0x4F}},
    {"Down", {0x00, 0x50}},           {"PgDn", {0x00, 0x51}},          {"Ins", {0x00, 0x52}},
    {"Del", {0x00, 0x53}},            {"Ctrl-Left", {0x00, 0x73}},     {"Ctrl-Right", {0x00, 0x74}},
    {"Ctrl-End", {0x00, 0x75}},       {"Ctrl-PgDn", {0x00, 0x76}},     {"Ctrl-Home", {0x00, 0x77}},
    {"Ctrl-PgUp", {0x00, 0x84}},      {"Ctrl-A", {0x01}},              {"Ctrl-D", {0x04}},
    {"Ctrl-E", {0x05}},               {"Ctrl-F", {0x06}},              {"Ctrl-G", {0x07}},
    {"Backspace", {0x08}},            {"Tab", {0x09}},                 {"Ctrl-Enter", {0x0A}},
    {"Enter", {0x0D}},                {"Ctrl-P", {0x10}},              {"Ctrl-R", {0x12}},
    {"Ctrl-S", {0x13}},               {"Ctrl-T", {0x14}},              {"Ctrl-X", {0x18}},
    {"Ctrl-Y", {0x19}},               {"Esc", {0x1B}},                 {"Ctrl-Backspace", {0x7F}},
    {"Ctrl-K Ctrl-D", {0x0B, 0x04}},  {"Ctrl-K Ctrl-Q", {0x0B, 0x11}}, {"Ctrl-Q Ctrl-C", {0x11, 0x03}},
    {"Ctrl-Q Ctrl-D", {0x11, 0x04}},  {"Ctrl-Q Ctrl-L", {0x11, 0x0C}}, {"Ctrl-Q Ctrl-R", {0x11, 0x12}},
    {"Ctrl-Q Ctrl-S", {0x11, 0x13}},  {"Ctrl-Q Ctrl-Y", {0x11, 0x19}}, {"mouse-236", {0x00, 0xEC}},
    {"mouse-237", {0x00, 0xED}},      {"mouse-238", {0x00, 0xEE}},     {"mouse-239", {0x00, 0xEF}},
    {"-", {0x2D}},                    {"+", {0x2B}},                   {"Space", {0x20}},
};
// clang-format on

TEST(KeyNames, EveryDefaultBindingByNameBothWays) {
  KeyTableListing listing;
  std::string why;
  ASSERT_TRUE(ListKeyTable(DefaultKeyTable(), listing, why)) << why;
  // Fatal on a mismatch, because the loop indexes both lists with the same i and a shorter listing
  // would be read past its end.
  ASSERT_EQ(listing.Bindings.size(), std::size(kDefaultKeys));
  for (std::size_t i = 0; i < std::size(kDefaultKeys); ++i) {
    const NamedBytes& c = kDefaultKeys[i];
    // Compared by position, so moving an entry within the default table fails here even when the
    // set of bindings stays the same.
    EXPECT_EQ(listing.Bindings[i].Keys, c.Keys) << "entry " << i << " " << c.Name;
    EXPECT_EQ(KeyBytesName(c.Keys.data(), c.Keys.size()), c.Name);
    const auto parsed = ParseKeys(c.Name, why);
    // Must stop the test on failure, since the next line dereferences the parsed result.
    ASSERT_TRUE(parsed) << c.Name << ": " << why;
    EXPECT_EQ(BytesOf(*parsed), c.Keys) << c.Name;
  }
}

// Other spellings: any case, the second key folded as the reader folds it,
// control characters that terminals send as one byte, long names.
TEST(KeyNames, SpellingsOfTheSameBytes) {
  // These are checked from name to bytes only, as several names share the same bytes. In "Ctrl-K
  // D" the second key D, 0x44, folds to 0x04 just as d does, while the digit in "Ctrl-K 1" stays
  // 0x31. "F2 F3" shows the longest form, four bytes for two keys of two bytes each.
  const NamedBytes cases[] = {
      {"f2", {0x00, 0x3C}},
      {"CTRL-pgup", {0x00, 0x84}},
      {"ctrl-k ctrl-s", {0x0B, 0x13}},
      {"Ctrl-K d", {0x0B, 0x04}},
      {"Ctrl-K D", {0x0B, 0x04}},
      {"Ctrl-Q  Ctrl-y", {0x11, 0x19}},
      {"Ctrl-I", {0x09}},
      {"Ctrl-J", {0x0A}},
      {"Ctrl-M", {0x0D}},
      {"Ctrl-[", {0x1B}},
      {"Escape", {0x1B}},
      {"Delete", {0x00, 0x53}},
      {"Ctrl-@", {0x00, 0x03}},
      {"ctrl-right", {0x00, 0x74}},
      {"alt-x", {0x00, 0x2D}},
      {"Alt-1", {0x00, 0x78}},
      {"a", {0x61}},
      {"A", {0x41}},
      {"\xC3\xA9", {0x82}},
      {"F2 F3", {0x00, 0x3C, 0x00, 0x3D}},
      {"Ctrl-K 1", {0x0B, 0x31}},
      {"Esc F1", {0x1B, 0x00, 0x3B}},
  };
  for (const NamedBytes& c : cases) {
    std::string why;
    const auto parsed = ParseKeys(c.Name, why);
    ASSERT_TRUE(parsed) << c.Name << ": " << why;
    EXPECT_EQ(BytesOf(*parsed), c.Keys) << c.Name;
  }
}

// A name means what typing that key means: the bytes a terminal sends for it
// go through the terminal layer's decoder and the form's reader to the
// command bound by that name.
TEST(KeyNames, BoundByNameReadFromTerminalBytes) {
  struct Case {
    const char* Name;
    // Built from a literal, so it ends at the first zero byte. A hex escape also takes in every
    // hex digit after it: "\x0bw" works because w is not one, but a letter from a to f there would
    // have to go in a separate literal.
    std::string Sent;  // what a terminal sends
    KeyDecoderOptions Options;
  };
  // The byte 0x08 alone does not tell which key was pressed. By default it is read as
  // Ctrl-Backspace, with this option as Backspace, and the cases below send it both ways.
  KeyDecoderOptions backspaceIsCtrlH;
  backspaceIsCtrlH.BackspaceIsCtrlH = true;
  const Case cases[] = {
      {"F2", "\x1bOQ", {}},
      {"F10", "\x1b[21~", {}},
      {"Ctrl-W", "\x17", {}},
      {"Backspace", "\x7f", {}},
      {"Backspace", "\x08", backspaceIsCtrlH},
      {"Ctrl-Backspace", "\x08", {}},
      {"Alt-X", "\x1bx", {}},
      {"Shift-F1", "\x1b[1;2P", {}},
      {"Ctrl-PgUp", "\x1b[5;5~", {}},
      {"Home", "\x1b[1~", {}},
      {"Ctrl-Enter", "\x1b[27;5;13~", {}},
      {"Shift-Tab", "\x1b[Z", {}},
      {"\xC3\xA9", "\xC3\xA9", {}},
      {"Ctrl-K Ctrl-W", "\x0bw", {}},
      {"Ctrl-K w", "\x0b\x17", {}},
      {"Ctrl-O F2", "\x0f\x1bOQ", {}},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto keys = ParseKeys(c.Name, why);
    ASSERT_TRUE(keys) << c.Name << ": " << why;
    // Each case binds into a fresh copy of the defaults, so a key bound by an earlier case can
    // neither answer for this one nor clash with it.
    KeyTable table = DefaultKeyTable();
    bool changed = false;
    ASSERT_TRUE(BindKeys(table, *keys, CmdExit3, changed, why)) << c.Name << ": " << why;

    // Static so that the lambda below can use it without a capture. It therefore outlives each
    // case, and the assign below replaces whatever a failed case left in it.
    static std::deque<std::uint16_t> script;
    const std::vector<std::uint16_t> words = DecodeKeys(c.Sent, c.Options);
    script.assign(words.begin(), words.end());
    std::uint16_t last = 0;
    const std::uint8_t command = KeyCommandRead(
        table.data(),
        [] {
          // Calling front on an empty deque is undefined, so a reader that asks for more keys than
          // were sent gets 0xFFFF instead.
          const std::uint16_t w = script.empty() ? 0xFFFF : script.front();
          if (!script.empty()) script.pop_front();
          return w;
        },
        last);
    EXPECT_EQ(command, CmdExit3) << c.Name;
    // The command alone is not enough: a reader that answered after the first key of "Ctrl-K
    // Ctrl-W" would leave the second word here.
    EXPECT_TRUE(script.empty()) << c.Name;
  }
}

TEST(KeyNames, RefusedWithTheReason) {
  struct Case {
    const char* Name;
    // Searched for as a part of the reason, so a short fragment is enough. An empty string would
    // be found in any reason and check nothing.
    const char* Why;
  };
  // The reasons keep apart a key that arrives as another one, such as Shift-Up as Up, and a key
  // that does not arrive at all, such as Ctrl-1. In a sequence one refused key is enough: "ctrl-z
  // F2" fails although F2 is a valid name.
  const Case cases[] = {
      {"Ctrl-H", "Ctrl-H is ambiguous: terminals send the same byte for Ctrl-H and Ctrl-Backspace"},
      {"ctrl-h", "ambiguous"},
      {"Ctrl-K Ctrl-H", "ambiguous"},
      {"Ctrl-Z", "Ctrl-Z stops the program (job control) and never reaches the form"},
      {"ctrl-z F2", "stops the program"},
      {"Shift-Up", "Shift-Up reaches the program as Up"},
      {"Shift-Enter", "reaches the program as Enter"},
      {"Alt-Space", "reaches the program as Space"},
      {"Ctrl-Esc", "reaches the program as Esc"},
      {"Ctrl-2", "reaches the program as Ctrl-@"},
      {"Ctrl-Space", "reaches the program as Ctrl-@"},
      {"Ctrl-Shift-Left", "reaches the program as Ctrl-Left"},
      {"Shift-a", "reaches the program as A"},
      {"Alt-!", "reaches the program as Alt-1"},
      {"Ctrl-1", "Ctrl-1 never reaches the program"},
      {"Ctrl-Alt-X", "never reaches the program"},
      {"Alt-\xC3\xA9", "never reaches the program"},
      {"Break", "never reaches the program"},
      {"F13", "unknown key name F13"},
      {"Hyper-X", "unknown key name Hyper-X"},
      {"mouse-240", "unknown key name mouse-240"},
      {"Ctrl-Ctrl-A", "Ctrl given twice"},
      {"ab", "unknown key name ab"},
      {"", "no key given"},
      {"F1 F2 F3", "one or two keys, not 3"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ParseKeys(c.Name, why)) << c.Name;
    EXPECT_NE(why.find(c.Why), std::string::npos) << c.Name << ": " << why;
  }
}

// Every name of the key word vocabulary stands for its own word's key bytes,
// but the two that the table cannot tell from another key and Ctrl-Z, which
// stops the program before the form sees it.
TEST(KeyNames, TheVocabularysNames) {
  for (const KeyWordName& k : kKeyWordNames) {
    std::string why;
    const auto parsed = ParseKeys(k.Name, why);
    if (k.Name == "Ctrl-H" || k.Name == "Alt-Space" || k.Name == "Ctrl-Z") {
      EXPECT_FALSE(parsed) << k.Name;
      // Skips the checks below, which need a parsed value.
      continue;
    }
    ASSERT_TRUE(parsed) << k.Name << ": " << why;
    // A nonzero low byte is the whole key, whatever the high byte holds. With a zero low byte the
    // key is 0x00 and the high byte: 0x3C00 gives {0x00, 0x3C}, the bytes of F2.
    const auto low = static_cast<std::uint8_t>(k.Word & 0xFF);
    const Bytes bytes = low ? Bytes{low} : Bytes{0, static_cast<std::uint8_t>(k.Word >> 8)};
    EXPECT_EQ(BytesOf(*parsed), bytes) << k.Name;
  }
}

TEST(CommandNames, EveryCodeByNameAndNumber) {
  // The bound is inclusive and has to stay the highest command code. The int counter lets
  // to_string print it as a number, and the cast is needed only for CommandName.
  for (int code = 0; code <= CmdMouseSelect; ++code) {
    const std::string name = CommandName(static_cast<std::uint8_t>(code));
    EXPECT_EQ(ParseCommand(name), code) << name;
    EXPECT_EQ(ParseCommand(std::to_string(code)), code);
  }
  EXPECT_EQ(ParseCommand("save"), CmdAccept);
  EXPECT_EQ(ParseCommand("Next-Field"), CmdEnter);
  EXPECT_EQ(ParseCommand("previous-field"), CmdPrevField);
  EXPECT_EQ(ParseCommand("exit-10"), CmdExit10);
  EXPECT_EQ(ParseCommand("none"), CmdNone);
  // Since 47 is refused while every code up to CmdMouseSelect is taken, a new command with the
  // code 47 has to change this list. 1000 does not fit in a byte and would become 232 if it were
  // cut down to one. The blank in "save " is not trimmed.
  for (const char* bad : {"47", "-1", "1000", "", "accept", "exit-11", "save "})
    EXPECT_FALSE(ParseCommand(bad)) << bad;
  // A code without a name is given as its decimal number.
  EXPECT_EQ(CommandName(200), "200");
}

}  // namespace
