// Scan codes of a PC keyboard with the US layout, as the BIOS puts them in
// the high byte of a key word.
#pragma once

#include <cstdint>

// The scan code of the key that types a character, plain or shifted (Ctrl
// letters: the letter's key); 0 where no key types it, as for the characters
// of 0x80 and above, which are typed with Alt and the keypad.
std::uint8_t ScanCodeOf(std::uint8_t ch);

// The key word of a typed character: ScanCodeOf(ch) << 8 | ch.
std::uint16_t CharKeyWord(std::uint8_t ch);
