// The driver end to end: the built program on real files, with plain output
// (standard output a pipe) and in a real terminal (tmux).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "record/settings_block.h"
#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/run_program.h"
#include "tests/support/tmux.h"

namespace {

// An MZ-style file: a header, filler, and (unless blockAt < 0) the installer's
// default block at blockAt, cut to `keep` bytes of it when given.
std::vector<std::uint8_t> MakeTarget(long blockAt, std::size_t total, std::size_t keep = 646) {
  // The filler holds no byte of the tag, so a block can be found only where it is planted. A total
  // of 0 gives an empty vector, which the size check below keeps from being indexed.
  std::vector<std::uint8_t> bytes(total, 0x90);
  if (total >= 2) {
    bytes[0] = 'M';
    bytes[1] = 'Z';
  }
  if (blockAt >= 0) {
    SettingsBlock block = Settings;
    // The copy ends at keep bytes or at the end of the file, whichever comes first: blockAt 2000
    // in a file of 2100 bytes copies min(646, 100) = 100. blockAt must not exceed total, because
    // the subtraction is unsigned and would wrap to a huge count, leaving keep as the only limit.
    std::memcpy(bytes.data() + blockAt, &block, std::min(keep, total - blockAt));
  }
  return bytes;
}

// Runs the installer with dir as its working folder, so relative names in args, and the default
// name when args is empty, resolve there. Standard input is /dev/null, which gives the form no
// keyboard, and standard error goes to a file so that Out and Err can be checked apart.
ProgramRun RunPlain(const TempDir& dir, const std::vector<std::string>& args) {
  // The paths are quoted for the inner shell here, and the whole command is quoted again for the
  // outer one below. With &&, a failed cd keeps the installer from running in some other folder.
  std::string cmd = "cd " + ShellQuote(dir.Path()) + " && " + InstallerCommandLine(args);
  std::string err = dir.File("stderr.txt");
  cmd += " </dev/null 2>" + ShellQuote(err);
  ProgramRun r;
  // A hang ends as a failed status rather than a stuck suite: timeout passes on the program's own
  // status, but gives 124 when the time runs out. The limit is counted in milliseconds and timeout
  // takes seconds, hence the division by 1000.
  r.Out = RunCapture("timeout " +
                         std::to_string(InstallerTimeout(std::chrono::seconds(10)).count() / 1000) +
                         " sh -c " + ShellQuote(cmd),
                     &r.Status);
  auto e = ReadBytes(err);
  r.Err.assign(e.begin(), e.end());
  std::remove(err.c_str());
  return r;
}

// One run and its expected end. The planted file is named veldox.exe whatever Args says, so Args
// decides whether the run reaches it. With BlockAt at -2, Total and Keep are not read.
struct PlainCase {
  const char* Name;
  std::vector<std::string> Args;
  long BlockAt;       // -2: no file at all; -1: a file without a block
  std::size_t Total;  // file size
  std::size_t Keep;   // bytes of the block written
  const char* Message;
  int Status;
};

// Keeps test listings short: a case prints as its name.
void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.Name; }

class DriverPlainOutput : public ::testing::TestWithParam<PlainCase> {};

TEST_P(DriverPlainOutput, ReportsItsMessageAndStatusAndLeavesTheFileAlone) {
  const PlainCase& c = GetParam();
  TempDir dir;
  std::string path = dir.File("veldox.exe");
  std::vector<std::uint8_t> before;
  if (c.BlockAt != -2) {
    before = MakeTarget(c.BlockAt, c.Total, c.Keep);
    WriteBytes(path, before);
    // Set after the bytes are written, since writing would stamp the current time. The old date
    // makes a rewrite show even if it puts the same bytes back.
    SetFileMtime(path, 1000000000);  // 2001-09-09
  }
  ProgramRun r = RunPlain(dir, c.Args);
  EXPECT_EQ(r.Status, c.Status) << r.Out << r.Err;
  EXPECT_NE(r.Out.find(c.Message), std::string::npos) << "output: " << r.Out;
  EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << "plain output has no escape codes";
  // With no file planted there is nothing to compare, and before is still empty.
  if (c.BlockAt != -2) {
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FileMtime(path), 1000000000);
  }
}

// MissingNamedFile has a good veldox.exe beside it, so its error shows that a wrong name does not
// fall back to the default. TagOnlyAtZero plants a whole block at offset 0 and still expects the
// initialization error: a tag there does not count as found. BlockCutShort leaves 4645 - 4000 =
// 645 bytes, one less than the block needs, so the tag is found and loading fails. GoogleTest
// accepts only unique names of letters and digits here.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverPlainOutput,
    ::testing::Values(
        PlainCase{"TwoArguments", {"veldox.exe", "other"}, 600, 2000, 646, "Too many paramters", 2},
        PlainCase{"ThreeArguments", {"a", "b", "c"}, 600, 2000, 646, "Too many paramters", 2},
        PlainCase{"MissingNamedFile",
                  {"nothere.exe"},
                  600,
                  2000,
                  646,
                  "Clone error during initialization",
                  1},
        PlainCase{"NoDefaultTarget", {}, -2, 0, 0, "Clone error during initialization", 1},
        PlainCase{"NoTag", {}, -1, 5000, 0, "Clone error during initialization", 1},
        PlainCase{
            "TagOnlyAtZero", {"veldox.exe"}, 0, 5000, 646, "Clone error during initialization", 1},
        PlainCase{
            "BlockCutShort", {"veldox.exe"}, 4000, 4645, 645, "Clone error during loading", 1},
        PlainCase{"EmptyFile", {"veldox.exe"}, -1, 0, 0, "Clone error during initialization", 1}),
    [](const auto& test) { return std::string(test.param.Name); });

// The folder is empty, so a run that went on to look for its target would end with status 1
// instead of 0.
TEST(DriverPlain, HelpAndVersionNeedNoTarget) {
  TempDir dir;
  ProgramRun help = RunPlain(dir, {"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("usage: veldox-install [target]"), std::string::npos);
  ProgramRun h = RunPlain(dir, {"-h"});
  EXPECT_EQ(h.Out, help.Out);
  ProgramRun v = RunPlain(dir, {"--version"});
  EXPECT_EQ(v.Status, 0);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(v.Out.rfind("veldox-install ", 0), 0u) << v.Out;
}

// A write that fails is reported, not taken for success: to a full device
// and to a closed standard output.
TEST(DriverPlain, HelpAndVersionReportAFailedWrite) {
  TempDir dir;
  for (const char* option : {"--help", "--version"}) {
    for (const char* redirect : {">/dev/full", ">&-"}) {
      // valgrind takes a closed descriptor 1 for its own log file.
      if (UnderMemcheck() && std::string_view(redirect) == ">&-") continue;
      const std::string err = dir.File("err");
      // Starts at a value no program can end with, so a status that was never filled in cannot
      // pass for the expected 1.
      int status = -1;
      RunCapture("cd " + ShellQuote(dir.Path()) + " && " + InstallerCommandLine({option}) + " " +
                     redirect + " 2>" + ShellQuote(err),
                 &status);
      const std::vector<std::uint8_t> bytes = ReadBytes(err);
      const std::string message(bytes.begin(), bytes.end());
      EXPECT_EQ(status, 1) << option << redirect;
      EXPECT_NE(message.find("veldox-install: standard output: write failed"), std::string::npos)
          << option << redirect << ": " << message;
    }
  }
}

// The file holds no block, so status 1 and the clone error prove it was opened as a target; taken
// as the option, it would end with status 0.
TEST(DriverPlain, AFileNamedLikeAnOptionIsStillATarget) {
  TempDir dir;
  WriteBytes(dir.File("--help"), MakeTarget(-1, 3000));
  ProgramRun r = RunPlain(dir, {"./--help"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("Clone error during initialization"), std::string::npos) << r.Out;
}

// "--" ends the options; any other word that begins with '-' and is no
// option is a usage error that says how a file of that name is reached.
TEST(DriverPlain, AnUnknownOptionIsAUsageErrorAndDoubleDashEndsTheOptions) {
  TempDir dir;
  for (const std::string option : {"-x", "--verison", "-V"}) {
    SCOPED_TRACE(option);
    const ProgramRun r = RunPlain(dir, {option});
    EXPECT_EQ(r.Status, 2);
    // A usage error leaves standard output empty, unlike the clone errors, which are printed
    // there.
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find("veldox-install: unknown option " + option +
                         "; a file of that name is "
                         "reached as ./" +
                         option + " or after --"),
              std::string::npos)
        << r.Err;
  }
  WriteBytes(dir.File("-x"), MakeTarget(-1, 3000));  // a file with no block
  const ProgramRun r = RunPlain(dir, {"--", "-x"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("Clone error during initialization"), std::string::npos) << r.Out;
  EXPECT_NE(r.Err.find("veldox-install: -x: no settings block found"), std::string::npos) << r.Err;
}

// The installer's own message on the screen, and its cause on standard error.
TEST(DriverPlain, AFailureSaysItsCauseOnStandardError) {
  TempDir dir;
  WriteBytes(dir.File("noblock.exe"), MakeTarget(-1, 3000));
  // Only 100 bytes of the block fit, tag included, so the search succeeds and the failure comes
  // from loading.
  WriteBytes(dir.File("cut.exe"), MakeTarget(2000, 2100));
  ::mkdir(dir.File("folder.exe").c_str(), 0755);
  struct Case {
    std::string Target;
    std::string Message;
    std::string Cause;
  };
  const std::vector<Case> cases = {
      {"missing.exe", "Clone error during initialization", "no such file"},
      {"folder.exe", "Clone error during initialization", "not a regular file (a directory)"},
      {"noblock.exe", "Clone error during initialization", "no settings block found"},
      {"cut.exe", "Clone error during loading", "block cut short by the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    const ProgramRun r = RunPlain(dir, {c.Target});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find(c.Message), std::string::npos) << r.Out;
    // The line end is part of the match, so text added after the cause fails the test too.
    EXPECT_NE(r.Err.find("veldox-install: " + c.Target + ": " + c.Cause + "\n"), std::string::npos)
        << r.Err;
  }
}

TEST(DriverPlain, WithoutAKeyboardTheFormIsRefusedAndNothingWritten) {
  TempDir dir;
  std::string path = dir.File("veldox.exe");
  // The block is whole, 1024 + 646 = 1670 being well within 4096, so the target loads and only the
  // missing keyboard can stop the run. Status 3 sets this apart from a bad target (1) and a usage
  // error (2).
  auto before = MakeTarget(1024, 4096);
  WriteBytes(path, before);
  SetFileMtime(path, 1000000000);
  ProgramRun r = RunPlain(dir, {});
  EXPECT_EQ(r.Status, 3) << r.Out << r.Err;
  EXPECT_FALSE(r.Err.empty()) << "the refusal is explained on standard error";
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(FileMtime(path), 1000000000);
}

TEST(DriverTerminal, TooManyParametersOnRowThreeOfAClearedScreen) {
  TempDir dir;
  TmuxOptions o;
  o.WorkDir = dir.Path();
  o.ThroughShell = true;
  TmuxSession t(InstallerCommand({"one", "two"}), o);
  ASSERT_TRUE(t.WaitExit(InstallerTimeout(std::chrono::seconds(10)))) << "the program did not end";
  EXPECT_EQ(t.ExitStatus(), 2);
  // The prompt is drawn after the program has ended, so the screen is read only once it shows; an
  // earlier capture could miss it.
  ASSERT_TRUE(t.WaitForText("PROMPT$"));
  auto lines = t.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(lines[1].find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(lines[2].rfind("Too many paramters", 0), 0u) << lines[2];
  // The message stays readable and the prompt comes below it, never over it.
  int prompt_row = 0;
  // Rows count from 1 and the last match wins. Without a match prompt_row stays 0 and the check
  // below fails. The message is on row 3, so the prompt has to be on row 4 or lower.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("PROMPT$") != std::string::npos) prompt_row = static_cast<int>(i) + 1;
  EXPECT_GT(prompt_row, 3);
}

// The folder is empty, so missing.exe cannot be opened. Index 2 of the captured lines is row 3,
// and the text has to begin in its first column.
TEST(DriverTerminal, CloneErrorOnRowThree) {
  TempDir dir;
  TmuxOptions o;
  o.WorkDir = dir.Path();
  o.ThroughShell = true;
  TmuxSession t(InstallerCommand({"missing.exe"}), o);
  ASSERT_TRUE(t.WaitExit(InstallerTimeout(std::chrono::seconds(10))));
  EXPECT_EQ(t.ExitStatus(), 1);
  auto lines = t.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2].rfind("Clone error during initialization", 0), 0u)
      << lines[0] << "/" << lines[1] << "/" << lines[2];
}

}  // namespace
