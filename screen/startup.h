// Start-up of the screen services for the program's main().
#pragma once

// Picks the device and installs it: the terminal device when standard output
// is a terminal and standard input is one too (a keyboard), else the plain
// device. The device is closed by ScreenExit, or at process exit when main
// returns some other way.
void ScreenStartup();

// For programs whose standard output carries their result: the terminal
// device on the terminal at path (the controlling terminal, "/dev/tty"),
// drawn on and read from there whatever standard input and output are.
// Returns false, with errno set, when path cannot be opened or is no
// terminal; nothing is installed then. Closed as ScreenStartup's device is.
bool ScreenStartupOnTerminal(const char* path);

// Whether the locale the environment names (LC_ALL, LC_CTYPE, LANG, the first
// that is set and not empty) uses UTF-8.
bool LocaleIsUtf8();
