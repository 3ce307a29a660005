// veldox-settings: the settings of VELDOX's executables without the form.
#include <clocale>
#include <string>
#include <vector>

#include "settings/settings.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  return RunSettings(std::vector<std::string>(argv + 1, argv + argc));
}
