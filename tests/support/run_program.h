// Runs a built command-line program to its end (no terminal), with given
// standard input, and keeps what it wrote to standard output and error.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int Status = -1;  // the exit status, 128 + n for signal n
  std::string Out;
  std::string Err;
};

// program: the name in the build folder ("veldox-settings"). env: extra
// NAME=VALUE words put before it (env(1)). Runs under memcheck when asked.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = "", const std::vector<std::string>& env = {});

// The same for veldox-settings.
ProgramRun RunSettingsProgram(const std::vector<std::string>& args, const std::string& input = "",
                              const std::vector<std::string>& env = {});
