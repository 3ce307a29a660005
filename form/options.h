// Field option bits (FormField::Options and FormField::Options2).
#pragma once

#include <cstdint>

// One bit each, so options combine with |. The ~ operator yields an int, hence the casts where
// bits are cleared.
enum : std::uint16_t {
  OptFixedMode = 0x0001,
  OptFixedOvertype = 0x0002,
  OptClearOnChar = 0x0004,
  OptTrimBlanks = 0x0008,
  OptCursorAtEnd = 0x0010,
  OptExitAtEnd = 0x0020,
  OptExitAtStart = 0x0040,
  OptHidden = 0x0080,
  OptNumeric = 0x0100,
  OptInsertPushOut = 0x0200,
  OptNumLock = 0x0400,
  OptSkip = 0x0800,
  OptRequired = 0x1000,
  OptExitField = 0x2000,
};

// A separate mask: 0x0001 means something else in Options, so test these against Options2 only.
enum : std::uint16_t {
  Opt2NoExitBack = 0x0001,
  Opt2NoExitForward = 0x0002,
  Opt2EnterExits = 0x0004,
  Opt2ClickToggles = 0x0020,
  Opt2Toggle = 0x0040,
};
