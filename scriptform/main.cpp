// veldox-form: entry forms for shell scripts.
#include <string>
#include <vector>

#include "cli/program.h"
#include "scriptform/program.h"

int main(int argc, char** argv) {
  const unsigned closed = CliStart("veldox-form");
  return RunFormProgram(std::vector<std::string>(argv + 1, argv + argc), closed);
}
