// The programs' messages and plain output never pass a control character of
// a name or an echoed text to the terminal, and echo no more than a few
// hundred bytes of a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_target.h"

namespace {

bool HasControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8"};

TEST(EscapedNames, NoControlOfANameReachesTheTerminal) {
  TempDir dir;
  const std::string evil = dir.File("evil\x1b]0;PWNED\a\xc2\x9b.exe");
  MakeSampleTarget(evil);
  const std::string missing = dir.File("gone\nveldox-settings: fake line");
  struct Case {
    std::string Program;
    std::vector<std::string> Args;
  };
  const std::vector<Case> cases = {
      {"veldox-settings", {"set", "zip=Z", "--", evil}},
      {"veldox-settings", {"show", evil, evil}},
      {"veldox-settings", {"set", "zip=Z", "--", missing}},
      {"veldox-settings", {"set", "z\x1bip=Z", "--", evil}},
      {"veldox-keys", {"show", evil}},
      {"veldox-keys", {"bind", evil, "F2", "s\x1b[2Jave"}},
      {"veldox-form", {missing}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(c.Program, c.Args, "", kUtf8);
    SCOPED_TRACE(c.Program + " " + c.Args[0]);
    EXPECT_FALSE(HasControl(run.Out)) << run.Out;
    EXPECT_FALSE(HasControl(run.Err)) << run.Err;
    EXPECT_EQ(run.Err.find("\nveldox-settings: fake line"), std::string::npos) << run.Err;
  }
  const ProgramRun set = RunProgram("veldox-settings", {"set", "zip=Y", "--", evil}, "", kUtf8);
  EXPECT_EQ(set.Out, dir.Path() + "/evil\\e]0;PWNED\\a\\u009b.exe: changed 1 setting\n");
}

TEST(EscapedNames, AFormsFaultsShowTheFieldNameEscaped) {
  TempDir dir;
  const std::string form = dir.File("form.json");
  const std::string text =
      R"({"fields": [{"name": "a\u001b]0;PWN\u0007", "row": 99, "column": 1, "picture": "XX"}]})";
  WriteBytes(form, std::vector<std::uint8_t>(text.begin(), text.end()));
  const ProgramRun run = RunProgram("veldox-form", {form}, "", kUtf8);
  EXPECT_EQ(run.Status, 2);
  EXPECT_FALSE(HasControl(run.Err)) << run.Err;
  EXPECT_NE(run.Err.find("a\\e]0;PWN\\a"), std::string::npos) << run.Err;
}

TEST(EscapedNames, AHugeNameIsEchoedOnlyInPart) {
  TempDir dir;
  const std::string from = dir.File("from");
  const std::string line = std::string(1 << 20, 'v') + "=x\n";
  WriteBytes(from, std::vector<std::uint8_t>(line.begin(), line.end()));
  const ProgramRun run =
      RunProgram("veldox-settings", {"set", "--from", from, "--", "x.exe"}, "", kUtf8);
  EXPECT_EQ(run.Status, 2);
  EXPECT_LT(run.Err.size(), 2048u);
  EXPECT_NE(run.Err.find("more bytes)"), std::string::npos) << run.Err.substr(0, 200);
}

}  // namespace
