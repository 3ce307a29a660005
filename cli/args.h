// Command-line helpers over CLI11 for the programs that take settings
// before "--" and targets after it:
//   PROGRAM COMMAND [OPTION]... [NAME=VALUE]... -- TARGET...
// so that `find ... | xargs -r PROGRAM COMMAND NAME=VALUE --` works.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The arguments split at the first "--": what comes before it goes to the
// parser, what comes after it is taken word for word (a target may be named
// like an option).
struct CliWords {
  std::vector<std::string> Before;
  std::vector<std::string> After;
  bool DoubleDash = false;  // a "--" was given
};
CliWords CliSplitAtDoubleDash(const std::vector<std::string>& args);

// "NAME=VALUE" split at its first '='; nullopt without one. The name is not
// trimmed, the value is kept whole (it may hold further '=' and blanks).
std::optional<std::pair<std::string, std::string>> CliSplitAssignment(std::string_view word);

// The --version flag every program has: prints CliVersionLine().
void CliAddVersionFlag(CLI::App& app);

// Parses words (without the program name) with app. Returns nullopt when
// the command line was understood; otherwise the exit status, after printing
// usage for -h/--help on any command (0), the version for a version flag
// (0), or reporting the usage error as "PROGRAM: cause" (ExitUsage).
std::optional<int> CliParse(CLI::App& app, const std::vector<std::string>& words,
                            std::string_view usage);
