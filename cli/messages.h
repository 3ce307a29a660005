// Messages of the command-line programs, on standard error:
//   PROGRAM: TARGET: cause
// where the cause is said in words ("no such file", "permission denied",
// "no settings block found", "write failed: no space left on device").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The program's name as it prefixes every message ("veldox-settings").
extern std::string_view CliProgramName;

// Writes "PROGRAM: what: cause" to standard error.
void CliReport(std::string_view what, std::string_view cause);
// Writes "PROGRAM: cause" and a pointer to --help to standard error.
void CliUsageError(std::string_view cause);

// What a cloning step was doing when it failed, for the words of its cause.
enum class CliCloneStep : std::uint8_t {
  Open,   // opening the target or searching it
  Load,   // reading the block found
  Store,  // writing the block back, or committing it at close
};

// The cause of a failed cloning step on the file at path, in words: from
// CloneError, the errno the file layer noted (DosLastErrno), and, where those
// are too coarse, a look at the file itself (a directory, a dangling link).
// A search that succeeded without a block (CloneError 0) is "no settings
// block found". Pre: called right after the failing step.
std::string CliCloneCause(std::string_view path, CliCloneStep step);

// Flushes standard output at the end of a run. Output that did not arrive is
// not success, since a script reading it would take a part for the whole:
// then says so on standard error and returns failed in place of a status
// that reported success (ExitDone, ExitDiffers); any other status stays.
int CliFinishOutput(int status, int failed);

// strerror's text with a lower-case first letter, to stand after a colon.
std::string CliErrnoText(int err);
