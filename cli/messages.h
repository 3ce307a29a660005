// Messages of the command-line programs, on standard error:
//   PROGRAM: TARGET: cause
// where the cause is said in words ("no such file", "permission denied",
// "no settings block found", "write failed: no space left on device").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The program's name as it prefixes every message ("veldox-settings").
extern std::string_view CliProgramName;

// A name or an echoed text as it may be shown on a terminal: every control
// character in one visible, unambiguous form, so that no byte of a file
// name, a setting or a description reaches the terminal as a control. C0
// controls as \a \b \t \n \v \f \r \e or \xNN, DEL as \x7f, a backslash as
// \\. In UTF-8 (and the C locale, as for the values) a C1 control written as
// UTF-8 is \u0080 to \u009f and a byte that is no UTF-8 is \xNN; in other
// locales the bytes 0x80 to 0x9F are \xNN. At most limit bytes of text are
// shown, then "... (N more bytes)".
constexpr std::size_t CliEchoLimit = 512;
std::string CliEscape(std::string_view text, std::size_t limit = static_cast<std::size_t>(-1));

// Writes "PROGRAM: what: cause" to standard error, what and cause escaped
// and each cut to CliEchoLimit bytes.
void CliReport(std::string_view what, std::string_view cause);
// Writes "PROGRAM: cause" (escaped, cut as above) and a pointer to --help to
// standard error. Returns ExitUsage, the status of a usage error.
int CliUsageError(std::string_view cause);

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

// "1 setting", "2 settings": a count and its noun, plural with an s.
std::string CliCount(std::size_t n, std::string_view noun);

// strerror's text with a lower-case first letter, to stand after a colon.
std::string CliErrnoText(int err);
