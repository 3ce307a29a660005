// veldox-install [target]: edits the settings block inside VELDOX's executable.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/version.h"
#include "form/form.h"
#include "installer/driver.h"
#include "screen/screen.h"
#include "screen/startup.h"

namespace {

constexpr const char* kUsage =
    "usage: veldox-install [target]\n"
    "\n"
    "Edits the eight settings that VELDOX keeps inside its executable on a\n"
    "full-screen form and writes them back in place when the form is accepted.\n"
    "target defaults to veldox.exe in the current folder; a file named like an\n"
    "option is reached as ./--help.\n"
    "\n"
    "Keys: Ctrl-Enter, Ctrl-J, Ctrl-K Ctrl-D or Ctrl-K Ctrl-Q saves; Escape leaves\n"
    "without writing. Enter/Tab/Down next field, Shift-Tab/Up previous field.\n"
    "\n"
    "Exit status: 0 saved or left unchanged, 1 the target could not be opened,\n"
    "read or written, 2 too many arguments, 3 no keyboard to edit with.\n";

// --help and --version: a full disk or a closed output is an error, as for
// any command-line program, never a silent success.
int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "veldox-install: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return ExitOutputError;
  }
  return ExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    return Print(kUsage);
  }
  if (args.size() == 1 && args[0] == "--version") {
    return Print(std::string("veldox-install ") + VELDOX_VERSION + "\n");
  }
  ScreenStartup();
  FormUnitInit();
  ScreenExit(RunInstaller(args));
}
