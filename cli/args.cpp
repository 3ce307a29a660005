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

int CliRunSubcommand(CliCommandLine& line, const CliWords& words) {
  if (auto done = CliParse(line.App, words.Before, line.Usage)) return *done;
  for (const std::unique_ptr<CliSubcommand>& command : line.Commands)
    if (command->App->parsed()) return command->Run(words);
  return ExitUsage;  // CLI11 requires one, so not reached
}
