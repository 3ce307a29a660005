// veldox-keys: the key bindings of veldox-install's form, changed inside its
// executable.
#include <clocale>
#include <string>
#include <vector>

#include "keys/keys.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  return RunKeys(std::vector<std::string>(argv + 1, argv + argc));
}
