// veldox-install [target]: edits the settings block inside VELDOX's executable.
#include <string>
#include <vector>

#include "cli/program.h"
#include "installer/driver.h"

int main(int argc, char** argv) {
  CliStart("veldox-install");
  return RunInstallProgram(std::vector<std::string>(argv + 1, argv + argc));
}
