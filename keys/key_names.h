// Key names as people write them ("F2", "Ctrl-K Ctrl-S", "Alt-X") and the key
// bytes of the form key table, both ways.
//
// A name stands for the key word the terminal layer delivers for that key,
// and through it for the key bytes the reader matches: an extended key is 0
// and its code, an ordinary key its character, and the second key of a
// sequence is folded to its control code as the reader folds it (Ctrl-K D is
// Ctrl-K Ctrl-D). So a name is accepted only when typing that key reaches the
// table as those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/text.h"

// One or two keys as the reader delivers them, and their key bytes.
struct KeySequence {
  std::uint8_t Count = 0;       // 1 or 2
  std::uint16_t Words[2] = {};  // key words; Words[1] already folded when ordinary
  std::uint8_t Bytes[4] = {};   // the key bytes, as KeyCommandAdd builds them from Words
  std::uint8_t ByteCount = 0;   // 1 to 4
};

// Parses one or two key names separated by blanks. Names are matched without
// regard to case, except a single character, which stands for itself.
// Returns nothing and a reason in words in why for an unknown name, one the
// terminal layer never delivers, or one that reaches the program as another
// key (Shift-Up is Up) or as either of two (Ctrl-H).
// A single character above 127 is read in encoding (the locale's, for
// names from the command line).
std::optional<KeySequence> ParseKeys(std::string_view text, std::string& why,
                                     CliEncoding encoding = CliEncoding::Utf8);

// The name of the key whose bytes begin at bytes[0], and how many of the
// count bytes it takes (1 or 2). Extended codes 236 to 239 are mouse-236 to
// mouse-239; other codes that no key has are ext-N. Characters 128 to 255
// are named by their code page 437 glyph, written in encoding.
// Pre: count >= 1.
std::string KeyName(const std::uint8_t* bytes, std::size_t count, std::size_t& used,
                    CliEncoding encoding = CliEncoding::Utf8);

// The names of a whole sequence of key bytes, separated by one blank.
std::string KeyBytesName(const std::uint8_t* bytes, std::size_t count,
                         CliEncoding encoding = CliEncoding::Utf8);

// The preferred name of every key that can be bound, single characters left
// out, in the table's key order (for shell completion).
std::vector<std::string> KeyNameList();
