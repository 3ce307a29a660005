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

// Why the last RunInstaller failed, in words (empty when it did not, or for
// "Too many paramters"), as the target session gave it: the form's own
// message is on the screen, the cause goes to standard error.
extern std::string InstallerFailure;

// The whole program after its start (CliStart): --help and --version, "--"
// ending the options, an unknown option a usage error (ExitUsage, said on
// standard error); else the screen services, FormUnitInit and RunInstaller,
// and the cause of a failure on standard error after the screen. Ends the process
// through ScreenExit once the screen is started.
int RunInstallProgram(const std::vector<std::string>& args);
