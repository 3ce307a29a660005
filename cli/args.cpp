#include "cli/args.h"

#include <algorithm>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/messages.h"
#include "cli/program.h"
#include "screen/exit_status.h"

CliWords CliSplitAtDoubleDash(const std::vector<std::string>& args) {
  CliWords words;
  for (const std::string& word : args) {
    // Once the flag is set, a further "--" is an ordinary target: a -- b -- c gives Before {a} and
    // After {b, --, c}.
    if (!words.DoubleDash && word == "--")
      words.DoubleDash = true;
    else
      (words.DoubleDash ? words.After : words.Before).push_back(word);
  }
  return words;
}

std::optional<std::pair<std::string, std::string>> CliSplitAssignment(std::string_view word) {
  const auto eq = word.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(std::string(word.substr(0, eq)), std::string(word.substr(eq + 1)));
}

void CliAddVersionFlag(CLI::App& app) {
  app.set_version_flag("--version", std::string(CliVersionLine()));
}

std::optional<int> CliParse(CLI::App& app, const std::vector<std::string>& words,
                            std::string_view usage) {
  std::vector<std::string> reversed(words.rbegin(), words.rend());  // as CLI11 takes them
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return CliPrint(usage);
  } catch (const CLI::CallForVersion&) {
    return CliPrint(std::string(CliVersionLine()) + "\n");
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    if (!what.empty() && what.back() == '\n') what.pop_back();
    return CliUsageError(what);
  }
  return std::nullopt;
}

CliCommandLine::CliCommandLine(std::string_view program,
                               std::vector<std::unique_ptr<CliSubcommand>> commands,
                               std::string_view about)
    : App(std::string(program), std::string(program)), Commands(std::move(commands)) {
  App.set_help_flag("-h,--help");
  CliAddVersionFlag(App);
  App.require_subcommand(1);
  const std::string indent(std::string_view("usage: ").size(), ' ');
  for (const std::unique_ptr<CliSubcommand>& command : Commands) {
    command->App = App.add_subcommand(std::string(command->Name), std::string(command->Summary));
    command->Define(*command->App);
    Usage.append(Usage.empty() ? "usage: " : indent)
        .append(program)
        .append(" ")
        .append(command->Usage)
        .append("\n");
  }
  Usage.append(indent).append(program).append(" --help | --version\n").append(about);
}

namespace {

// Edits (insertions, deletions, substitutions, swaps of neighbours) from a
// to b: how far a typed word is from a command's name.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// "show, set, diff, copy": the commands, in their order.
std::string CommandNames(const CliCommandLine& line) {
  std::string names;
  for (const std::unique_ptr<CliSubcommand>& command : line.Commands)
    names.append(names.empty() ? "" : ", ").append(command->Name);
  return names;
}

// "unknown command 'shwo'; the commands are show, set, diff, copy (did you
// mean show?)": the word, the commands there are, and the nearest of them
// when it is a near miss (at most two edits, and fewer than the word has
// letters).
std::string UnknownCommand(const CliCommandLine& line, std::string_view word) {
  std::string_view nearest;
  std::size_t best = 3;
  for (const std::unique_ptr<CliSubcommand>& command : line.Commands) {
    const std::size_t distance = EditDistance(word, command->Name);
    if (distance < best && distance < word.size()) {
      best = distance;
      nearest = command->Name;
    }
  }
  std::string message =
      "unknown command '" + std::string(word) + "'; the commands are " + CommandNames(line);
  if (!nearest.empty()) message.append(" (did you mean ").append(nearest).append("?)");
  return message;
}

const CliSubcommand* FindCommand(const CliCommandLine& line, std::string_view name) {
  for (const std::unique_ptr<CliSubcommand>& command : line.Commands)
    if (command->Name == name) return command.get();
  return nullptr;
}

}  // namespace

int CliRunSubcommand(CliCommandLine& line, const CliWords& words) {
  // The command is the first word that is no option (the options before it
  // are the program's own: --help, --version, which CLI11 takes).
  const auto first = std::find_if(words.Before.begin(), words.Before.end(),
                                  [](const std::string& w) { return w.empty() || w[0] != '-'; });
  const bool ownOptionsOnly = std::all_of(words.Before.begin(), first, [](const std::string& w) {
    return w == "-h" || w == "--help" || w == "--version";
  });
  if (first == words.Before.end()) {
    if (words.Before.empty())
      return CliUsageError("no command given; the commands are " + CommandNames(line));
  } else if (ownOptionsOnly && FindCommand(line, *first) == nullptr) {
    // help, help COMMAND (help itself among them): the usage, as --help
    // gives it.
    if (*first != CliHelpCommand) {
      return CliUsageError(UnknownCommand(line, *first));
    }
    const auto after = first + 1;
    if (after == words.Before.end()) return CliPrint(line.Usage);
    if (*after != CliHelpCommand && FindCommand(line, *after) == nullptr) {
      return CliUsageError(UnknownCommand(line, *after));
    }
    if (after + 1 == words.Before.end()) return CliPrint(line.Usage);
    return CliUsageError(std::string(CliHelpCommand) + " takes at most one command; '" + after[1] +
                         "' is not expected");
  }
  if (auto done = CliParse(line.App, words.Before, line.Usage)) return *done;
  for (const std::unique_ptr<CliSubcommand>& command : line.Commands)
    if (command->App->parsed()) return command->Run(words);
  return ExitUsage;  // CLI11 requires one, so not reached
}
