// veldox-settings: reads, sets, compares and copies the settings of targets
// without the form.
//
// clang-format off
//   veldox-settings show   [--json] TARGET...
//   veldox-settings set    [--keep-date] [--dry-run [--json]] [--from FILE] [NAME=VALUE]... -- TARGET...
//   veldox-settings diff   [--json] [--from FILE | --against OTHER] [NAME=VALUE]... -- TARGET
//   veldox-settings copy   [--keep-date] [--dry-run] FROM TARGET...
// clang-format on
//
// Output goes to std::cout, messages to std::cerr, so that tests can run it
// in process with the file layer's seams.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"

// args: the arguments after the program name. Returns the exit status
// (ExitStatus). Pre: the locale is set (setlocale(LC_ALL, "")).
int RunSettings(const std::vector<std::string>& args);

// The program's command line: its subcommands, each with its options, on
// one parser; what RunSettings parses and runs.
std::unique_ptr<CliCommandLine> SettingsCommandLine();
