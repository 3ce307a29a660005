// veldox-keys: the key bindings of veldox-install's form, changed inside its
// executable.
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/program.h"
#include "keys/keys.h"
#include "screen/exit_status.h"

int main(int argc, char** argv) {
  CliStart("veldox-keys");
  return CliFinishOutput(RunKeys(std::vector<std::string>(argv + 1, argv + argc)), ExitOutputError);
}
