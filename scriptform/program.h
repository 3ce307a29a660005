// veldox-form [--shell | --json] [--] FORMFILE: an entry form for shell
// scripts. The form is drawn on the controlling terminal; the values go to
// standard output when it is accepted.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// What the command line gives.
struct FormArguments {
  bool Shell = false;
  bool Json = false;
  std::vector<std::string> Files;  // FORMFILE, also after "--"
};

// Defines the program's options on app, into into; what RunFormProgram
// parses (tools such as shell completion may walk it).
void DefineFormCommandLine(CLI::App& app, FormArguments& into);

// The whole program after its start: args without the program name, closed
// the descriptors CliStart found closed. Returns the exit status, or ends
// the process through ScreenExit once the form was drawn.
int RunFormProgram(const std::vector<std::string>& args, unsigned closed);
