#include "cli/args.h"

#include <iostream>

#include "cli/messages.h"
#include "cli/program.h"
#include "screen/exit_status.h"

CliWords CliSplitAtDoubleDash(const std::vector<std::string>& args) {
  CliWords words;
  for (const std::string& word : args) {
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
    CliUsageError(what);
    return ExitUsage;
  }
  return std::nullopt;
}

std::string CliSubcommandUsage(std::string_view program,
                               const std::vector<CliSubcommand*>& commands, std::string_view text) {
  std::string usage;
  const std::string indent(std::string_view("usage: ").size(), ' ');
  for (const CliSubcommand* command : commands)
    usage.append(usage.empty() ? "usage: " : indent)
        .append(program)
        .append(" ")
        .append(command->Usage)
        .append("\n");
  usage.append(indent).append(program).append(" --help | --version\n");
  return usage.append(text);
}

int CliRunSubcommand(CLI::App& app, const std::vector<CliSubcommand*>& commands,
                     const CliWords& words, std::string_view usage) {
  app.require_subcommand(1);
  for (CliSubcommand* command : commands) {
    command->App = app.add_subcommand(std::string(command->Name), std::string(command->Summary));
    command->Define(*command->App);
  }
  if (auto done = CliParse(app, words.Before, usage)) return *done;
  for (CliSubcommand* command : commands)
    if (command->App->parsed()) return command->Run(words);
  return ExitUsage;  // CLI11 requires one, so not reached
}
