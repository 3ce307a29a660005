// The first word of veldox-settings and veldox-keys names the command: a
// word that names none is told with the commands there are and the nearest
// one when it is a near miss; help and help COMMAND print the usage (help
// help too, as completion offers help among the commands).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

TEST(CommandWords, AMistypedCommandIsNamedWithTheCommandsThereAre) {
  struct Case {
    std::string Program;
    std::vector<std::string> Args;
    std::string Said;  // standard error's first line, after "PROGRAM: "
  };
  const std::string settings = "the commands are show, set, diff, copy";
  const std::string keys = "the commands are show, bind, unbind, reset";
  const std::vector<Case> cases = {
      {"veldox-settings",
       {"shwo", "x"},
       "unknown command 'shwo'; " + settings + " (did you mean show?)"},
      {"veldox-settings",
       {"sett", "list=a", "--", "x"},
       "unknown command 'sett'; " + settings + " (did you mean set?)"},
      {"veldox-settings", {"compare", "x"}, "unknown command 'compare'; " + settings},
      {"veldox-settings",
       {"help", "sohw"},
       "unknown command 'sohw'; " + settings + " (did you mean show?)"},
      {"veldox-settings",
       {"help", "show", "x"},
       "help takes at most one command; 'x' is not expected"},
      {"veldox-settings", {}, "no command given; " + settings},
      {"veldox-keys",
       {"bnd", "x", "F2", "save"},
       "unknown command 'bnd'; " + keys + " (did you mean bind?)"},
      {"veldox-keys", {"rest", "x"}, "unknown command 'rest'; " + keys + " (did you mean reset?)"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(c.Program, c.Args);
    SCOPED_TRACE(c.Program + " " + (c.Args.empty() ? "" : c.Args[0]));
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.substr(0, run.Err.find('\n')), c.Program + ": " + c.Said);
  }
}

TEST(CommandWords, HelpAndHelpCommandPrintTheUsage) {
  for (const std::string program : {"veldox-settings", "veldox-keys"}) {
    const ProgramRun help = RunProgram(program, {"--help"});
    ASSERT_EQ(help.Status, 0);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"help"}, {"help", "show"}, {"help", "help"}}) {
      const ProgramRun run = RunProgram(program, args);
      EXPECT_EQ(run.Status, 0) << program << " " << args.back() << ": " << run.Err;
      EXPECT_EQ(run.Out, help.Out) << program << " " << args.back();
      EXPECT_EQ(run.Err, "");
    }
  }
}

}  // namespace
