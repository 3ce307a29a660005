// Command names for people and scripts: each command code of the key table
// in lower case with dashes ("save", "next-field", "exit-3").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The name of a command code; a code no command has is given as its number.
std::string CommandName(std::uint8_t code);

// A command's name, matched without regard to case, or its code number
// (0 to 46). "none" is 0, which unbinds.
std::optional<std::uint8_t> ParseCommand(std::string_view text);

// The names of every command in code order, for the usage text: blanks
// between them, a line end where a line would pass 76 characters.
std::string CommandNameList();
