// The manual page of veldox-form names every option a description may give,
// as the program's own table of option names has them. (That the page reads
// without warnings and names the command line is tests/man/e2e/install_test.cpp's.)
#include <gtest/gtest.h>

#include <string>

#include "scriptform/description.h"
#include "tests/support/tmux.h"

namespace {

TEST(ScriptFormManual, NamesEveryOption) {
  int status = -1;
  const std::string page =
      RunCapture("LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l " VELDOX_SOURCE_DIR
                 "/man/veldox-form.1 2>/dev/null",
                 &status);
  ASSERT_EQ(status, 0) << page;
  // Each option heads its own paragraph: at the left margin of the section's
  // items, followed by its text on the same line or the next.
  for (const OptionName& o : OptionNames()) {
    const std::string head = std::string("\n       ") + o.Name;
    EXPECT_TRUE(page.find(head + "\n") != std::string::npos ||
                page.find(head + " ") != std::string::npos)
        << o.Name;
  }
}

}  // namespace
