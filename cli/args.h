// Command-line helpers over CLI11 for the programs that take settings
// before "--" and targets after it:
//   PROGRAM COMMAND [OPTION]... [NAME=VALUE]... -- TARGET...
// so that `find ... | xargs -r PROGRAM COMMAND NAME=VALUE --` works.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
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

// One subcommand of a program, kept together: its usage line, its options
// (Define adds them to the program's parser, each once), and what it does
// (Run, after the command line was understood). A program is a table of
// these; CliRunSubcommand parses and runs the one given.
class CliSubcommand {
 public:
  CliSubcommand(std::string_view name, std::string_view summary, std::string_view usage)
      : Name(name), Summary(summary), Usage(usage) {}
  virtual ~CliSubcommand() = default;
  CliSubcommand(const CliSubcommand&) = delete;
  CliSubcommand& operator=(const CliSubcommand&) = delete;

  // Adds the subcommand and its options to app; the parser is kept in App.
  virtual void Define(CLI::App& command) = 0;
  // Runs it. words: what the command line held after "--" (the targets of
  // the programs that take them there). Returns the exit status.
  virtual int Run(const CliWords& words) = 0;

  const std::string_view Name;
  const std::string_view Summary;
  const std::string_view Usage;  // after the program's name: "show   [--json] TARGET..."
  CLI::App* App = nullptr;
};

// A program of subcommands: its parser with every subcommand defined on it,
// the subcommands, and the usage drawn from their lines. Made by each
// program's ...CommandLine() function, which tools (shell completion) may
// call to walk App without running anything.
struct CliCommandLine {
  CLI::App App;
  std::vector<std::unique_ptr<CliSubcommand>> Commands;
  std::string Usage;

  // Defines commands on a parser named program (which requires one of
  // them), and the usage: "usage: PROGRAM USAGE" for the first,
  // "       PROGRAM USAGE" for the others, the help and version line, then
  // about.
  CliCommandLine(std::string_view program, std::vector<std::unique_ptr<CliSubcommand>> commands,
                 std::string_view about);
};

// The word that, in a command's place, prints the usage: PROGRAM help, or
// PROGRAM help COMMAND (shell completion offers it beside the commands).
inline constexpr std::string_view CliHelpCommand = "help";

// Parses words.Before with line.App and runs the command given with words.
// Help, version and usage errors as CliParse gives them.
int CliRunSubcommand(CliCommandLine& line, const CliWords& words);

// Parses words (without the program name) with app. Returns nullopt when
// the command line was understood; otherwise the exit status, after printing
// usage for -h/--help on any command (0), the version for a version flag
// (0), or reporting the usage error as "PROGRAM: cause" (ExitUsage).
std::optional<int> CliParse(CLI::App& app, const std::vector<std::string>& words,
                            std::string_view usage);
