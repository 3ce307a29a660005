// Values are code page 437 bytes; scripts and terminals speak the locale's
// encoding. The conversion both ways.
//
// In UTF-8 every byte 1 to 255 is written as its code page 437 glyph, the
// control bytes included (0x01 is U+263A, 0x7F is U+2302, 0xFF is U+00A0),
// and 0x00 as U+2400, so every value goes out and comes back byte for byte.
// The C and POSIX locales, whose character set is plain ASCII, are taken as
// UTF-8 too: scripts run under them get the same text as everywhere else.
//
// In any other locale each glyph is written as the locale's character for
// it; a byte whose glyph the locale has no character for is written as '?'
// and counted, so that the caller can say the text is not the whole value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class CliEncoding : unsigned char { Utf8, Locale };

// The encoding of the locale in force (after setlocale(LC_ALL, "")).
CliEncoding CliLocaleEncoding();

// Text for the code page 437 bytes. *lost (when given) receives the number
// of bytes written as '?'; it is always 0 for Utf8.
std::string Cp437ToText(std::string_view bytes, CliEncoding encoding, std::size_t* lost = nullptr);

// The code page 437 bytes of text, or nullopt with *problem saying which
// character and where (1-based character position): a sequence that is not
// text in the encoding, a character code page 437 cannot hold, or a control
// character U+0000 to U+001F or U+007F (a value gives such a byte as its
// glyph, as Cp437ToText writes it).
std::optional<std::string> TextToCp437(std::string_view text, CliEncoding encoding,
                                       std::string& problem);
