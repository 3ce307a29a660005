// The manual page of veldox-form: it renders without a warning and names
// every option a description may give.
#include <gtest/gtest.h>

#include <string>

#include "scriptform/description.h"
#include "tests/support/tmux.h"

namespace {

TEST(ScriptFormManual, RendersAndNamesEveryOption) {
  int status = -1;
  const std::string page =
      RunCapture("MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l " VELDOX_SOURCE_DIR
                 "/scriptform/veldox-form.1 2>&1 | col -bx",
                 &status);
  ASSERT_EQ(status, 0) << page;
  EXPECT_EQ(page.find("warning:"), std::string::npos) << page;  // groff and man say "warning:"
  // Each option heads its own paragraph: at the left margin of the section's
  // items, followed by its text on the same line or the next.
  for (const OptionName& o : OptionNames()) {
    const std::string head = std::string("\n       ") + o.Name;
    EXPECT_TRUE(page.find(head + "\n") != std::string::npos ||
                page.find(head + " ") != std::string::npos)
        << o.Name;
  }
  for (const char* key : {"--shell", "--json", "--help", "--version", "F1", "Escape", "Ctrl-J"})
    EXPECT_NE(page.find(key), std::string::npos) << key;
}

}  // namespace
