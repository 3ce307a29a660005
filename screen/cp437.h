// Code page 437: the character set of the screen cells, and its mapping to
// and from Unicode for terminals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The glyph a CP437 byte shows on a PC text screen, as a Unicode code point.
// Control bytes have their glyphs too (0x01 is U+263A); 0x00 shows as a blank.
char32_t Cp437Glyph(std::uint8_t ch);

// The bytes whose glyph is a blank: the space, 0x00 and 0xFF.
constexpr bool Cp437Blank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

// A printable ASCII character that stands for the glyph where the terminal
// cannot show it (box drawing as + - = |, accented letters as their base).
char Cp437AsciiStandIn(std::uint8_t ch);

// The CP437 byte a typed Unicode character stands for, or -1 where CP437 has
// none. Only characters a user can type are mapped: 0x20-0x7E and 0x80-0xFF,
// never a control byte or 0x7F, whose glyphs would otherwise reach the key
// table as commands.
int UnicodeToCp437(char32_t cp);

// Decodes one UTF-8 character at text[i...]; returns its length, 0 when the
// bytes there are no valid UTF-8 (overlong forms and surrogates included).
// Pre: i < text.size().
std::size_t Utf8Decode(std::string_view text, std::size_t i, char32_t& cp);

// Appends cp encoded as UTF-8. Pre: cp is a Unicode scalar value.
void AppendUtf8(std::string& out, char32_t cp);

// Text in the locale's encoding (UTF-8, else Latin-1) as code page 437, for
// the screen: each character becomes its CP437 byte, or '?' where CP437 has
// none (control characters included) or the bytes are no character.
std::string LocaleTextToCp437(std::string_view text, bool utf8);
