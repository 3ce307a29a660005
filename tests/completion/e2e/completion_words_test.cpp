// The completion scripts' word lists: completion-words fills a template from
// the programs' own command lines and tables, and refuses a template that
// would leave a word out or break the script; the scripts the build wrote
// are valid shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace {

const std::string kTool = VELDOX_BINARY_DIR "/completion/completion-words";

struct Expanded {
  int Status = -1;
  std::string Text;  // the output file, or the message on failure
};

Expanded Expand(const std::string& text) {
  TempDir dir;
  const std::string in = dir.File("template"), out = dir.File("out");
  WriteBytes(in, std::vector<std::uint8_t>(text.begin(), text.end()));
  Expanded e;
  const std::string err =
      RunCapture(ShellQuote(kTool) + ShellArgs({in, out}) + " 2>&1 >/dev/null", &e.Status);
  e.Text = e.Status == 0 ? ReadText(out) : err;
  return e;
}

TEST(CompletionWords, ListsComeFromThePrograms) {
  struct Case {
    std::string Template, Want;
  };
  const Case cases[] = {
      {"[@@SUBCOMMANDS veldox-keys@@] <@@OPTIONS veldox-keys show@@> <@@OPTIONS veldox-keys "
       "bind@@> <@@OPTIONS veldox-keys unbind@@> <@@OPTIONS veldox-keys reset@@>",
       "[show bind unbind reset help] <--help -h --json> <--help -h --output> <--help -h --output> "
       "<--help -h --output>"},
      {"@@PATTERN:VALUE_OPTIONS veldox-settings@@", "--from|--against"},
      {"@@VALUE_OPTIONS veldox-keys bind@@", "--output"},
      {"@@OPTIONS veldox-settings copy@@", "--help -h --keep-date --dry-run --json"},
      {"@@OPTIONS veldox-form@@", "--help -h --version --shell --json"},
      // Text around and between the lists, '@' and "$@" included, stays.
      {"a \"$@\" @ b", "a \"$@\" @ b"},
  };
  for (const Case& c : cases) {
    const Expanded e = Expand(c.Template);
    EXPECT_EQ(e.Status, 0) << c.Template << ": " << e.Text;
    EXPECT_EQ(e.Text, c.Want) << c.Template;
  }
  // Canonical and short names of every setting; command names by code.
  const Expanded settings = Expand("@@SETTINGS@@");
  EXPECT_EQ(settings.Text.substr(0, 16), "ListCommand list");
  EXPECT_NE(settings.Text.find(" ZipCommand zip "), std::string::npos);
  const Expanded commands = Expand("@@COMMANDS@@");
  EXPECT_EQ(commands.Text.substr(0, 13), "none char lit");
  EXPECT_NE(commands.Text.find(" save "), std::string::npos);
  EXPECT_NE(commands.Text.find(" exit-10 "), std::string::npos);
  // Key names: only those a shell takes as one plain word.
  const Expanded keys = Expand("@@KEYS@@");
  EXPECT_NE((" " + keys.Text + " ").find(" Ctrl-PgUp "), std::string::npos) << keys.Text;
  EXPECT_NE((" " + keys.Text + " ").find(" F12 "), std::string::npos);
  EXPECT_EQ(keys.Text.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789- "),
            std::string::npos)
      << keys.Text;
}

TEST(CompletionWords, RefusesATemplateThatWouldLeaveSomethingOut) {
  struct Case {
    std::string Template, Says;
  };
  const Case cases[] = {
      // Every subcommand listed needs its options named, so a new one is
      // not forgotten.
      {"@@SUBCOMMANDS veldox-keys@@ @@OPTIONS veldox-keys show@@ @@OPTIONS veldox-keys bind@@ "
       "@@OPTIONS veldox-keys unbind@@",
       "not the options of reset"},
      {"@@OPTIONS veldox-keys rebind@@", "veldox-keys has no subcommand rebind"},
      {"@@OPTIONS veldox-nothing@@", "no command line is known for veldox-nothing"},
      {"@@PATTERN:VALUE_OPTIONS veldox-form@@", "is empty"},
      {"@@FILES@@", "no word list FILES"},
      {"@@SETTINGS", "not closed"},
  };
  for (const Case& c : cases) {
    const Expanded e = Expand(c.Template);
    EXPECT_EQ(e.Status, 1) << c.Template;
    EXPECT_NE(e.Text.find(c.Says), std::string::npos) << c.Template << ": " << e.Text;
  }
}

TEST(CompletionWords, TheBashScriptsTheBuildWroteAreValidShell) {
  for (const char* program : {"veldox-install", "veldox-settings", "veldox-keys", "veldox-form"}) {
    const std::string script = VELDOX_BINARY_DIR "/completion/bash/" + std::string(program);
    int status = -1;
    const std::string err = RunCapture("bash -n " + ShellQuote(script) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << script << ": " << err;
  }
}

}  // namespace
