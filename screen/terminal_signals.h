// The terminal device's signal handling: the terminal given back on every
// signal that ends or stops the program, set up again after a stop, and
// resizes and resumes passed on to the device's read loop.
//
// The handlers reach only the static state behind these functions: strings
// prepared in advance (the modes' reset and set-up, the cursor's reset, the
// move below the screen for the shell's prompt), written before the handlers
// can read them or swapped in whole, and flags of type sig_atomic_t. In a
// handler nothing but write(), tcsetattr(), sigaction() and raise() runs.
//
// SIGTERM, SIGHUP, SIGINT: the terminal given back, then _exit with 128 + n.
// SIGQUIT and the crash signals: given back, then the action that was there
// before (a core dump, a sanitizer's report). SIGTSTP: given back, stopped,
// and set up again on SIGCONT, after which the device repaints. SIGWINCH:
// the device takes the new size.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

// Writes everything, also to a descriptor another process made non-blocking;
// gives up only when the terminal is gone. Async-signal-safe.
void TerminalWriteFully(int fd, const char* data, std::size_t length);

// Installs the handlers for the terminal read on in and drawn on out: saved
// are the modes to give back, raw those the device runs in (and puts back
// after a stop). Until the strings below are set, a signal gives back only
// the modes. Signals ignored from the start (SIGINT, SIGQUIT of a background
// job, SIGHUP under nohup, SIGTSTP under a parent without job control) stay
// ignored.
void TerminalSignalsArm(int in, int out, const termios& saved, const termios& raw);
// Puts the actions back that were there before, and closes the wake pipe.
void TerminalSignalsDisarm();

// The key reports and other modes: setup is sent again after a stop, reset
// on every way out. Pre: called before the modes are first sent.
void TerminalSignalsSetModes(std::string_view setup, std::string_view reset);
// What gives the cursor its shape back, sent after the modes' reset. May
// change at any time (the terminal's answer may come late).
void TerminalSignalsSetCursorReset(std::string_view reset);
// The last row of the terminal that shows content (0: none): a signal that
// ends the program puts the shell's prompt on the line below it. Allocates
// nothing.
void TerminalSignalsSetExitRow(int row);
// Appends what a way out sends after the screen's last frame: the modes'
// reset, then the cursor's.
void TerminalSignalsAppendReset(std::string& out);

// Whether the program may stop for Ctrl-Z: SIGTSTP was not ignored at the
// start, and the process group is not orphaned (where the kernel drops a
// stop, since nothing could continue it). Not for a signal handler: it
// reads /proc.
bool TerminalSignalsStopPossible();

// Whether a resize, or a resume from a stop, came since it was last taken;
// taking it clears it.
bool TerminalSignalsTakeResize();
bool TerminalSignalsTakeResume();
// Whether either waits, without taking it.
bool TerminalSignalsPending();
// A descriptor that becomes readable when a signal wants the read loop
// awake (-1: none), and the call that empties it again.
int TerminalSignalsWakeFd();
void TerminalSignalsDrainWake();
