/*
 * Builds the command that starts a program from the build folder, as a word list or as a quoted
 * shell line. Each form goes through InstallerCommand, which puts valgrind in front when the
 * environment asks for memcheck. InstallerTimeout reads the same switch, so the longer limit and
 * the slower run go together.
 */
#include "tests/support/run_installer.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "tests/support/tmux.h"

namespace {

std::string MemcheckLogFolder() {
  for (const char* name : {"VELDOX_MEMCHECK_LOGS", "TMPDIR"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, and the next name is tried.
    if (value && *value) return value;
  }
  return "/tmp";
}

// The full path of valgrind, so that callers may start the command with
// execv as well as through a shell; the bare name when it is not on PATH
// (starting it then fails visibly).
std::string ValgrindPath() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path && *path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty PATH entry means the current folder: "/a::/b" tries /a/valgrind, ./valgrind and
    // /b/valgrind in turn.
    std::string candidate = (dir.empty() ? "." : dir) + "/valgrind";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "valgrind";
}

}  // namespace

const char* const kInstallerPath = VELDOX_BINARY_DIR "/veldox-install";

bool UnderMemcheck() {
  const char* value = std::getenv("VELDOX_MEMCHECK");
  return value && std::string_view(value) == "1";
}

std::vector<std::string> InstallerCommand(const std::vector<std::string>& args,
                                          const std::string& program) {
  std::vector<std::string> argv;
  if (UnderMemcheck()) {
    // Valgrind normally passes on the program's own status; this option makes memory errors,
    // including definite leaks, show as a failing exit. %p becomes the process id, so parallel
    // runs write separate logs.
    argv = {ValgrindPath(), "--error-exitcode=" + std::to_string(kMemcheckErrorStatus),
            "--leak-check=full", "--errors-for-leak-kinds=definite",
            "--log-file=" + MemcheckLogFolder() + "/memcheck.%p.log"};
  }
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::string InstallerCommandLine(const std::vector<std::string>& args) {
  return ProgramCommandLine("veldox-install", args);
}

std::vector<std::string> ProgramCommand(const std::string& program,
                                        const std::vector<std::string>& args) {
  return InstallerCommand(args, VELDOX_BINARY_DIR "/" + program);
}

std::string ProgramCommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string line;
  for (const auto& word : ProgramCommand(program, args)) {
    if (!line.empty()) line += ' ';
    // Each word is quoted by itself, so spaces and shell characters in an argument reach the
    // program unchanged.
    line += ShellQuote(word);
  }
  return line;
}

std::chrono::milliseconds InstallerTimeout(std::chrono::milliseconds normal) {
  // Under memcheck a limit of 5 seconds becomes 50.
  return UnderMemcheck() ? normal * 10 : normal;
}
