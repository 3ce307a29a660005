// How tests start the built veldox-install, so that one switch can run every
// end-to-end test under valgrind's memcheck (make memcheck).
//
// With VELDOX_MEMCHECK=1 in the environment the command is prefixed with
//   valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
// and the program's exit status is 99 when memcheck found an error, so a test
// that checks the status fails. Valgrind's report goes to a log file (never to
// the terminal the program draws on, never to the folders the test watches):
// $VELDOX_MEMCHECK_LOGS/memcheck.<pid>.log, or $TMPDIR (else /tmp) when unset.
// That folder must be writable by every user a test runs the program as
// (some tests run it as nobody).
#pragma once

#include <chrono>
#include <string>
#include <vector>

// The status valgrind ends with when it found a memory error or a definite leak.
constexpr int kMemcheckErrorStatus = 99;

// Whether VELDOX_MEMCHECK=1 is set.
bool UnderMemcheck();

// The built veldox-install.
extern const char* const kInstallerPath;

// argv that starts the built veldox-install with args (for TmuxSession), or
// the copy of it at program (see CopyForNobody).
std::vector<std::string> InstallerCommand(const std::vector<std::string>& args = {},
                                          const std::string& program = kInstallerPath);

// The same as one command line for /bin/sh, every word quoted.
std::string InstallerCommandLine(const std::vector<std::string>& args = {});

// Both for another built program of the project ("veldox-form").
std::vector<std::string> ProgramCommand(const std::string& program,
                                        const std::vector<std::string>& args = {});
std::string ProgramCommandLine(const std::string& program,
                               const std::vector<std::string>& args = {});

// A time limit for something the program does, stretched under memcheck,
// which runs the program some tens of times slower.
std::chrono::milliseconds InstallerTimeout(std::chrono::milliseconds normal);
