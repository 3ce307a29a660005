// veldox-form [--shell | --json] [--] FORMFILE: an entry form for shell
// scripts. The form is drawn on the controlling terminal; the values go to
// standard output when it is accepted.
#pragma once

#include <string>
#include <vector>

// The whole program after its start: args without the program name, closed
// the descriptors CliStart found closed. Returns the exit status, or ends
// the process through ScreenExit once the form was drawn.
int RunFormProgram(const std::vector<std::string>& args, unsigned closed);
