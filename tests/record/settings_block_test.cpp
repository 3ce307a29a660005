// The settings record: its stored layout and its defaults. (That the built
// installer carries it exactly once is tests/installer/e2e/built_program_test.cpp's.)
#include "record/settings_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(SettingsBlock, DefaultsAreTheInstallersOwn) {
  const SettingsBlock& s = Settings;
  EXPECT_EQ(std::string(s.SignatureTag, 6), "KVRkvr");
  struct Member {
    const ShortString<79>& Value;
    const char* Text;
  };
  const Member members[] = {
      // clang-format off
      {s.ListCommand, "C:\\UTIL\\ML.EXE"},
      {s.TempPath, "C:\\"},
      {s.ArcCommand, "C:\\UTIL\\PKXARC.EXE"},
      {s.LzhCommand, "C:\\UTIL\\LHARC.EXE X"},
      {s.ZipCommand, "C:\\UTIL\\PKUNZIP.EXE"},
      {s.ZooCommand, "C:\\UTIL\\ZOO.EXE x"},
      {s.PakCommand, "C:\\UTIL\\PAK.EXE E"},
      {s.MacroFile, "C:\\UTIL\\VELDOX.MAC"},
  };
  // clang-format on
  for (const Member& m : members) {
    EXPECT_EQ(m.Value.View(), m.Text);
    // Bytes past the length are zero in the defaults.
    for (std::size_t i = m.Value.Length() + 1; i <= 79; ++i)
      EXPECT_EQ(m.Value.At(i), 0) << m.Text << " at " << i;
  }
}

TEST(SettingsBlock, StoredBytesAreLengthByteThenCharacters) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&Settings);
  EXPECT_EQ(bytes[6], 14);  // ListCommand's length byte
  EXPECT_EQ(std::memcmp(bytes + 7, "C:\\UTIL\\ML.EXE", 14), 0);
  EXPECT_EQ(bytes[86], 3);  // TempPath follows directly
  EXPECT_EQ(std::memcmp(bytes + 87, "C:\\", 3), 0);
  EXPECT_EQ(bytes[566], 18);  // MacroFile is last
  EXPECT_EQ(kSettingsBlockLength, 646u);
}

}  // namespace
