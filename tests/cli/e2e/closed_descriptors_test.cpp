// Every program started with standard input, output or error closed: no
// target may be opened on one of those descriptors and take the program's
// text, and veldox-form with no standard output shows no form and fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/sample_target.h"

namespace {

const std::string kBin = VELDOX_BINARY_DIR;

// Runs a shell command line; returns the exit status (128 + n for signal n).
int Shell(const std::string& line) {
  const int status = std::system(line.c_str());
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

TEST(ClosedDescriptors, NoTargetTakesTheTextOfAProgram) {
  struct Case {
    std::string Name;
    std::vector<std::string> MakeTarget;  // empty: a copy of veldox-install
    std::string Command;                  // TARGET stands for the target
    std::string Redirections;
  };
  const std::vector<Case> cases = {
      {"keys' warning with no stderr", {}, "veldox-keys bind TARGET PgUp save", "2>&-"},
      {"installer with no stderr", {""}, "veldox-install TARGET", "</dev/null >/dev/null 2>&-"},
      {"installer, no block, no stdout", {"--no-block"}, "veldox-install TARGET", ">&-"},
      {"installer, cut block, no stdout",
       {"--offset", "9500", "--size", "9800"},
       "veldox-install TARGET",
       ">&- 2>/dev/null"},
      {"settings with no stdout", {""}, "veldox-settings set zip=X -- TARGET", ">&- 2>/dev/null"},
      {"settings with no stdin", {""}, "veldox-settings show TARGET", "<&- >/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string target = dir.File("t.exe");
    if (c.MakeTarget.empty()) {
      WriteBytes(target, ReadBytes(kBin + "/veldox-install"));
    } else {
      std::vector<std::string> options;
      for (const std::string& o : c.MakeTarget)
        if (!o.empty()) options.push_back(o);
      MakeSampleTarget(target, options);
    }
    const std::vector<std::uint8_t> before = ReadBytes(target);
    std::string command = c.Command;
    command.replace(command.find("TARGET"), 6, Quoted(target));
    Shell(kBin + "/" + command + " " + c.Redirections);
    const std::vector<std::uint8_t> after = ReadBytes(target);
    ASSERT_EQ(after.size(), before.size());
    // Only the block (or the key table) may change; the file's start, where
    // a program's text would land, never does.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 512, after.begin()));
  }
}

TEST(ClosedDescriptors, TheChangedKeyTableStillRuns) {
  TempDir dir;
  const std::string copy = dir.File("vk.bin");
  WriteBytes(copy, ReadBytes(kBin + "/veldox-install"));
  ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
  EXPECT_EQ(Shell(kBin + "/veldox-keys bind " + Quoted(copy) + " PgUp save 2>&-"), 0);
  EXPECT_EQ(Shell(Quoted(copy) + " --version >/dev/null"), 0);
}

TEST(ClosedDescriptors, VeldoxFormWithNoStandardOutputFailsAndShowsNothing) {
  TempDir dir;
  const std::string form = dir.File("pin.json");
  WriteBytes(form, {});
  const std::string text =
      R"({"fields": [{"name": "pin", "row": 2, "column": 10, "picture": "9999",
          "value": "4321", "options": ["hidden"]}]})";
  WriteBytes(form, std::vector<std::uint8_t>(text.begin(), text.end()));
  const std::string err = dir.File("err");
  EXPECT_EQ(Shell(kBin + "/veldox-form --shell " + Quoted(form) + " >&- 2>" + Quoted(err)), 1);
  EXPECT_NE(ReadText(err).find("veldox-form: standard output: closed"), std::string::npos)
      << ReadText(err);
}

TEST(ClosedDescriptors, HelpAndVersionToAClosedOutputFail) {
  for (const std::string program :
       {"veldox-install", "veldox-settings", "veldox-keys", "veldox-form"}) {
    for (const std::string flag : {"--help", "--version"}) {
      SCOPED_TRACE(program + " " + flag);
      EXPECT_EQ(Shell(kBin + "/" + program + " " + flag + " >&- 2>/dev/null"), 1);
      EXPECT_EQ(Shell(kBin + "/" + program + " " + flag + " >/dev/full 2>/dev/null"), 1);
    }
  }
}

// Output to a closed standard output fails the run; a run that has nothing
// to write (a diff that finds no difference) is not failed by it.
TEST(ClosedDescriptors, OnlyOutputThatWasDueFailsTheRun) {
  TempDir dir;
  const std::string target = dir.File("t.exe");
  MakeSampleTarget(target);
  EXPECT_EQ(Shell(kBin + "/veldox-settings diff 'zip=C:\\UTIL\\PKUNZIP.EXE' -- " + Quoted(target) +
                  " >&- 2>/dev/null"),
            0);
  EXPECT_EQ(Shell(kBin + "/veldox-settings show " + Quoted(target) + " >&- 2>/dev/null"), 1);
}

}  // namespace
