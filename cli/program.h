// The start every program of the project shares, and what it needs for its
// plain output: the standard descriptors, the program's name, the locale,
// --help and --version with checked writes, and one write that writes all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Call first in main, before anything is opened. Opens /dev/null (for
// standard output /dev/full) on each of descriptors 0, 1 and 2 that is closed, as the C library
// does for set-id programs, so that no file the program opens (a target above all) can land on one
// of them and receive the program's messages. Sets the program's name for every message
// (CliProgramName, and the screen library's), and the locale from the environment
// (setlocale(LC_ALL, "")). Returns a bit mask of the descriptors that were closed (bit 0 for
// standard input, ...).
unsigned CliStart(std::string_view name);

constexpr unsigned CliClosedStdout = 1u << 1;

// Standard output was closed when the program started. It is /dev/full now
// (/dev/null where there is none), so that what is written to it fails as
// on the closed descriptor, and CliPrint and CliFinishOutput say so as
// "bad file descriptor".
extern bool CliStdoutWasClosed;

// "NAME VERSION", the one version line of every program.
std::string_view CliVersionLine();

// Writes all of text to standard output and flushes it. A full disk or a
// closed output is an error, never a silent success: then says so on
// standard error and returns ExitOutputError; else ExitDone. For --help and
// --version of every program.
int CliPrint(std::string_view text);

// Reads the whole of the file at path ("-" is standard input) into text, at
// most limit bytes. Returns false with the cause in words: the system's
// ("no such file or directory", "is a directory", ...), or that the file is
// larger than limit (a device that never ends, such as /dev/zero, is).
bool CliReadAll(const std::string& path, std::size_t limit, std::string& text, std::string& cause);

// Writes all count bytes to fd, retrying short writes and EINTR. Returns
// false with errno set (ENOSPC for a write that made no progress).
bool CliWriteAll(int fd, const void* bytes, std::size_t count);
