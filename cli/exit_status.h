// Exit statuses of the command-line programs (veldox-settings and the
// programs beside it). A script can branch on them: a compare follows
// diff(1) (0 same, 1 different), with trouble split in two so that a bad
// value (2) is told from a bad file (3).
#pragma once

enum CliExitStatus : int {
  CliExitOk = 0,       // every target done; a compare found no difference
  CliExitFailed = 1,   // a target failed (the others were done); a compare found differences
  CliExitUsage = 2,    // a usage or value error: nothing at all was written
  CliExitTrouble = 3,  // a compare could not read a target, or it holds no block
};
