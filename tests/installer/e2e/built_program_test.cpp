// The built installer carries its two blocks exactly once, where the tools
// that change them look for them: the settings record behind its tag, and the
// key table behind its identification string.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "form/command_keys.h"
#include "record/settings_block.h"
#include "tests/support/files.h"

namespace {

const std::string kInstaller = VELDOX_BINARY_DIR "/veldox-install";

// The positions of needle in haystack.
std::vector<std::size_t> Occurrences(const std::vector<std::uint8_t>& haystack,
                                     const std::vector<std::uint8_t>& needle) {
  std::vector<std::size_t> at;
  for (auto it = haystack.begin();
       (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end();
       ++it) {
    at.push_back(static_cast<std::size_t>(it - haystack.begin()));
  }
  return at;
}

TEST(BuiltInstaller, HoldsTheSettingsTagOnceWithTheDefaultRecordBehindIt) {
  const std::vector<std::uint8_t> binary = ReadBytes(kInstaller);
  ASSERT_GT(binary.size(), 646u) << "cannot read " << kInstaller;
  const std::string tag = std::string("KVR") + "kvr";
  const auto at = Occurrences(binary, std::vector<std::uint8_t>(tag.begin(), tag.end()));
  ASSERT_EQ(at.size(), 1u);
  ASSERT_GE(binary.size() - at[0], 646u);
  EXPECT_EQ(std::memcmp(&binary[at[0]], &Settings, 646), 0) << "the tag is not the record's";
}

// Once: the identification string immediately followed by the default table,
// and the string nowhere else.
TEST(BuiltInstaller, HoldsTheKeyTableBlockOnce) {
  const std::vector<std::uint8_t> binary = ReadBytes(kInstaller);
  ASSERT_FALSE(binary.empty()) << "cannot read " << kInstaller;
  const std::vector<std::uint8_t> id(FormKeyTableId, FormKeyTableId + 18);
  ASSERT_EQ(id[0], 17);
  EXPECT_EQ(std::string(id.begin() + 1, id.end()), "rorovod keys-5.04");
  std::vector<std::uint8_t> block = id;
  block.insert(block.end(), FormKeyTable, FormKeyTable + FormKeyTableSize);
  ASSERT_EQ(block.size(), 228u);
  EXPECT_EQ(Occurrences(binary, block).size(), 1u);
  EXPECT_EQ(Occurrences(binary, id).size(), 1u);
}

}  // namespace
