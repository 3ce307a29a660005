// completion-words TEMPLATE OUTPUT: writes a shell completion script from its
// template, with each @@LIST ARG...@@ replaced by words that the programs
// themselves define, so that the completion cannot drift from the code:
//   @@SUBCOMMANDS PROGRAM@@          the subcommands of PROGRAM's command line,
//                                    then "help" where the program takes it
//   @@OPTIONS PROGRAM [SUB]@@        the options of PROGRAM or of its SUB
//   @@VALUE_OPTIONS PROGRAM [SUB]@@  those of them that take a value (without
//                                    SUB: of the program and every subcommand)
//   @@SETTINGS@@                     the settings' names, canonical and short
//   @@KEYS@@                         the names of the keys that can be bound
//                                    (those that need no quoting)
//   @@COMMANDS@@                     the key table's command names
// Words are separated by blanks; @@PATTERN:LIST ...@@ joins them with '|',
// for a shell's case pattern. A template that lists a program's subcommands
// must name the options of each of them, so a new subcommand is not left out.
// The command lines are read from the programs' own CLI11 definitions, built
// by the functions their Run... functions parse with.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/args.h"
#include "form/commands.h"
#include "keys/command_names.h"
#include "keys/key_names.h"
#include "keys/keys.h"
#include "record/settings_block.h"
#include "scriptform/program.h"
#include "settings/settings.h"

namespace {

struct CommandLine {
  std::vector<std::string> Options;       // "--json", "-h"
  std::vector<std::string> ValueOptions;  // of them, those that take a value
  // The subcommands in their order; a vector may hold the type it is a member of.
  std::vector<std::string> SubcommandNames;
  std::vector<CommandLine> Subcommands;
  bool TakesHelp = false;  // CliHelpCommand in a command's place

  const CommandLine* Subcommand(const std::string& name) const {
    for (std::size_t i = 0; i < SubcommandNames.size(); ++i)
      if (SubcommandNames[i] == name) return &Subcommands[i];
    return nullptr;
  }
};

CommandLine Describe(const CLI::App& app) {
  CommandLine line;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional() && !option->nonpositional()) continue;
    std::vector<std::string> names;
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    for (const std::string& name : names) {
      line.Options.push_back(name);
      if (option->get_items_expected_max() > 0) line.ValueOptions.push_back(name);
    }
  }
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    line.SubcommandNames.push_back(sub->get_name());
    line.Subcommands.push_back(Describe(*sub));
  }
  return line;
}

std::map<std::string, CommandLine> ReadCommandLines() {
  std::map<std::string, CommandLine> lines;
  // Programs made of CliSubcommands run through CliRunSubcommand, which
  // takes "help" too.
  lines["veldox-settings"] = Describe(SettingsCommandLine()->App);
  lines["veldox-keys"] = Describe(KeysCommandLine()->App);
  lines["veldox-settings"].TakesHelp = lines["veldox-keys"].TakesHelp = true;
  CLI::App form("veldox-form", "veldox-form");
  FormArguments unused;
  DefineFormCommandLine(form, unused);
  lines["veldox-form"] = Describe(form);
  return lines;
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  std::cerr << "completion-words: " << where << ": " << what << '\n';
  std::exit(1);
}

struct Expander {
  std::string Template;  // for messages
  std::map<std::string, CommandLine> Lines = ReadCommandLines();
  std::map<std::string, std::set<std::string>> Listed, Covered;  // subcommands, by program

  const CommandLine& Line(const std::vector<std::string>& args, std::size_t at) {
    if (args.size() <= at) Fail(Template, args[0] + " needs a program");
    auto program = Lines.find(args[at]);
    if (program == Lines.end()) Fail(Template, "no command line is known for " + args[at]);
    if (args.size() == at + 1) return program->second;
    const CommandLine* sub = program->second.Subcommand(args[at + 1]);
    if (sub == nullptr) Fail(Template, args[at] + " has no subcommand " + args[at + 1]);
    Covered[args[at]].insert(args[at + 1]);
    return *sub;
  }

  std::vector<std::string> Words(const std::vector<std::string>& args) {
    const std::string& list = args[0];
    std::vector<std::string> words;
    if (list == "SUBCOMMANDS") {
      const CommandLine& line = Line(args, 1);
      for (const std::string& name : line.SubcommandNames) {
        words.push_back(name);
        Listed[args[1]].insert(name);
      }
      if (line.TakesHelp) words.emplace_back(CliHelpCommand);
    } else if (list == "OPTIONS") {
      words = Line(args, 1).Options;
    } else if (list == "VALUE_OPTIONS") {
      const CommandLine& line = Line(args, 1);
      words = line.ValueOptions;
      if (args.size() == 2)
        for (const CommandLine& sub : line.Subcommands)
          words.insert(words.end(), sub.ValueOptions.begin(), sub.ValueOptions.end());
    } else if (list == "SETTINGS") {
      for (const SettingsMember& member : SettingsMembers) {
        words.emplace_back(member.Name);
        words.emplace_back(member.ShortName);
      }
    } else if (list == "KEYS") {
      // Only names a shell takes as one plain word: Alt-; or Ctrl-\ would
      // need quoting on the command line, and in the scripts' word lists.
      for (const std::string& name : KeyNameList())
        if (std::all_of(name.begin(), name.end(), [](char c) {
              return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
            }))
          words.push_back(name);
    } else if (list == "COMMANDS") {
      for (int code = CmdNone; code <= CmdMouseSelect; ++code)
        words.push_back(CommandName(static_cast<std::uint8_t>(code)));
    } else {
      Fail(Template, "no word list " + list);
    }
    // Each word once, in the order first given.
    std::vector<std::string> once;
    for (const std::string& w : words)
      if (std::find(once.begin(), once.end(), w) == once.end()) once.push_back(w);
    return once;
  }

  std::string Expand(std::string_view token) {
    std::string separator = " ";
    if (token.substr(0, 8) == "PATTERN:") {
      separator = "|";
      token.remove_prefix(8);
    }
    std::vector<std::string> args;
    std::istringstream in{std::string(token)};
    for (std::string word; in >> word;) args.push_back(word);
    if (args.empty()) Fail(Template, "an empty @@@@");
    const std::vector<std::string> words = Words(args);
    if (words.empty() && separator == "|")
      Fail(Template, "@@PATTERN:" + std::string(token) + "@@ is empty: no case pattern");
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
    return out;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: completion-words TEMPLATE OUTPUT\n";
    return 2;
  }
  Expander expander;
  expander.Template = argv[1];
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) Fail(argv[1], "cannot be read");
  std::ostringstream all;
  all << in.rdbuf();
  const std::string text = all.str();

  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t open = text.find("@@", at);
    if (open == std::string::npos) {
      out += text.substr(at);
      break;
    }
    const std::size_t close = text.find("@@", open + 2);
    if (close == std::string::npos) Fail(argv[1], "an @@ is not closed");
    out += text.substr(at, open - at);
    out += expander.Expand(std::string_view(text).substr(open + 2, close - open - 2));
    at = close + 2;
  }
  for (const auto& [program, subcommands] : expander.Listed)
    for (const std::string& sub : subcommands)
      if (expander.Covered[program].count(sub) == 0)
        Fail(argv[1], "lists the subcommands of " + program + " but not the options of " + sub);

  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  if (!file) Fail(argv[2], "cannot be written");
  return 0;
}
