// Input that is no file of text: a directory is named as one, and a device
// that never ends is read only up to a bound, with a clear message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

TEST(InputFaults, ADirectoryOrAnEndlessDeviceIsNamedForWhatItIs) {
  TempDir dir;
  struct Case {
    std::string Program;
    std::vector<std::string> Args;
    int Status;
    std::string Err;
  };
  const std::vector<Case> cases = {
      {"veldox-form", {dir.Path()}, 2, "veldox-form: " + dir.Path() + ": is a directory\n"},
      {"veldox-form",
       {"/dev/zero"},
       2,
       "veldox-form: /dev/zero: larger than 1024 KiB; not read further\n"},
      {"veldox-settings",
       {"set", "--from", dir.Path(), "--", dir.File("t.exe")},
       2,
       "veldox-settings: " + dir.Path() + ": is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Program + " " + c.Args.back());
    const ProgramRun run = RunProgram(c.Program, c.Args);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Err, c.Err);
  }
}

}  // namespace
