// Command codes: the currency between the key table, the field editor and
// the run loop. One byte each; 0 to 46 are in use.
#pragma once

#include <cstdint>

enum : std::uint8_t {
  CmdNone = 0,
  CmdChar = 1,
  CmdLiteral = 2,
  CmdRestore = 3,
  CmdFieldStart = 4,
  CmdFieldEnd = 5,
  CmdLeft = 6,
  CmdRight = 7,
  CmdWordLeft = 8,
  CmdWordRight = 9,
  CmdBackspace = 10,
  CmdDeleteChar = 11,
  CmdDeleteLine = 12,
  CmdDeleteToEnd = 13,
  CmdDeleteToStart = 14,
  CmdDeleteWord = 15,
  CmdInsertToggle = 16,
  CmdHelp = 17,
  CmdTab = 18,
  CmdBackTab = 19,
  CmdIncrement = 20,
  CmdDecrement = 21,
  CmdEnter = 22,
  CmdPrevField = 23,
  CmdFieldDown = 24,
  CmdFieldUp = 25,
  CmdPageDown = 26,
  CmdPageUp = 27,
  CmdFirstField = 28,
  CmdLastField = 29,
  CmdFormPageUp = 30,
  CmdFormPageDown = 31,
  CmdExitField = 32,
  CmdExit1 = 33,
  CmdExit2 = 34,
  CmdExit3 = 35,
  CmdExit4 = 36,
  CmdExit5 = 37,
  CmdExit6 = 38,
  CmdExit7 = 39,
  CmdExit8 = 40,
  CmdExit9 = 41,
  CmdExit10 = 42,
  CmdAccept = 43,
  CmdAbandon = 44,
  CmdToggle = 45,
  CmdMouseSelect = 46,
};

// The command that ended the last field edit or the form.
extern std::uint8_t FormLastCommand;
