// Names and echoed texts in messages: every control character escaped in one
// visible form, and a long text cut.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "cli/messages.h"

namespace {

TEST(CliEscape, EveryControlIsShownVisiblyAndUnambiguously) {
  std::setlocale(LC_ALL, "C.UTF-8");
  struct Case {
    std::string Text;
    std::string Shown;
  };
  const std::vector<Case> cases = {
      {"plain name.exe", "plain name.exe"},
      {"evil\x1b]0;PWNED\a.exe", "evil\\e]0;PWNED\\a.exe"},
      {"two\nlines\r", "two\\nlines\\r"},
      {std::string("nul\0tab\t", 8), "nul\\x00tab\\t"},
      {"del\x7f", "del\\x7f"},
      {"C1 as UTF-8 \xc2\x9b"
       "1m",
       "C1 as UTF-8 \\u009b1m"},
      {"C1 raw \x9b", "C1 raw \\x9b"},
      {"back\\slash", "back\\\\slash"},
      {"caf\xc3\xa9 \xe2\x98\xba", "caf\xc3\xa9 \xe2\x98\xba"},  // letters and glyphs stay
      {"\xff\xfe", "\\xff\\xfe"},
  };
  for (const Case& c : cases) EXPECT_EQ(CliEscape(c.Text), c.Shown) << c.Text;
  std::setlocale(LC_ALL, "C");
}

TEST(CliEscape, ALongTextIsCutAndSaysHowMuchIsLeft) {
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(CliEscape(std::string(1000, 'x'), 10), "xxxxxxxxxx... (990 more bytes)");
  // A character is shown whole or not at all.
  EXPECT_EQ(CliEscape("abc\xc3\xa9", 4), "abc... (2 more bytes)");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
