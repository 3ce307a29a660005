// The settings record: its stored layout, its defaults, and that the built
// installer carries the record (and so the tag) exactly once.
#include "installer/settings_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/files.h"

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

TEST(SettingsBlock, TheBuiltInstallerHoldsTheTagExactlyOnce) {
  auto binary = ReadBytes(VELDOX_BINARY_DIR "/veldox-install");
  ASSERT_GT(binary.size(), 646u);
  const std::string tag = std::string("KVR") + "kvr";
  std::size_t count = 0;
  auto it = binary.begin();
  while ((it = std::search(it, binary.end(), tag.begin(), tag.end())) != binary.end()) {
    ++count;
    // Where it stands, the whole default record follows it.
    ASSERT_GE(static_cast<std::size_t>(binary.end() - it), 646u);
    EXPECT_EQ(std::memcmp(&*it, &Settings, 646), 0) << "the tag is not the record's";
    ++it;
  }
  EXPECT_EQ(count, 1u);
}

}  // namespace
