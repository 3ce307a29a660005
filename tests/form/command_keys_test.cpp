#include "form/command_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/key_words.h"

namespace {

using Table = std::array<std::uint8_t, FormKeyTableSize>;

// Taken before any test runs, so that tests elsewhere in this executable that
// change bindings cannot disturb the defaults seen here.
const Table kStartTable = [] {
  Table t;
  std::copy_n(FormKeyTable, t.size(), t.begin());
  return t;
}();

// Alt-X, which the default table leaves unbound.
constexpr std::uint16_t kAltX = 0x2D00;
constexpr std::uint16_t Ctrl(char letter) {
  return static_cast<std::uint16_t>(letter - 'A' + 1);  // scan code left 0: not used by matching
}
constexpr std::uint16_t Ch(std::uint8_t c) { return static_cast<std::uint16_t>(0x1000 | c); }
constexpr std::uint16_t Ext(std::uint8_t code) { return static_cast<std::uint16_t>(code << 8); }

struct Binding {
  std::vector<std::uint16_t> keys;
  std::uint8_t command;
};

// The default bindings in table order, written as keys rather than bytes.
const std::vector<Binding> kDefaults = {
    {{KeyCtrlBreak}, CmdAbandon},
    {{KeyShiftTab}, CmdBackTab},
    {{KeyF1}, CmdHelp},
    {{KeyHome}, CmdFieldStart},
    {{KeyUp}, CmdFieldUp},
    {{KeyPgUp}, CmdPageUp},
    {{KeyLeft}, CmdLeft},
    {{KeyRight}, CmdRight},
    {{KeyEnd}, CmdFieldEnd},
    {{KeyDown}, CmdFieldDown},
    {{KeyPgDn}, CmdPageDown},
    {{KeyIns}, CmdInsertToggle},
    {{KeyDel}, CmdDeleteChar},
    {{KeyCtrlLeft}, CmdWordLeft},
    {{KeyCtrlRight}, CmdWordRight},
    {{KeyCtrlEnd}, CmdDeleteToEnd},
    {{KeyCtrlPgDn}, CmdLastField},
    {{KeyCtrlHome}, CmdDeleteToStart},
    {{KeyCtrlPgUp}, CmdFirstField},
    {{Ctrl('A')}, CmdWordLeft},
    {{Ctrl('D')}, CmdRight},
    {{Ctrl('E')}, CmdFieldUp},
    {{Ctrl('F')}, CmdWordRight},
    {{Ctrl('G')}, CmdDeleteChar},
    {{Ctrl('H')}, CmdBackspace},
    {{Ctrl('I')}, CmdTab},
    {{Ctrl('J')}, CmdAccept},
    {{Ctrl('M')}, CmdEnter},
    {{Ctrl('P')}, CmdLiteral},
    {{Ctrl('R')}, CmdRestore},
    {{Ctrl('S')}, CmdLeft},
    {{Ctrl('T')}, CmdDeleteWord},
    {{Ctrl('X')}, CmdFieldDown},
    {{Ctrl('Y')}, CmdDeleteLine},
    {{0x011B}, CmdAbandon},
    {{Ch(0x7F)}, CmdBackspace},
    {{Ctrl('K'), Ctrl('D')}, CmdAccept},
    {{Ctrl('K'), Ctrl('Q')}, CmdAccept},
    {{Ctrl('Q'), Ctrl('C')}, CmdLastField},
    {{Ctrl('Q'), Ctrl('D')}, CmdFieldEnd},
    {{Ctrl('Q'), Ctrl('L')}, CmdRestore},
    {{Ctrl('Q'), Ctrl('R')}, CmdFirstField},
    {{Ctrl('Q'), Ctrl('S')}, CmdFieldStart},
    {{Ctrl('Q'), Ctrl('Y')}, CmdDeleteToEnd},
    {{Ext(0xEC)}, CmdEnter},
    {{Ext(0xED)}, CmdHelp},
    {{Ext(0xEE)}, CmdAbandon},
    {{Ext(0xEF)}, CmdMouseSelect},
    {{Ch('-')}, CmdDecrement},
    {{Ch('+')}, CmdIncrement},
    {{Ch(' ')}, CmdIncrement},
};

Table ExpectedDefaultTable() {
  Table t{};
  std::size_t p = 0;
  for (const Binding& b : kDefaults) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t k : b.keys) {
      if ((k & 0xFF) == 0) {
        bytes.push_back(0);
        bytes.push_back(static_cast<std::uint8_t>(k >> 8));
      } else {
        bytes.push_back(static_cast<std::uint8_t>(k & 0xFF));
      }
    }
    t[p++] = static_cast<std::uint8_t>(bytes.size() + 1);
    for (std::uint8_t x : bytes) t[p++] = x;
    t[p++] = b.command;
  }
  return t;
}

// A key reader over a script; running dry is a test failure, not a hang.
std::deque<std::uint16_t> gScript;
std::uint16_t ScriptReader() {
  if (gScript.empty()) throw std::runtime_error("key script exhausted");
  std::uint16_t k = gScript.front();
  gScript.pop_front();
  return k;
}

class KeyTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = kStartTable;
    gScript.clear();
  }
  void TearDown() override { KeyCtrlFold = 1; }

  std::uint8_t Read(std::initializer_list<std::uint16_t> keys, std::uint16_t* last = nullptr) {
    gScript.assign(keys);
    std::uint16_t lastKey = 0xBEEF;
    std::uint8_t cmd = KeyCommandRead(table.data(), ScriptReader, lastKey);
    if (last) *last = lastKey;
    return cmd;
  }
  bool Add(std::uint8_t cmd, std::uint8_t count, std::uint16_t k1, std::uint16_t k2 = 0) {
    return KeyCommandAdd(table.data(), FormKeyTableSize, cmd, count, k1, k2);
  }
  void UnbindPages() {
    ASSERT_TRUE(Add(CmdNone, 1, KeyPgUp));
    ASSERT_TRUE(Add(CmdNone, 1, KeyPgDn));
  }
  std::size_t EndMarker() const {
    std::size_t p = 0;
    while (table[p] != 0) p += table[p] + 1u;
    return p;
  }

  Table table{};
};

TEST(FormKeyTableDefaults, HoldsTheDefaultBindingsInOrder) {
  const Table expected = ExpectedDefaultTable();
  EXPECT_EQ(kStartTable, expected);
  EXPECT_EQ(kStartTable[184], 0);
  EXPECT_NE(kStartTable[183], 0);  // the last entry ends right before the marker
  EXPECT_EQ(kStartTable[20], 3);
  EXPECT_EQ(kStartTable[22], 0x49);  // PgUp at offset 20
}

TEST_F(KeyTableTest, EveryDefaultBindingReadsAsItsCommand) {
  for (const Binding& b : kDefaults) {
    gScript.assign(b.keys.begin(), b.keys.end());
    std::uint16_t last = 0;
    EXPECT_EQ(KeyCommandRead(table.data(), ScriptReader, last), b.command)
        << "first key 0x" << std::hex << b.keys[0];
    EXPECT_EQ(last, b.keys.back());
    EXPECT_TRUE(gScript.empty());
  }
}

TEST_F(KeyTableTest, ReadsSequences) {
  struct Case {
    std::vector<std::uint16_t> keys;  // all of them consumed by one read
    std::uint8_t command;
  };
  const Case cases[] = {
      {{0x1E61}, CmdChar},  // 'a'
      {{0x00C8}, CmdChar},  // character 200
      {{0x00FF}, CmdChar},
      {{0x0E7F}, CmdBackspace},
      {{0x1F}, CmdNone},    // control characters are never CmdChar
      {{0x3002}, CmdNone},  // Ctrl-B
      {{KeyF2}, CmdNone},
      {{0x1C0A}, CmdAccept},  // Ctrl-Enter
      {{Ctrl('K'), Ch('d')}, CmdAccept},
      {{Ctrl('K'), Ch('D')}, CmdAccept},
      {{Ctrl('K'), Ctrl('D')}, CmdAccept},
      {{Ctrl('K'), Ch('q')}, CmdAccept},
      {{Ctrl('Q'), Ch('c')}, CmdLastField},
      {{Ctrl('Q'), Ch('r')}, CmdFirstField},
      {{Ctrl('Q'), Ch('Y')}, CmdDeleteToEnd},
      {{Ctrl('K'), Ch('x')}, CmdNone},
      {{Ctrl('Q'), KeyHome}, CmdNone},
      {{Ctrl('Q'), Ch('@')}, CmdNone},  // '@' is not folded to 0
  };
  for (const Case& c : cases) {
    gScript.assign(c.keys.begin(), c.keys.end());
    std::uint16_t last = 0;
    EXPECT_EQ(KeyCommandRead(table.data(), ScriptReader, last), c.command)
        << "keys 0x" << std::hex << c.keys[0] << (c.keys.size() > 1 ? " +1" : "");
    EXPECT_EQ(last, c.keys.back());
    EXPECT_TRUE(gScript.empty());
  }
}

TEST_F(KeyTableTest, LastKeyIsTheUnfoldedWordAndFirstKeysAreNeverFolded) {
  std::uint16_t last = 0;
  EXPECT_EQ(Read({Ctrl('Q'), KeyF1}, &last), CmdNone);
  EXPECT_EQ(last, KeyF1);
  EXPECT_EQ(Read({Ctrl('K'), 0x2064}, &last), CmdAccept);
  EXPECT_EQ(last, 0x2064);  // 'd' as read, not Ctrl-D

  gScript.assign({0x256B, 0x2064});  // 'k', 'd'
  EXPECT_EQ(KeyCommandRead(table.data(), ScriptReader, last), CmdChar);
  EXPECT_EQ(last, 0x256B);
  EXPECT_EQ(gScript.size(), 1u);
  EXPECT_EQ(KeyCommandRead(table.data(), ScriptReader, last), CmdChar);
  EXPECT_EQ(last, 0x2064);
}

TEST_F(KeyTableTest, FoldingOffMatchesSecondKeysAsTyped) {
  KeyCtrlFold = 0;
  EXPECT_EQ(Read({Ctrl('K'), Ch('d')}), CmdNone);
  EXPECT_EQ(Read({Ctrl('K'), Ctrl('D')}), CmdAccept);
}

TEST_F(KeyTableTest, MatchKindsAndEntryPositions) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    KeyMatch kind;
    std::uint8_t command;
    std::uint16_t entryPos;
  };
  const Case cases[] = {
      {{0x00, 0x49}, KeyMatchFull, CmdPageUp, 20},
      {{0x1B}, KeyMatchFull, CmdAbandon, 121},
      {{0x20}, KeyMatchFull, CmdIncrement, 181},
      {{0x0B}, KeyMatchPartial, 0, 127},        // keys a prefix of the entry
      {{0x00}, KeyMatchPartial, 0, 0},          // the first agreeing entry decides
      {{0x19, 0x01}, KeyMatchPartial, 0, 118},  // the entry a prefix of the keys
      {{0x02}, KeyMatchNone, 0, 181},           // entryPos: the last entry examined
  };
  for (const Case& c : cases) {
    std::uint8_t cmd = 0xAA;
    std::uint16_t pos = 0xFFFF;
    EXPECT_EQ(KeyCommandMatch(table.data(), c.bytes.data(),
                              static_cast<std::uint16_t>(c.bytes.size()), cmd, pos),
              c.kind)
        << "first byte 0x" << std::hex << int(c.bytes[0]);
    EXPECT_EQ(cmd, c.command);
    EXPECT_EQ(pos, c.entryPos);
  }
}

TEST(ToCtrlChar, FoldsLettersAndTheFivePunctuationCodes) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      // clang-format off
      {'a', 0x01},
      {'A', 0x01},
      {'q', 0x11},
      {'z', 0x1A},
      {'Z', 0x1A},
      {'[', 0x1B},
      {'\\', 0x1C},
      {']', 0x1D},
      {'^', 0x1E},
      {'_', 0x1F},
      {'@', '@'},
      {'`', '`'},
      {'{', '{'},
      {0x04, 0x04},
      {'1', '1'},
      {0xE1, 0xE1},
      {0xFF, 0xFF},
  };
  // clang-format on
  for (auto [in, out] : cases) {
    EXPECT_EQ(static_cast<std::uint8_t>(ToCtrlChar(static_cast<char>(in))), out) << int(in);
  }
}

TEST_F(KeyTableTest, InstallerUnbindingOfPageKeys) {
  UnbindPages();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i >= 20 && i < 24) continue;
    if (i >= 40 && i < 44) continue;
    EXPECT_EQ(table[i], kStartTable[i]) << "offset " << i;
  }
  const std::uint8_t unbound[] = {3, 0xFF, 0xFF, 0};
  EXPECT_EQ(0, std::memcmp(&table[20], unbound, 4));
  EXPECT_EQ(0, std::memcmp(&table[40], unbound, 4));
  EXPECT_EQ(Read({KeyPgUp}), CmdNone);
  EXPECT_EQ(Read({KeyPgDn}), CmdNone);

  // Character 255 now agrees with the unbound entries and waits for more.
  EXPECT_EQ(Read({Ch(0xFF), Ch(0xFF)}), CmdNone);
  EXPECT_TRUE(gScript.empty());
  EXPECT_EQ(Read({Ch(0xFF), Ch('a')}), CmdNone);
  EXPECT_TRUE(gScript.empty());
  EXPECT_EQ(Read({Ch(0xFF), KeyF1}), CmdNone);
  EXPECT_TRUE(gScript.empty());

  // Unbinding keys that are not bound stores each, with command 0, in the
  // first free slot of its size: PgUp goes to offset 20, and PgDn then
  // reuses that same slot. The table does not grow.
  UnbindPages();
  const std::uint8_t stored[] = {3, 0x00, 0x51, 0};
  EXPECT_EQ(0, std::memcmp(&table[20], stored, 4));
  EXPECT_EQ(0, std::memcmp(&table[40], unbound, 4));
  EXPECT_EQ(EndMarker(), 184u);
  EXPECT_EQ(Read({KeyPgUp}), CmdNone);
  EXPECT_EQ(Read({KeyPgDn}), CmdNone);
}

TEST_F(KeyTableTest, RefusedAdditionsLeaveTheTableUnchanged) {
  struct Case {
    const char* what;
    std::uint8_t count;
    std::uint16_t k1, k2;
  };
  const Case cases[] = {
      {"no keys", 0, Ch('q'), 0},
      {"three keys", 3, Ch('q'), Ch('r')},
      {"prefix of a bound sequence", 1, Ctrl('K'), 0},
      {"bound sequence as prefix", 2, Ctrl('Y'), Ctrl('A')},
      {"bound extended key as prefix", 2, KeyF1, Ch('q')},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Add(CmdHelp, c.count, c.k1, c.k2)) << c.what;
    EXPECT_EQ(table, kStartTable) << c.what;
  }
}

TEST_F(KeyTableTest, RebindingChangesOnlyTheCommandByte) {
  ASSERT_TRUE(Add(CmdAccept, 1, 0x011B));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i], i == 123 ? std::uint8_t{CmdAccept} : kStartTable[i]) << "offset " << i;
  }
  EXPECT_EQ(Read({0x011B}), CmdAccept);
}

TEST_F(KeyTableTest, NewSequencesReuseFreeSlotsOrAppend) {
  UnbindPages();
  ASSERT_TRUE(Add(CmdExit1, 1, kAltX));
  const std::uint8_t altX[] = {3, 0x00, 0x2D, CmdExit1};
  EXPECT_EQ(0, std::memcmp(&table[20], altX, 4));
  EXPECT_EQ(EndMarker(), 184u);
  EXPECT_EQ(Read({kAltX}), CmdExit1);

  ASSERT_TRUE(Add(CmdExit2, 1, Ch('q')));
  const std::uint8_t q[] = {2, 'q', CmdExit2, 0};
  EXPECT_EQ(0, std::memcmp(&table[184], q, 4));
  EXPECT_EQ(EndMarker(), 187u);
  EXPECT_EQ(Read({Ch('q')}), CmdExit2);

  // A slot is reused only by a sequence with the same number of key bytes:
  // 'q' above was appended although the PgDn slot (two key bytes) was free.
  ASSERT_TRUE(Add(CmdNone, 1, Ch('q')));  // 184 becomes a free one-byte slot
  ASSERT_TRUE(Add(CmdExit3, 1, Ch('w')));
  const std::uint8_t w[] = {2, 'w', CmdExit3, 0};
  EXPECT_EQ(0, std::memcmp(&table[184], w, 4));
  ASSERT_TRUE(Add(CmdExit4, 2, Ctrl('K'), Ctrl('X')));
  const std::uint8_t kx[] = {3, 0x0B, 0x18, CmdExit4};
  EXPECT_EQ(0, std::memcmp(&table[40], kx, 4));
  EXPECT_EQ(EndMarker(), 187u);
  EXPECT_EQ(Read({Ctrl('K'), Ch('x')}), CmdExit4);
}

TEST_F(KeyTableTest, UnbindingAnUnboundPrintableCharacterStoresIt) {
  ASSERT_TRUE(Add(CmdNone, 1, Ch('q')));
  const std::uint8_t q[] = {2, 'q', 0, 0};
  EXPECT_EQ(0, std::memcmp(&table[184], q, 4));
  EXPECT_EQ(Read({Ch('q')}), CmdNone);
}

TEST_F(KeyTableTest, AppendsStopWhereTheEndMarkerWouldNotFit) {
  const char more[] = "qwertyuio";
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Add(CmdHelp, 1, Ch(more[i]))) << i;
  EXPECT_EQ(EndMarker(), 208u);
  const Table full = table;
  EXPECT_FALSE(Add(CmdHelp, 1, Ch(more[8])));
  EXPECT_EQ(table, full);

  table = kStartTable;
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Add(CmdHelp, 1, Ch(more[i])));
  EXPECT_TRUE(Add(CmdHelp, 1, Ext(0x3C)));
  const Table before = table;
  EXPECT_FALSE(Add(CmdHelp, 1, Ext(0x3D)));
  EXPECT_EQ(table, before);
  EXPECT_EQ(table[209], 0);
}

TEST_F(KeyTableTest, LowerCaseSecondKeyIsStoredButCannotBeTyped) {
  ASSERT_TRUE(Add(CmdExit5, 2, Ctrl('K'), Ch('x')));
  const std::uint8_t entry[] = {3, 0x0B, 'x', CmdExit5};
  EXPECT_EQ(0, std::memcmp(&table[184], entry, 4));
  EXPECT_EQ(Read({Ctrl('K'), Ch('x')}), CmdNone);
}

// Unbound entries of one and of two key bytes (all 0xFF) let a run of
// character 255 stay partial; the reader gives up after six key bytes and
// reads no further key.
TEST_F(KeyTableTest, OverlongSequencesEndAsNone) {
  UnbindPages();
  ASSERT_TRUE(Add(CmdHelp, 1, Ch('q')));
  ASSERT_TRUE(Add(CmdNone, 1, Ch('q')));  // 02 FF 00 at 184, behind the 03 FF FF 00 at 20

  gScript.assign({Ch(0xFF), Ch('a'), Ch('a'), Ch('a'), Ch('a'), Ch('a'), Ch('z')});
  std::uint16_t last = 0;
  EXPECT_EQ(KeyCommandRead(table.data(), ScriptReader, last), CmdNone);
  EXPECT_EQ(last, Ch('a'));
  EXPECT_EQ(gScript.size(), 1u);

  gScript.assign({Ch(0xFF), KeyF1, KeyF1, KeyF2, Ch('z')});  // bytes 1 + 2 + 2, then 2 more
  EXPECT_EQ(KeyCommandRead(table.data(), ScriptReader, last), CmdNone);
  EXPECT_EQ(last, KeyF2);
  EXPECT_EQ(gScript.size(), 1u);
}

// Binding over an unbound (all 0xFF) entry must not make a bound sequence of
// character 255 a prefix of another, nor bind one sequence twice.
TEST_F(KeyTableTest, BindingOverUnboundEntriesKeepsBoundSequencesApart) {
  ASSERT_TRUE(Add(CmdHelp, 1, Ch(0xFF)));  // appended at 184
  ASSERT_TRUE(Add(CmdNone, 1, KeyPgUp));   // 03 FF FF 00 at 20
  const Table before = table;
  EXPECT_FALSE(Add(CmdEnter, 2, Ch(0xFF), Ch(0xFF)));
  EXPECT_EQ(table, before);

  table = kStartTable;
  ASSERT_TRUE(Add(CmdEnter, 2, Ch(0xFF), Ch(0xFF)));  // appended at 184
  ASSERT_TRUE(Add(CmdNone, 1, KeyPgUp));
  const Table twice = table;
  EXPECT_FALSE(Add(CmdTab, 2, Ch(0xFF), Ch(0xFF)));
  EXPECT_EQ(table, twice);
  // Unbinding over it is still allowed: it binds nothing.
  EXPECT_TRUE(Add(CmdNone, 2, Ch(0xFF), Ch(0xFF)));
}

TEST(FormAddCommand, ChangesTheFormKeyTable) {
  const std::uint8_t before = FormKeyTable[123];
  ASSERT_TRUE(FormAddCommand(CmdAccept, 1, 0x011B, 0));
  EXPECT_EQ(FormKeyTable[123], CmdAccept);
  EXPECT_FALSE(FormAddCommand(CmdAccept, 1, Ctrl('K'), 0));
  ASSERT_TRUE(FormAddCommand(before, 1, 0x011B, 0));
  EXPECT_TRUE(std::equal(kStartTable.begin(), kStartTable.end(), FormKeyTable));
}

}  // namespace
