// veldox-settings: the settings of VELDOX's executables without the form.
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/program.h"
#include "screen/exit_status.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
  CliStart("veldox-settings");
  const std::vector<std::string> args(argv + 1, argv + argc);
  return CliFinishOutput(RunSettings(args),
                         !args.empty() && args[0] == "diff" ? ExitCompareTrouble : ExitOutputError);
}
