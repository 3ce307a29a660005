// The installer's main routine: find the settings block in the target,
// load it, run the form, write the block back on accept, close the target.
#pragma once

#include <string>
#include <vector>

#include "clone/clone.h"

// Exit statuses of a run.
enum : int {
  ExitDone = 0,        // the form ended by accept or abandon
  ExitCloneError = 1,  // "Clone error during ..." (also a fatal error while a form is built)
  ExitUsage = 2,       // "Too many paramters"
};

extern const char* const DefaultTargetName;  // "veldox.exe"
extern CloneFile Target;

// args: the command-line arguments after the program name. Returns the exit
// status. Pre: the screen services and FormUnitInit have run.
int RunInstaller(const std::vector<std::string>& args);
