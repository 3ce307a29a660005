// The key decoder against the byte sequences real terminals send.
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "screen/key_words.h"

namespace {

using Keys = std::vector<std::uint16_t>;

// Makes a byte sequence readable in a failure message: 0x21 to 0x7E stand as themselves, and the
// rest, space included, become a hex code in angle brackets. "\x1b[A" gives "<1B>[A".
std::string Hex(std::string_view bytes) {
  std::string s;
  char buf[8];
  // The unsigned type matters: where plain char is signed, the byte C3 would be negative and print
  // as FFFFFFC3 instead of C3.
  for (unsigned char c : bytes) {
    // Both formats take the same single argument, so one call serves either. The longest result,
    // such as "<1B>", is four characters and its null, well inside the buffer.
    std::snprintf(buf, sizeof buf, c >= 0x21 && c < 0x7F ? "%c" : "<%02X>", c);
    s += buf;
  }
  return s;
}

// Key words in hex; a click with its cell.
std::string Events(const KeyEvents& events) {
  // The text form is what the tests compare, so a mismatch prints both sides as hex words. The
  // paste number is left out, and events that differ only in it count as equal here.
  std::string s;
  char buf[32];
  for (const KeyEvent& e : events) {
    // Column 0 means there is no cell. The shorter format then leaves the last two arguments
    // unread, which printf allows. A click at column 10, row 5 ends in "@10,5 ", a plain key in a
    // space.
    std::snprintf(buf, sizeof buf, e.Column != 0 ? "%04X@%d,%d " : "%04X ", e.Word, e.Column,
                  e.Row);
    s += buf;
  }
  return s;
}

// Wraps bare words as events without a cell, so keys and events share one format. Each word ends
// in a space: {0x011B} gives "011B ", the form some tests below compare with as a literal.
std::string Words(const Keys& keys) {
  KeyEvents events;
  for (std::uint16_t k : keys) events.push_back({k});
  return Events(events);
}

// One row of a key table. The key is only a label for failure messages. An empty expect means the
// bytes must be consumed without giving a key, which differs from the word 0x0000, a key of its
// own.
struct Case {
  const char* key;
  std::string bytes;
  Keys expect;
};

// Each sequence alone, then the whole table as one stream: a key's bytes
// never swallow the next key's.
void CheckTable(const char* terminal, const std::vector<Case>& cases,
                KeyDecoderOptions options = {}) {
  std::string stream;
  Keys all;
  for (const Case& c : cases) {
    // A decoding that starts afresh for this row, so a failure here names the one sequence at
    // fault, while the stream check at the end can only name the terminal.
    const Keys got = DecodeKeys(c.bytes, options);
    EXPECT_EQ(Words(got), Words(c.expect)) << terminal << " " << c.key << ": " << Hex(c.bytes);
    // The check is on what was decoded, not on the table, so a word that no keyboard gives fails
    // even if the table wrongly expects it.
    for (std::uint16_t k : got) EXPECT_TRUE(KeyWordKnown(k)) << terminal << " " << c.key;
    // A lone ESC is only told apart by the timeout, so it cannot be streamed.
    if (c.bytes == "\x1b") continue;
    // The rows are joined in table order, so a row can test what the row before it left behind.
    // Kitty's Esc, "\x1b[27u", is complete without a timeout and does join the stream.
    stream += c.bytes;
    // The expected words are gathered, not the decoded ones; otherwise a row that failed alone
    // could still agree with itself in the stream.
    all.insert(all.end(), c.expect.begin(), c.expect.end());
  }
  EXPECT_EQ(Words(DecodeKeys(stream, options)), Words(all)) << terminal << " as one stream";
}

// The keys every terminal sends the same way.
const std::vector<Case> kCommon = {
    {"Enter", "\r", {0x1C0D}},
    {"Ctrl-J", "\n", {0x1C0A}},
    {"Tab", "\t", {0x0F09}},
    {"Backspace", "\x7f", {0x0E08}},
    {"Ctrl-Backspace", "\x08", {0x0E7F}},
    {"Esc (after the timeout)", "\x1b", {0x011B}},
    {"a", "a", {0x1E61}},
    {"Z", "Z", {0x2C5A}},
    {"space", " ", {0x3920}},
    {"+", "+", {0x0D2B}},
    {"-", "-", {0x0C2D}},
    {"backslash", "\\", {0x2B5C}},
    {"Ctrl-A", "\x01", {0x1E01}},
    {"Ctrl-C", "\x03", {0x2E03}},
    {"Ctrl-D", "\x04", {0x2004}},
    {"Ctrl-K", "\x0b", {0x250B}},
    {"Ctrl-P", "\x10", {0x1910}},
    {"Ctrl-Q", "\x11", {0x1011}},
    {"Ctrl-S", "\x13", {0x1F13}},
    {"Ctrl-Y", "\x19", {0x1519}},
    {"Ctrl-Z", "\x1a", {0x2C1A}},
    {"Ctrl-Space", std::string(1, '\0'), {0x0300}},
    {"Alt-x", "\x1bx", {0x2D00}},
    {"Alt-X", "\x1bX", {0x2D00}},
    {"Alt-1",
     "\x1b"
     "1",
     {0x7800}},
    {"Alt-Enter", "\x1b\r", {0x1C00}},
    {"Up", "\x1b[A", {0x4800}},
    {"Down", "\x1b[B", {0x5000}},
    {"Right", "\x1b[C", {0x4D00}},
    {"Left", "\x1b[D", {0x4B00}},
    {"Ins", "\x1b[2~", {0x5200}},
    {"Del", "\x1b[3~", {0x5300}},
    {"PgUp", "\x1b[5~", {0x4900}},
    {"PgDn", "\x1b[6~", {0x5100}},
};

// Shift-Tab and the Ctrl keys of the default key table as xterm, VTE,
// tmux and GNU screen send them (the Linux console has none of them).
const std::vector<Case> kCsiModified = {
    {"Shift-Tab", "\x1b[Z", {0x0F00}},     {"Ctrl-Left", "\x1b[1;5D", {0x7300}},
    {"Ctrl-Right", "\x1b[1;5C", {0x7400}}, {"Ctrl-Home", "\x1b[1;5H", {0x7700}},
    {"Ctrl-End", "\x1b[1;5F", {0x7500}},   {"Ctrl-PgUp", "\x1b[5;5~", {0x8400}},
    {"Ctrl-PgDn", "\x1b[6;5~", {0x7600}},
};

// The cursor keys, Home and End come in two forms, ESC [ and ESC O, which must give the same word.
// The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4: "1;6D" is 6 - 1 = 5, Ctrl and Shift,
// and gives the Ctrl-Left word 0x7300. "1;7D" is Ctrl and Alt and gives no key.
TEST(KeyDecoder, XtermAndVte) {
  // Works on a copy, because the common rows are shared by several tests and each adds its own
  // terminal's rows.
  std::vector<Case> t = kCommon;
  t.insert(t.end(), kCsiModified.begin(), kCsiModified.end());
  t.insert(t.end(), {
                        {"Home", "\x1b[H", {0x4700}},
                        {"End", "\x1b[F", {0x4F00}},
                        {"Home (application mode)", "\x1bOH", {0x4700}},
                        {"End (application mode)", "\x1bOF", {0x4F00}},
                        {"Up (application mode)", "\x1bOA", {0x4800}},
                        {"Left (application mode)", "\x1bOD", {0x4B00}},
                        {"F1", "\x1bOP", {0x3B00}},
                        {"F2", "\x1bOQ", {0x3C00}},
                        {"F5", "\x1b[15~", {0x3F00}},
                        {"F12", "\x1b[24~", {0x8600}},
                        {"Ctrl-Shift-Left", "\x1b[1;6D", {0x7300}},
                        {"Shift-Left", "\x1b[1;2D", {0x4B00}},
                        {"Alt-Left", "\x1b[1;3D", {0x9B00}},
                        {"Ctrl-Alt-Left (no PC word)", "\x1b[1;7D", {}},
                        {"Shift-F1", "\x1b[1;2P", {0x5400}},
                        {"Ctrl-F1 (old xterm)", "\x1bO5P", {0x5E00}},
                        {"Ctrl-Del", "\x1b[3;5~", {0x9300}},
                        {"keypad Enter (application mode)", "\x1bOM", {0x1C0D}},
                        {"keypad 7 (application mode)", "\x1bOw", {0x0837}},
                    });
  CheckTable("xterm", t);
}

// Home and End arrive here as numbered tilde keys. With the shared Ctrl rows added, Ctrl-Home is
// in the stream both as "1;5H" and as "1;5~", and both must give 0x7700.
TEST(KeyDecoder, TmuxScreenAndVt220) {
  std::vector<Case> t = kCommon;
  t.insert(t.end(), kCsiModified.begin(), kCsiModified.end());
  t.insert(t.end(), {
                        {"Home", "\x1b[1~", {0x4700}},
                        {"End", "\x1b[4~", {0x4F00}},
                        {"F1", "\x1bOP", {0x3B00}},
                        {"F1 (older VT)", "\x1b[11~", {0x3B00}},
                        {"Ctrl-Home (tilde form)", "\x1b[1;5~", {0x7700}},
                        {"Ctrl-End (tilde form)", "\x1b[4;5~", {0x7500}},
                    });
  CheckTable("tmux", t);
}

TEST(KeyDecoder, LinuxConsole) {
  std::vector<Case> t = kCommon;
  // The second bracket in "\x1b[[A" is itself a byte that can end a CSI sequence. A decoder that
  // stopped there would drop the key and type a capital A, so this form needs a case of its own.
  t.insert(t.end(), {
                        {"F1", "\x1b[[A", {0x3B00}},
                        {"F5", "\x1b[[E", {0x3F00}},
                        {"Home", "\x1b[1~", {0x4700}},
                        {"End", "\x1b[4~", {0x4F00}},
                        {"Shift-Tab (the default keymap sends Tab)", "\t", {0x0F09}},
                        {"Ctrl-Left (sent as Left)", "\x1b[D", {0x4B00}},
                    });
  CheckTable("linux", t);
}

TEST(KeyDecoder, Rxvt) {
  std::vector<Case> t = kCommon;
  // Rxvt puts the modifier in the last byte instead of a parameter: ^ for Ctrl, $ for Shift, @ for
  // both. In the general CSI grammar $ is an intermediate byte with more to follow, yet here it
  // has to end the key, or "\x1b[7$" would take in the start of the next one.
  t.insert(t.end(), {
                        {"Home", "\x1b[7~", {0x4700}},
                        {"End", "\x1b[8~", {0x4F00}},
                        {"F1", "\x1b[11~", {0x3B00}},
                        {"Ctrl-Home", "\x1b[7^", {0x7700}},
                        {"Ctrl-End", "\x1b[8^", {0x7500}},
                        {"Ctrl-PgUp", "\x1b[5^", {0x8400}},
                        {"Ctrl-PgDn", "\x1b[6^", {0x7600}},
                        {"Ctrl-Left", "\x1bOd", {0x7300}},
                        {"Ctrl-Right", "\x1bOc", {0x7400}},
                        {"Shift-Up", "\x1b[a", {0x4800}},
                        {"Shift-Home", "\x1b[7$", {0x4700}},
                        {"Ctrl-Shift-Home", "\x1b[7@", {0x7700}},
                        {"Shift-Tab", "\x1b[Z", {0x0F00}},
                    });
  CheckTable("rxvt", t);
}

TEST(KeyDecoder, KittyProtocolReports) {
  // A report is code;modifiers:event and then u. The modifiers are again 1 plus bits, with Super
  // 8, Caps Lock 64 and Num Lock 128. 69 - 1 = 68 is Caps Lock and Ctrl, and the lock bit must be
  // ignored to give Ctrl-A. Event 2 is a repeat and gives the key again; event 3 is a release and
  // gives nothing.
  CheckTable("kitty", {
                          {"Ctrl-Enter", "\x1b[13;5u", {0x1C0A}},
                          {"Esc", "\x1b[27u", {0x011B}},
                          {"Ctrl-a", "\x1b[97;5u", {0x1E01}},
                          {"Ctrl-c", "\x1b[99;5u", {0x2E03}},
                          {"Ctrl-k", "\x1b[107;5u", {0x250B}},
                          {"Ctrl-q", "\x1b[113;5u", {0x1011}},
                          {"Ctrl-Shift-a", "\x1b[97;6u", {0x1E01}},
                          {"Alt-a", "\x1b[97;3u", {0x1E00}},
                          {"Alt-x", "\x1b[120;3u", {0x2D00}},
                          {"Alt-Esc", "\x1b[27;3u", {0x0100}},
                          {"Shift-Tab", "\x1b[9;2u", {0x0F00}},
                          {"Ctrl-Tab", "\x1b[9;5u", {0x9400}},
                          {"Ctrl-Backspace", "\x1b[127;5u", {0x0E7F}},
                          {"Alt-Backspace", "\x1b[127;3u", {0x0E00}},
                          {"Ctrl-Pause (Ctrl-Break)", "\x1b[57362;5u", {0x0000}},
                          {"Pause alone (no PC word)", "\x1b[57362u", {}},
                          {"Ctrl-a with Caps Lock", "\x1b[97;69u", {0x1E01}},
                          {"Ctrl-a with Num Lock", "\x1b[97;133u", {0x1E01}},
                          {"Super-a (no PC word)", "\x1b[97;9u", {}},
                          {"Ctrl-a released", "\x1b[97;5:3u", {}},
                          {"Ctrl-a repeated", "\x1b[97;5:2u", {0x1E01}},
                          {"Shift-a with its shifted key", "\x1b[97:65;2u", {0x1E41}},
                          {"Ctrl-Alt-a (no PC word)", "\x1b[97;7u", {}},
                          {"keypad Enter", "\x1b[57414u", {0x1C0D}},
                          {"keypad 5", "\x1b[57404u", {0x0635}},
                          {"keypad Home", "\x1b[57423u", {0x4700}},
                          {"F1 (protocol on)", "\x1b[P", {0x3B00}},
                          {"Ctrl-F1", "\x1b[1;5P", {0x5E00}},
                          {"e acute as a code", "\x1b[233u", {0x0082}},
                          {"flags reply", "\x1b[?1u", {}},
                      });
}

TEST(KeyDecoder, XtermModifyOtherKeys) {
  // The order is the reverse of kitty's: the fixed number 27, then the modifiers, then the
  // character code. "27;5;13" is Ctrl with 13 and gives 0x1C0A, as kitty's "13;5u" does.
  // Shift-Enter and Ctrl-Esc fall back to the plain key's word.
  CheckTable("modifyOtherKeys", {
                                    {"Ctrl-Enter", "\x1b[27;5;13~", {0x1C0A}},
                                    {"Shift-Enter", "\x1b[27;2;13~", {0x1C0D}},
                                    {"Ctrl-Tab", "\x1b[27;5;9~", {0x9400}},
                                    {"Ctrl-Shift-Tab", "\x1b[27;6;9~", {0x9400}},
                                    {"Ctrl-Backspace", "\x1b[27;5;127~", {0x0E7F}},
                                    {"Alt-x", "\x1b[27;3;120~", {0x2D00}},
                                    {"Ctrl-comma (no PC word)", "\x1b[27;5;44~", {}},
                                    {"Ctrl-Esc", "\x1b[27;5;27~", {0x011B}},
                                });
}

TEST(KeyDecoder, BackspaceFollowsTheTerminalsEntry) {
  KeyDecoderOptions ctrlH;
  // The option swaps the two bytes. Without it 0x7F is Backspace and 0x08 is Ctrl-Backspace, as in
  // the common rows; with it 0x08 gives 0x0E08 and 0x7F gives 0x0E7F.
  ctrlH.BackspaceIsCtrlH = true;
  CheckTable("kbs=^H", {{"Backspace", "\x08", {0x0E08}}, {"Ctrl-Backspace", "\x7f", {0x0E7F}}},
             ctrlH);
}

TEST(KeyDecoder, Utf8InputBecomesCp437AndCharactersItLacksAreDropped) {
  // A character outside ASCII has no scan code: the high byte is 0 and the low byte is its CP437
  // code, so U+00E9 gives 0x0082. When a character is cut short, only its own bytes are lost. In
  // "\xc3" and "a" the letter is still typed, and after "\xe2\x94" the Enter still counts.
  CheckTable("utf-8", {
                          {"e acute", "\xc3\xa9", {0x0082}},
                          {"A ring", "\xc3\x85", {0x008F}},
                          {"one half", "\xc2\xbd", {0x00AB}},
                          {"box corner", "\xe2\x94\x8c", {0x00DA}},
                          {"sharp s", "\xc3\x9f", {0x00E1}},
                          {"Greek beta for sharp s", "\xce\xb2", {0x00E1}},
                          {"no-break space", "\xc2\xa0", {0x00FF}},
                          {"euro (not in CP437)", "\xe2\x82\xac", {}},
                          {"smiley glyph (a control byte, never typed)", "\xe2\x98\xba", {}},
                          {"house glyph (7F, never typed)", "\xe2\x8c\x82", {}},
                          {"emoji", "\xf0\x9f\x98\x80", {}},
                          {"overlong slash", "\xc0\xaf", {}},
                          {"overlong three bytes", "\xe0\x80\xaf", {}},
                          {"surrogate", "\xed\xa0\x80", {}},
                          {"lone continuation", "\x80", {}},
                          {"cut character then a letter",
                           "\xc3"
                           "a",
                           {0x1E61}},
                          {"cut character then Enter", "\xe2\x94\r", {0x1C0D}},
                      });
}

TEST(KeyDecoder, Latin1InputNeverWaits) {
  KeyDecoderOptions latin1;
  // With UTF-8 off, each byte from 0x80 up is a whole character, so no byte may be held back for a
  // next one. As UTF-8, a byte like C3 would start a character and wait.
  latin1.Utf8 = false;
  KeyDecoder d(latin1);
  Keys keys;
  // The counter is an int because a std::uint8_t could never exceed 0xFF, and the loop would not
  // end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    d.Feed(static_cast<std::uint8_t>(b), keys);
    EXPECT_FALSE(d.Waiting()) << b;
  }
  CheckTable(
      "latin-1",
      {{"e acute", "\xe9", {0x0082}}, {"C1 control", "\x85", {}}, {"pound", "\xa3", {0x009C}}},
      latin1);
}

TEST(KeyDecoder, UnknownSequencesAreConsumedWholeAndNeverTyped) {
  // The huge number must not upset the parser: a parameter far past 32 bits still ends in A and
  // gives Up. Past some length a sequence stops counting as a key, yet its final A must not be
  // typed. A control byte or a new ESC in the middle drops what came before and is then read for
  // itself. The closing q shows that the stream is still in step.
  CheckTable("unknown", {
                            {"unknown tilde key", "\x1b[99~", {}},
                            {"device attributes reply", "\x1b[?64;1;2c", {}},
                            {"focus in", "\x1b[I", {}},
                            {"cursor shape reply", "\x1b[2 q", {}},
                            {"many parameters", "\x1b[1;2;3;4;5;6;7;8;9X", {}},
                            {"huge number", "\x1b[99999999999999999999A", {0x4800}},
                            {"too long to be a key", "\x1b[" + std::string(200, '1') + "A", {}},
                            {"unknown SS3 key", "\x1bOz", {}},
                            {"Linux console, no such F key", "\x1b[[Z", {}},
                            {"cut short by Enter", "\x1b[1;5\r", {0x1C0D}},
                            {"cut short by a new sequence", "\x1b[1;\x1b[B", {0x5000}},
                            {"then a letter", "q", {0x1071}},
                        });
}

// The answers to the terminal device's start-up questions come in among the
// keys: they are kept as answers and never typed, while Alt-P, which starts
// with the same ESC P, is still a key.
TEST(KeyDecoder, TerminalAnswersAreTakenOutOfTheKeys) {
  struct Answer {
    const char* what;
    std::string bytes;
    Keys expect;
    // The style and the flags are -1 when no answer came, because 0 is a real answer: "\x1b[?0u"
    // reports kitty flags of 0. Device attributes start at 0 and are 1 after the reply.
    int cursorStyle, kittyFlags, deviceAttributes;
  };
  // "$r" is what settles the matter. Before it the bytes may still be keys, so "\x1bP1$" comes out
  // as Alt-P, 1 and $. After it they belong to an answer, and when Enter or an arrow key cuts it
  // short, "1$r2" is dropped, not typed, and no style is recorded.
  const Answer cases[] = {
      {"xterm: steady block, then attributes", "\x1bP1$r2 q\x1b\\\x1b[?64;1;2;6;22c", {}, 2, -1, 1},
      {"kitty: flags, style, attributes", "\x1b[?0u\x1bP1$r1 q\x1b\\\x1b[?62;c", {}, 1, 0, 1},
      {"kitty flags pushed before", "\x1b[?1u", {}, -1, 1, 0},
      {"style by BEL, old 0/1 order", "\x1bP0$r6 q\x07", {}, 6, -1, 0},
      {"question not known", "\x1bP0$r\x1b\\\x1b[?1;2c", {}, -1, -1, 1},
      {"keys around the answers",
       "a\x1bP1$r4 q\x1b\\b\x1b[?1;2cc",
       {0x1E61, 0x3062, 0x2E63},
       4,
       -1,
       1},
      {"Alt-P and text", "\x1bPab", {0x1900, 0x1E61, 0x3062}, -1, -1, 0},
      {"Alt-P alone", "\x1bP", {0x1900}, -1, -1, 0},
      {"Alt-P then 1$", "\x1bP1$", {0x1900, 0x0231, 0x0524}, -1, -1, 0},
      {"Alt-P then Enter", "\x1bP\r", {0x1900, 0x1C0D}, -1, -1, 0},
      {"answer cut by Enter", "\x1bP1$r2\r", {0x1C0D}, -1, -1, 0},
      {"answer cut by a key", "\x1bP1$r2\x1b[A", {0x4800}, -1, -1, 0},
  };
  for (const Answer& c : cases) {
    // The answers are kept in the decoder, so a shared one would carry a style from one case into
    // the next.
    KeyDecoder d;
    Keys keys;
    d.Feed(c.bytes, keys);
    // Settles what is still held, as at the end of the escape timeout. "\x1bP" alone needs this to
    // become Alt-P; for a finished answer it must add nothing.
    d.Expire(keys);
    EXPECT_EQ(Words(keys), Words(c.expect)) << c.what << ": " << Hex(c.bytes);
    EXPECT_EQ(d.Answers().CursorStyle, c.cursorStyle) << c.what;
    EXPECT_EQ(d.Answers().KittyFlags, c.kittyFlags) << c.what;
    EXPECT_EQ(d.Answers().DeviceAttributes, c.deviceAttributes) << c.what;
  }
  // An answer split over reads, with the escape timeout between them only
  // where the terminal paused: a whole answer waits for its end.
  KeyDecoder d;
  Keys keys;
  d.Feed("\x1bP1$r", keys);
  EXPECT_TRUE(d.Waiting());
  // This read stops inside the two-byte terminator ESC \, so the ESC must neither count as the Esc
  // key nor cut the answer short.
  d.Feed("2 q\x1b", keys);
  // The string is a backslash and an x. The backslash completes the terminator and is not typed;
  // the x after it is a key, 0x2D78.
  d.Feed("\\x", keys);
  EXPECT_EQ(Words(keys), "2D78 ");
  EXPECT_EQ(d.Answers().CursorStyle, 2);
}

TEST(KeyDecoder, HoldsBytesOnlyWhileASequenceMayGoOnAndTheTimeoutResolvesThem) {
  KeyDecoder d;
  Keys keys;
  d.Feed("\x1b", keys);
  EXPECT_TRUE(d.Waiting());
  EXPECT_TRUE(keys.empty());
  // Nothing follows the ESC, and only the timeout can say so. Until then it might begin an arrow
  // key or an Alt key.
  d.Expire(keys);
  EXPECT_EQ(Words(keys), "011B ");
  EXPECT_FALSE(d.Waiting());

  keys.clear();
  // One decoder takes them in turn, so a sequence that left something behind would also spoil the
  // next.
  for (std::string_view seq :
       {"\x1b[A", "\x1b[27u", "\x1b[13;5u", "\x1bOP", "\xc3\xa9", "a", "\r"}) {
    d.Feed(seq, keys);
    EXPECT_FALSE(d.Waiting()) << Hex(seq) << ": a complete key is given at once";
  }
  // Seven sequences, one key each: none was split in two or lost.
  EXPECT_EQ(keys.size(), 7u);

  struct Cut {
    std::string bytes;
    Keys expect;
  };
  // What the timeout makes of an unfinished sequence depends on how far it got. "\x1b[" and
  // "\x1bO" can be Alt-[ and Alt-O and give those words. With parameters, as in "\x1b[1;5", it can
  // only be a broken sequence and is dropped. An ESC before another ESC is an Esc key of its own,
  // so "\x1b\x1b[A" is Esc and then Up, not Alt-Up.
  for (const Cut& c : std::vector<Cut>{{"\x1b[", {0x1A00}},
                                       {"\x1bO", {0x1800}},
                                       {"\x1b[1;5", {}},
                                       {"\xe2\x94", {}},
                                       {"\x1b\x1b", {0x011B, 0x011B}},
                                       {"\x1b\x1b[A", {0x011B, 0x4800}}}) {
    EXPECT_EQ(Words(DecodeKeys(c.bytes)), Words(c.expect)) << Hex(c.bytes);
  }
}

TEST(KeyDecoder, BracketedPasteTypesCharactersAndDropsControls) {
  // Inside the markers only characters count: line ends, tabs and escape sequences give no key, so
  // pasted text cannot accept a form or move between fields. A lone ESC is dropped by itself, and
  // the b after it is typed as b, not as Alt-b. The last row shows that Enter is a key again once
  // the end marker has passed.
  CheckTable("paste",
             {
                 {"a path with a line end",
                  "\x1b[200~C:\\TMP\r\n\x1b[201~",
                  {0x2E43, 0x273A, 0x2B5C, 0x1454, 0x324D, 0x1950}},
                 {"UTF-8 and a tab", "\x1b[200~\xc3\xa9\tx\x1b[201~", {0x0082, 0x2D78}},
                 {"an escape sequence inside", "\x1b[200~a\x1b[Ab\x1b[201~", {0x1E61, 0x3062}},
                 {"a lone escape inside",
                  "\x1b[200~a\x1b"
                  "b\x1b[201~",
                  {0x1E61, 0x3062}},
                 {"keys work again after it", "\r", {0x1C0D}},
             });
  KeyDecoder d;
  Keys keys;
  // The end marker is held back on purpose: both letters must be out already, while the decoder
  // still knows that it is inside a paste.
  d.Feed("\x1b[200~ab", keys);
  EXPECT_TRUE(d.InPaste());
  EXPECT_FALSE(d.Waiting()) << "pasted text is typed as it comes";
  EXPECT_EQ(keys.size(), 2u);
  d.Feed("\x1b[201~", keys);
  EXPECT_FALSE(d.InPaste());
}

// Each paste's keys carry its number; the rest of a paste can be dropped, up
// to its end marker, and only of the paste going on.
TEST(KeyDecoder, PastesAreNumberedAndTheRestOfOneCanBeDropped) {
  KeyDecoder d;
  KeyEvents keys;
  // Gives x outside a paste, two keys of paste 1 and two of paste 2, which is left open for the
  // steps below.
  d.Feed("x\x1b[200~ab\x1b[201~\x1b[200~cd", keys);
  ASSERT_EQ(keys.size(), 5u);
  const std::uint32_t expect[] = {0, 1, 1, 2, 2};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].Paste, expect[i]) << i;
  // The number guards against a late call. The caller may act on a key of paste 1 when paste 2 has
  // already begun, and paste 2 must not be lost for it; the e that follows still arrives as the
  // sixth key.
  d.DropPaste(1);  // ended already: nothing changes
  d.Feed("e", keys);
  EXPECT_EQ(keys.size(), 6u);
  d.DropPaste(2);
  // The drop holds however much text follows, and the Enter at the end is dropped with it.
  d.Feed(std::string(100000, 'f') + "g\r", keys);
  EXPECT_EQ(keys.size(), 6u) << "the rest of the paste yields no keys";
  // The end marker is still recognised while the text is being dropped; if it were not, the
  // keyboard would stay dead afterwards. The h is an ordinary key again, with paste number 0.
  d.Feed("\x1b[201~h", keys);
  ASSERT_EQ(keys.size(), 7u);
  EXPECT_EQ(keys.back().Word, 0x2368);
  EXPECT_EQ(keys.back().Paste, 0u);
  // Dropping applies to one paste and does not disturb the count, so this one is number 3.
  d.Feed("\x1b[200~i", keys);
  ASSERT_EQ(keys.size(), 8u) << "the next paste is typed again";
  EXPECT_EQ(keys.back().Paste, 3u);
}

// ---- Mouse reports ------------------------------------------------------------

struct MouseCase {
  const char* what;
  std::string bytes;
  KeyEvents expect;
};

// The cell is passed on just as the report gives it, counted from 1. Column 0 is therefore free to
// mean that an event has no cell.
KeyEvent Click(int column, int row) { return {KeyMouseSelect, column, row}; }

// Each report whole, byte by byte (as reads split it, with no timeout in
// between) and as one stream with the others, each followed by a key that
// must come through alone.
TEST(KeyDecoder, MouseReportsGiveClicksAndWheelKeysAndNothingElse) {
  // A report is ESC [ <, then button;column;row, then M for a press or m for a release. The older
  // X10 form is ESC [ M and exactly three raw bytes, which must be counted, not parsed: in "\x1b[M
  // \x1b[" the last two are coordinates, not the start of a new sequence.
  const std::vector<MouseCase> cases = {
      {"left press", "\x1b[<0;10;5M", {Click(10, 5)}},
      {"left release", "\x1b[<0;10;5m", {}},
      {"middle press", "\x1b[<1;10;5M", {}},
      {"right press", "\x1b[<2;10;5M", {}},
      {"right release", "\x1b[<2;10;5m", {}},
      {"Shift-click (the terminal's own selection, if it passes it)", "\x1b[<4;10;5M", {}},
      {"Alt-click", "\x1b[<8;10;5M", {}},
      {"Ctrl-click", "\x1b[<16;10;5M", {}},
      {"Ctrl-Shift-click", "\x1b[<20;10;5M", {}},
      {"drag with the left button", "\x1b[<32;11;5M", {}},
      {"motion without a button", "\x1b[<35;11;5M", {}},
      {"wheel up", "\x1b[<64;10;5M", {KeyEvent{KeyUp}}},
      {"wheel down", "\x1b[<65;10;5M", {KeyEvent{KeyDown}}},
      {"wheel left", "\x1b[<66;10;5M", {}},
      {"wheel right", "\x1b[<67;10;5M", {}},
      {"Shift-wheel", "\x1b[<68;10;5M", {}},
      {"Ctrl-wheel", "\x1b[<80;10;5M", {}},
      {"button 8 (back)", "\x1b[<128;10;5M", {}},
      {"button 9 (forward)", "\x1b[<129;10;5M", {}},
      {"beyond column and row 223", "\x1b[<0;300;240M", {Click(300, 240)}},
      {"far beyond 8 bits", "\x1b[<0;70000;1M", {Click(70000, 1)}},
      {"column 0", "\x1b[<0;0;5M", {}},
      {"a parameter short", "\x1b[<0;10M", {}},
      {"a parameter too many", "\x1b[<0;10;5;1M", {}},
      {"sub-parameters", "\x1b[<0:1;10;5M", {}},
      {"X10 press", "\x1b[M !!", {}},
      {"X10 release", "\x1b[M#!!", {}},
      {"X10 wheel", "\x1b[M`!!", {}},
      {"X10 with bytes that look like a sequence", "\x1b[M \x1b[", {}},
      {"X10 near the 8-bit end", "\x1b[M \xff\xff", {}},
      {"Esc, then a report inside its timeout",
       "\x1b\x1b[<0;3;4M",
       {KeyEvent{0x011B}, Click(3, 4)}},
      {"a key cut short by a report", "\x1b[1;5\x1b[<0;3;4M", {Click(3, 4)}},
      {"a report inside a paste", "\x1b[200~a\x1b[<0;3;4Mb\x1b[201~", {{0x1E61}, {0x3062}}},
  };
  // The q shows where each report ended. A decoder that took one byte too many would swallow it,
  // and one that stopped too early would type something before it.
  const KeyEvent after{0x1071};  // q
  std::string stream;
  KeyEvents all;
  for (const MouseCase& c : cases) {
    for (bool split : {false, true}) {
      KeyDecoder d;
      KeyEvents got;
      if (split)
        for (char b : c.bytes) d.Feed(static_cast<std::uint8_t>(b), got);
      else
        d.Feed(c.bytes, got);
      // Checked before the q goes in, since the q could end a sequence that was still held and so
      // hide the fault.
      EXPECT_FALSE(d.Waiting()) << c.what;
      d.Feed("q", got);
      KeyEvents expect = c.expect;
      expect.push_back(after);
      // Comparing the text form keeps the paste number out of it. In the row with a report inside
      // a paste, the decoded letters carry number 1 and the expected ones 0.
      EXPECT_EQ(Events(got), Events(expect))
          << c.what << (split ? " byte by byte" : "") << ": " << Hex(c.bytes);
    }
    for (const KeyEvent& e : c.expect) EXPECT_TRUE(KeyWordKnown(e.Word)) << c.what;
    stream += c.bytes + "q";
    all.insert(all.end(), c.expect.begin(), c.expect.end());
    all.push_back(after);
  }
  KeyDecoder d;
  KeyEvents got;
  d.Feed(stream, got);
  EXPECT_EQ(Events(got), Events(all)) << "as one stream";
}

TEST(KeyDecoder, ReportsNotAskedForGiveNothing) {
  KeyDecoderOptions noMouse;
  // The reports must still be recognised and consumed. If they were merely ignored, their digits
  // and semicolons would be typed into a field.
  noMouse.Mouse = false;
  CheckTable("no mouse",
             {{"left press", "\x1b[<0;10;5M", {}}, {"wheel down", "\x1b[<65;10;5M", {}}}, noMouse);
}

// Every button, plain and under each modifier and motion, pressed and
// released: only the plain left press and the plain vertical wheel count.
TEST(KeyDecoder, EveryButtonUnderEveryModifierPressedAndReleased) {
  for (int button : {0, 1, 2, 3, 64, 65, 66, 67, 128, 129, 130, 131}) {
    for (int modifiers : {0, 4, 8, 16, 4 | 8, 4 | 16, 8 | 16, 4 | 8 | 16, 32}) {
      for (bool press : {true, false}) {
        // Buttons use the bits 1, 2, 64 and 128, modifiers and motion the bits 4, 8, 16 and 32, so
        // the two never overlap. 65 with 16 is 81, the wheel turned down with Ctrl held, and gives
        // nothing.
        const int code = button | modifiers;
        const std::string bytes = "\x1b[<" + std::to_string(code) + ";7;9" + (press ? "M" : "m");
        KeyEvents expect;
        // The expectation stays empty unless one of these three lines applies. The wheel keys
        // carry no cell, so the pointer's place does not matter to them.
        if (press && modifiers == 0 && button == 0) expect = {Click(7, 9)};
        if (press && modifiers == 0 && button == 64) expect = {KeyEvent{KeyUp}};
        if (press && modifiers == 0 && button == 65) expect = {KeyEvent{KeyDown}};
        KeyDecoder d;
        KeyEvents got;
        d.Feed(bytes, got);
        EXPECT_FALSE(d.Waiting()) << Hex(bytes);
        EXPECT_EQ(Events(got), Events(expect)) << Hex(bytes);
      }
    }
  }
}

// A reader waits longer for the rest of a report than for a key's bytes:
// the decoder tells it when what it holds can only be a report.
TEST(KeyDecoder, TellsWhenItHoldsTheStartOfAReport) {
  struct Held {
    std::string bytes;
    bool report;
  };
  // "<" or "M" right after ESC [ settles that a report is coming, even before its first number.
  // "\x1b[M !" has two of its three bytes and waits for one more. "\x1b[" alone may still become
  // an arrow key, so it gets the shorter wait of a key.
  for (const Held& h : std::vector<Held>{{"\x1b[<", true},
                                         {"\x1b[<0;12", true},
                                         {"\x1b[M", true},
                                         {"\x1b[M !", true},
                                         {"\x1b", false},
                                         {"\x1b[", false},
                                         {"\x1b[1;5", false},
                                         {"\xc3", false}}) {
    KeyDecoder d;
    KeyEvents got;
    d.Feed(h.bytes, got);
    EXPECT_TRUE(d.Waiting()) << Hex(h.bytes);
    EXPECT_EQ(d.HoldingReport(), h.report) << Hex(h.bytes);
    EXPECT_TRUE(got.empty()) << Hex(h.bytes);
  }
  // Cut for good: the timeout drops the report's start, and its rest, if it
  // ever comes, is no longer held for it.
  KeyDecoder d;
  KeyEvents got;
  d.Feed("\x1b[<0;12", got);
  // Unlike a lone ESC, which becomes the Esc key at the timeout, a report's start gives no key at
  // all.
  d.Expire(got);
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(d.HoldingReport());
}

TEST(KeyWordKnown, AcceptsKeysAndRefusesWhatNoKeyboardSends) {
  // 0x0000 is Ctrl-Break and 0x0082 a CP437 character without a scan code, so neither a zero word
  // nor a zero high byte is enough to refuse a word.
  for (std::uint16_t w : std::initializer_list<std::uint16_t>{
           0x1C0D, 0x011B, 0x0000, 0x4800, 0x7300, 0x2D00, 0x1E61, 0x0082, 0x0E7F, 0xEF00})
    EXPECT_TRUE(KeyWordKnown(w)) << std::hex << w;
  // The two bytes must fit together. 0x1E61 is the letter a with its scan code, but 0x1E62 pairs
  // that scan code with b. 0x0020 and 0x0061 are ASCII characters that a key would send with a
  // scan code, and theirs is 0.
  for (std::uint16_t w :
       std::initializer_list<std::uint16_t>{0x0020, 0xEC00, 0xFFFF, 0x1E62, 0x0061, 0x0001})
    EXPECT_FALSE(KeyWordKnown(w)) << std::hex << w;
}

// A misspelt constant (Ctrl-H with the letter's scan code, a Ctrl-F key off
// by one) is a word no terminal sends; a name listed twice would make a
// name-to-word lookup ambiguous.
TEST(KeyWordNames, EachNameIsUniqueAndNamesAWordTheDecoderYields) {
  std::set<std::string_view> seen;
  for (const KeyWordName& named : kKeyWordNames) {
    // insert reports false in second when the name is already in the set, so the failure is shown
    // at the repeated entry, not at the first.
    EXPECT_TRUE(seen.insert(named.Name).second) << named.Name << " listed twice";
    EXPECT_TRUE(KeyWordKnown(named.Word)) << named.Name << " " << std::hex << named.Word;
  }
}

}  // namespace
