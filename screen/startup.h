// Start-up of the screen services for the program's main().
#pragma once

// Picks the device and installs it: the terminal device when standard output
// is a terminal and standard input is one too (a keyboard), else the plain
// device. The device is closed by ScreenExit, or at process exit when main
// returns some other way.
void ScreenStartup();

// Whether the locale the environment names (LC_ALL, LC_CTYPE, LANG, the first
// that is set and not empty) uses UTF-8.
bool LocaleIsUtf8();
