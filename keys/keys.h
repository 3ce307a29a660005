// veldox-keys: shows and changes the form key table inside a built
// veldox-install (or any executable that holds the table once):
//
//   veldox-keys show   [--json] [BINARY]
//   veldox-keys bind   [--output NEW] BINARY KEYS COMMAND
//   veldox-keys unbind [--output NEW] BINARY KEYS
//   veldox-keys reset  [--output NEW] BINARY
//
// The table is found behind its identification string, which must be in the
// file exactly once. Only its 210 bytes are ever written, in place, under the
// same lock, checked store and commit as the other programs; --output writes
// a patched copy instead and leaves BINARY alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"

// Runs one command line (without the program name); returns the exit status:
// 0 done, 1 the binary could not be read or written, 2 a usage error or a
// binding the table refuses (then nothing is written).
int RunKeys(const std::vector<std::string>& args);

// The program's command line: its subcommands, each with its options, on
// one parser; what RunKeys parses and runs.
std::unique_ptr<CliCommandLine> KeysCommandLine();
