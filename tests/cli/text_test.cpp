// Code page 437 values as UTF-8 text and back.
#include "cli/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All 256 bytes travel in one string, so the NUL at its start must not cut it short, and no two
// bytes may share a glyph.
TEST(CliText, EveryByteGoesOutAsAGlyphAndComesBackAsItself) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string text = Cp437ToText(all, CliEncoding::Utf8);
  std::string problem;
  const auto back = TextToCp437(text, CliEncoding::Utf8, problem);
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(*back, all);
  // The length 4 is needed because the literal begins with a NUL.
  EXPECT_EQ(Cp437ToText(std::string("\0\x01\x7f\xff", 4), CliEncoding::Utf8),
            "\u2400\u263a\u2302\u00a0");
}

// Places count characters from 1, not bytes: in the last case the first character takes two bytes,
// yet the euro sign is at 2.
TEST(CliText, TextThatIsNoValueIsNamedWithItsPlace) {
  struct Case {
    std::string Text;
    std::string Problem;
  };
  const std::vector<Case> cases = {
      {"ab\xc3", "byte 0xC3 at character 3 is not a character of the locale's encoding"},
      {"\xc0\xaf", "byte 0xC0 at character 1"},          // overlong '/'
      {"x\xed\xa0\x80", "byte 0xED at character 2"},     // a surrogate
      {"\xf4\x90\x80\x80", "byte 0xF4 at character 1"},  // past U+10FFFF
      {"a\x1b", "control character U+001B at character 2; give the byte as its glyph \u2190"},
      {std::string("\0", 1), "control character U+0000 at character 1"},
      {"\u00e9\u20ac", "character U+20AC '\u20ac' at character 2 has no code page 437 form"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(TextToCp437(c.Text, CliEncoding::Utf8, problem)) << c.Problem;
    // Only the beginning is compared, so a case may leave out the rest of a long message.
    EXPECT_EQ(problem.substr(0, c.Problem.size()), c.Problem);
  }
}

}  // namespace
