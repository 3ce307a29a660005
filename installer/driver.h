// The installer's main routine: find the settings block in the target,
// load it, run the form, write the block back on accept, close the target.
#pragma once

#include <string>
#include <vector>

#include "cli/target.h"
#include "screen/exit_status.h"

extern const char* const DefaultTargetName;  // "veldox.exe"
extern CliTarget Target;

// args: the command-line arguments after the program name. Returns the exit
// status (ExitDone, ExitCloneError or ExitUsage). Pre: the screen services and FormUnitInit have
// run.
int RunInstaller(const std::vector<std::string>& args);

// The whole program after its start (CliStart): --help and --version, else
// the screen services, FormUnitInit and RunInstaller. Ends the process
// through ScreenExit once the screen is started.
int RunInstallProgram(const std::vector<std::string>& args);
