// What the terminal can do and what it says at start: its terminfo entry and
// TERM, the start-up questions and what their answers decide (the modes the
// device asks for, the cursor style it gives back).
#pragma once

#include <string>

#include "screen/key_decoder.h"
#include "screen/terminal_render.h"

// What the terminal's terminfo entry and TERM say it can do; backspaceIsCtrlH
// (may be null) is set where the entry's Backspace key sends 08.
TerminalCaps TerminalCapsFor(const char* term, bool utf8, int fd, bool* backspaceIsCtrlH);

// Whether TERM names the Linux console, which is asked nothing and gets
// none of the modes but the plain attributes and the cursor.
bool TerminalIsLinuxConsole(const char* term);

// Whether the mouse reports are asked for: the terminal has them and the
// environment's VELDOX_MOUSE (null: unset) is not "0".
bool MouseReportsWanted(const TerminalCaps& caps, const char* veldoxMouse);

// The questions asked at start, in one write: the kitty keyboard flags; the
// cursor style (where the cursor's shape is changed at all), and how the
// terminal reports each style it is set to, so that the style it reported
// can be given back even where its report is not the style's own number;
// then the primary device attributes, which every terminal answers.
// Terminals answer in order, so once that last answer is in, every other
// answer is in too, and a terminal that does not know a question costs no
// wait.
std::string TerminalQuestions(const TerminalCaps& caps);

// The DECSCUSR parameter that gives the terminal its cursor style back, from
// its answers to TerminalQuestions; -1 where it reported none. Where it
// reports a style under another number than the one that sets it, the number
// whose report matches its first answer.
int CursorStyleToGiveBack(const TerminalAnswers& answers);

// The modes the device asks for, as one table of named modes: setup sends
// those that apply in table order, reset gives them back in the opposite
// order, so that the reset undoes the set-up by construction. The signal
// handlers send the same two strings.
struct TerminalModeStrings {
  std::string Setup;
  std::string Reset;
};
// console: the Linux console; kitty: the terminal speaks the kitty keyboard
// protocol; mouse: the mouse reports are wanted.
TerminalModeStrings TerminalModesFor(bool console, bool kitty, bool mouse);
