// The key table as veldox-keys lists and changes it, through the form
// library's own rules for adding a binding.
#include "keys/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/key_names.h"

namespace {

KeySequence Keys(const char* names) {
  std::string why;
  auto k = ParseKeys(names, why);
  EXPECT_TRUE(k) << names << ": " << why;
  return k.value_or(KeySequence{});
}

KeyTableListing List(const KeyTable& table) {
  KeyTableListing listing;
  std::string why;
  EXPECT_TRUE(ListKeyTable(table, listing, why)) << why;
  return listing;
}

// Binds and expects it stored; returns the table.
KeyTable Bound(KeyTable table, const char* names, std::uint8_t command) {
  bool changed = false;
  std::string why;
  EXPECT_TRUE(BindKeys(table, Keys(names), command, changed, why)) << names << ": " << why;
  return table;
}

TEST(KeyTableListing, DefaultTable) {
  const KeyTableListing l = List(DefaultKeyTable());
  EXPECT_EQ(l.Bindings.size(), 51u);
  EXPECT_EQ(l.Free, 26);
  EXPECT_EQ(l.Bindings.back().Offset, 181);
  std::vector<std::string> marked;
  for (const KeyBinding& b : l.Bindings)
    if (b.InstallerUnbinds) marked.push_back(KeyBytesName(b.Keys.data(), b.Keys.size()));
  EXPECT_EQ(marked, (std::vector<std::string>{"PgUp", "PgDn"}));
}

TEST(KeyTableBind, FollowsTheTablesRules) {
  const KeyTable defaults = DefaultKeyTable();
  // A new key goes behind the last entry.
  KeyTable t = Bound(defaults, "F2", CmdAccept);
  EXPECT_EQ(std::vector<std::uint8_t>(t.begin() + 184, t.begin() + 189),
            (std::vector<std::uint8_t>{3, 0x00, 0x3C, CmdAccept, 0}));
  EXPECT_EQ(List(t).Free, 22);
  // A bound key keeps its entry: only its command byte changes.
  KeyTable esc = Bound(defaults, "Esc", CmdAccept);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < esc.size(); ++i) differing += esc[i] != defaults[i];
  EXPECT_EQ(differing, 1u);
  // Unbinding keeps the place: the keys become 0xFF, the slot is free for a
  // key of the same size, and the listing leaves it out.
  KeyTable pg = Bound(defaults, "PgUp", CmdNone);
  EXPECT_EQ(std::vector<std::uint8_t>(pg.begin() + 20, pg.begin() + 24),
            (std::vector<std::uint8_t>{3, 0xFF, 0xFF, 0}));
  EXPECT_EQ(List(pg).Bindings.size(), 50u);
  pg = Bound(pg, "Alt-X", CmdAccept);
  EXPECT_EQ(pg[21], 0x00);
  EXPECT_EQ(pg[22], 0x2D);
  EXPECT_EQ(pg[184], 0);
}

TEST(KeyTableBind, UnbindingWhatIsNotBound) {
  const KeyTable defaults = DefaultKeyTable();
  // F2 already does nothing: there is nothing to write.
  KeyTable t = defaults;
  bool changed = true;
  std::string why;
  EXPECT_TRUE(BindKeys(t, Keys("F2"), CmdNone, changed, why));
  EXPECT_FALSE(changed);
  EXPECT_EQ(t, defaults);
  // A character types itself: unbinding it takes an entry of its own.
  EXPECT_TRUE(BindKeys(t, Keys("a"), CmdNone, changed, why));
  EXPECT_TRUE(changed);
  const KeyTableListing l = List(t);
  ASSERT_EQ(l.Bindings.size(), 52u);
  EXPECT_EQ(l.Bindings.back().Keys, std::vector<std::uint8_t>{'a'});
  EXPECT_EQ(l.Bindings.back().Command, CmdNone);
}

TEST(KeyTableBind, RefusedWithTheReasonAndTheTableUnchanged) {
  KeyTable full = DefaultKeyTable();
  // Eight one-byte keys fill the 26 free bytes but two, which hold no entry
  // and its end marker.
  for (const char* k : {"a", "b", "c", "d", "e", "f", "g", "h"}) full = Bound(full, k, CmdExit1);
  EXPECT_EQ(List(full).Free, 2);
  struct Case {
    KeyTable Table;
    const char* Keys;
    const char* Why;
  };
  const Case cases[] = {
      {DefaultKeyTable(), "Ctrl-K", "Ctrl-K is the start of the bound sequence Ctrl-K Ctrl-D"},
      {DefaultKeyTable(), "Ctrl-Y Ctrl-A", "Ctrl-Y Ctrl-A begins with the bound key Ctrl-Y"},
      {DefaultKeyTable(), "Esc F1", "begins with the bound key Esc"},
      {full, "i", "no room left in the key table for i"},
      {full, "F2", "no room left"},
  };
  for (const Case& c : cases) {
    KeyTable t = c.Table;
    bool changed = true;
    std::string why;
    EXPECT_FALSE(BindKeys(t, Keys(c.Keys), CmdAccept, changed, why)) << c.Keys;
    EXPECT_NE(why.find(c.Why), std::string::npos) << c.Keys << ": " << why;
    EXPECT_EQ(t, c.Table) << c.Keys;
    EXPECT_FALSE(changed);
  }
  // A key that is already bound still takes a new command in a full table.
  Bound(full, "a", CmdAbandon);
}

TEST(KeyTableBind, WhatTheInstallerUnbindsAtRunTime) {
  const KeyTable t = Bound(Bound(DefaultKeyTable(), "PgUp", CmdAccept), "F2", CmdAccept);
  EXPECT_TRUE(InstallerUnbindsKeys(t, Keys("PgUp")));
  EXPECT_TRUE(InstallerUnbindsKeys(t, Keys("PgDn")));
  EXPECT_FALSE(InstallerUnbindsKeys(t, Keys("F2")));
  EXPECT_FALSE(InstallerUnbindsKeys(t, Keys("Ctrl-PgUp")));
}

TEST(KeyTableListing, DamagedTablesAreRefused) {
  struct Case {
    std::size_t At;
    std::uint8_t Byte;
    const char* Why;
  };
  const Case cases[] = {
      {184, 30, "the entry at offset 184 runs past the end"},
      {184, 1, "the entry at offset 184 has no keys"},
      {200, 7, "bytes after the end marker at offset 184"},
  };
  for (const Case& c : cases) {
    KeyTable t = DefaultKeyTable();
    t[c.At] = c.Byte;
    KeyTableListing l;
    std::string why;
    EXPECT_FALSE(ListKeyTable(t, l, why));
    EXPECT_NE(why.find(c.Why), std::string::npos) << why;
  }
  KeyTable noMarker;
  for (std::size_t i = 0; i < noMarker.size(); i += 3) {  // 'A' bound to 1, to the last byte
    noMarker[i] = 2;
    noMarker[i + 1] = 'A';
    noMarker[i + 2] = 1;
  }
  KeyTableListing l;
  std::string why;
  EXPECT_FALSE(ListKeyTable(noMarker, l, why));
  EXPECT_NE(why.find("no end marker"), std::string::npos) << why;
}

}  // namespace
