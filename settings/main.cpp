// veldox-settings: the settings of VELDOX's executables without the form.
#include <cerrno>
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "screen/exit_status.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = RunSettings(args);
  // Output that did not arrive is not success: a script reading it would
  // take a part for the whole.
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    CliReport("standard output",
              "write failed" + (errno != 0 ? ": " + CliErrnoText(errno) : std::string()));
    if (status == ExitDone || status == ExitDiffers)
      status = !args.empty() && args[0] == "diff" ? ExitCompareTrouble : ExitOutputError;
  }
  return status;
}
