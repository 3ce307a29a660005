#include "tests/support/run_installer.h"

#include <cstdlib>
#include <string_view>

#include "tests/support/tmux.h"

namespace {

std::string MemcheckLogFolder() {
  for (const char* name : {"VELDOX_MEMCHECK_LOGS", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "/tmp";
}

}  // namespace

bool UnderMemcheck() {
  const char* value = std::getenv("VELDOX_MEMCHECK");
  return value && std::string_view(value) == "1";
}

std::vector<std::string> InstallerCommand(const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  if (UnderMemcheck()) {
    argv = {"valgrind", "--error-exitcode=" + std::to_string(kMemcheckErrorStatus),
            "--leak-check=full", "--errors-for-leak-kinds=definite",
            "--log-file=" + MemcheckLogFolder() + "/memcheck.%p.log"};
  }
  argv.push_back(VELDOX_BINARY_DIR "/veldox-install");
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::string InstallerCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& word : InstallerCommand(args)) {
    if (!line.empty()) line += ' ';
    line += ShellQuote(word);
  }
  return line;
}

std::chrono::milliseconds InstallerTimeout(std::chrono::milliseconds normal) {
  return UnderMemcheck() ? normal * 10 : normal;
}
