// The veldox-form scripts of the README and of the manual page, taken from the
// documents as they stand and run in tmux as a user would run them: accepted,
// they print what the document says; abandoned, they stop before using the
// values.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/tmux.h"

namespace {

constexpr std::chrono::milliseconds kWait{10000};

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The text from the line starting with begin up to (not including) the next
// line starting with end, after from.
std::string Between(const std::string& text, const std::string& begin, const std::string& end,
                    size_t* from) {
  const size_t start = text.find("\n" + begin, *from);
  if (start == std::string::npos) return "";
  const size_t body = text.find('\n', start + 1) + 1;
  const size_t stop = text.find("\n" + end, body - 1);
  if (stop == std::string::npos) return "";
  *from = stop + 1;
  return text.substr(body, stop + 1 - body);
}

// A roff no-fill block as the reader sees it: \- is a minus, \e a backslash.
std::string FromRoff(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == 'e')) {
      out += text[i + 1] == '-' ? '-' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Script {
  std::string Name;
  std::string Body;         // the shell script
  std::string Description;  // account.json, where the script reads one
};

Script ReadmeScript() {
  const std::string readme = ReadText(VELDOX_SOURCE_DIR "/README.md");
  size_t from = readme.find("## Forms for your own scripts");
  return {"README", Between(readme, "```sh", "```", &from), ""};
}

// The README's second script: check fields, a choice and two pages.
Script ReadmePagesScript() {
  const std::string readme = ReadText(VELDOX_SOURCE_DIR "/README.md");
  size_t from = readme.find("## Forms for your own scripts");
  std::string body;
  while (body.find("backup.sh") == std::string::npos && from != std::string::npos) {
    body = Between(readme, "```sh", "```", &from);
    if (body.empty()) break;
  }
  return {"README pages", body, ""};
}

Script ManualScript() {
  const std::string page = ReadText(VELDOX_SOURCE_DIR "/man/veldox-form.1");
  size_t from = page.find(".SH EXAMPLE");
  const std::string description = FromRoff(Between(page, ".nf", ".fi", &from));
  const std::string body = FromRoff(Between(page, ".nf", ".fi", &from));
  return {"manual", body, description};
}

// The script in a folder whose PATH finds the built veldox-form (through
// valgrind under make memcheck); its output and status kept in files.
struct ScriptInTmux {
  TempDir dir;
  std::unique_ptr<TmuxSession> tmux;

  explicit ScriptInTmux(const Script& s) {
    const std::string bin = dir.File("bin");
    mkdir(bin.c_str(), 0755);
    WriteText(bin + "/veldox-form",
              "#!/bin/sh\nexec " + ProgramCommandLine("veldox-form", {}) + " \"$@\"\n");
    chmod((bin + "/veldox-form").c_str(), 0755);
    WriteText(dir.File("script.sh"), s.Body);
    if (!s.Description.empty()) WriteText(dir.File("account.json"), s.Description);
    TmuxOptions o;
    o.Rows = 30;
    o.WorkDir = dir.Path();
    // (tmux gives the pane its server's PATH whatever -e says.)
    tmux = std::make_unique<TmuxSession>(
        std::vector<std::string>{
            "sh", "-c", "PATH=" + ShellQuote(bin) + ":$PATH sh script.sh > out; echo $? > status"},
        o);
  }
  bool Shows(const std::string& text) {
    if (tmux->WaitForText(text, InstallerTimeout(kWait))) return true;
    for (const std::string& line : tmux->Lines()) ADD_FAILURE() << line;
    return false;
  }
  bool Ended() { return tmux->WaitExit(InstallerTimeout(kWait)); }
  std::string Out() { return ReadText(dir.File("out")); }
  std::string Status() { return ReadText(dir.File("status")); }
};

TEST(DocumentedScripts, AcceptedTheyPrintTheValues) {
  struct Case {
    Script S;
    std::vector<std::string> Typed;  // texts typed in turn, Enter between them
    std::string Printed;
  };
  const Case cases[] = {
      // As the README says to type it.
      {ReadmeScript(),
       {"ann", "5551234567", "ab1234", "1234"},
       "ann, (555) 123-4567, code AB-1234, PIN of 4 digits\n"},
      {ManualScript(), {"ann", "5551234567", "1234"}, "ann: (555) 123-4567\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.S.Name);
    ASSERT_NE(c.S.Body, "");
    ScriptInTmux run(c.S);
    ASSERT_TRUE(run.Shows("PIN:"));
    for (size_t i = 0; i < c.Typed.size(); ++i) {
      run.tmux->SendText(c.Typed[i]);
      run.tmux->WaitStable();
      // The first field ends on Enter; the others are full and leave by
      // themselves.
      if (i == 0) run.tmux->SendKeys({"Enter"});
    }
    run.tmux->SendKeys({"C-j"});
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.Status(), "0\n");
    EXPECT_EQ(run.Out(), c.Printed);
  }
}

// As the README says to use it: keys on the first page, PgDn, keys on the
// second.
TEST(DocumentedScripts, ThePagesScriptPrintsTheValues) {
  const Script s = ReadmePagesScript();
  ASSERT_NE(s.Body, "");
  ScriptInTmux run(s);
  ASSERT_TRUE(run.Shows("page 1 of 2"));
  run.tmux->SendKeys({"Enter", "Space", "Enter"});
  run.tmux->SendText("l");
  run.tmux->WaitStable();
  run.tmux->SendKeys({"NPage"});
  ASSERT_TRUE(run.Shows("page 2 of 2"));
  run.tmux->SendText("/srv/backup");
  run.tmux->WaitStable();
  run.tmux->SendKeys({"Enter", "Space", "C-j"});
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.Status(), "0\n");
  EXPECT_EQ(run.Out(), "/home to /srv/backup as LZH, compress 0, verify 1\n");
}

TEST(DocumentedScripts, AbandonedTheyStopBeforeUsingTheValues) {
  for (const Script& s : {ReadmeScript(), ManualScript()}) {
    SCOPED_TRACE(s.Name);
    ASSERT_NE(s.Body, "");
    ScriptInTmux run(s);
    ASSERT_TRUE(run.Shows("PIN:"));
    run.tmux->SendText("ann");
    run.tmux->WaitStable();
    run.tmux->SendKeys({"Escape"});
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.Status(), "1\n");
    EXPECT_EQ(run.Out(), "");
  }
}

}  // namespace
