/*
 * Converts values between code page 437 bytes and text, either as UTF-8 or through the C library's
 * conversion for the locale. Cp437ToText maps each byte to its glyph with GlyphOf; TextToCp437
 * decodes one character at a time and has ByteOf find its byte. The two helpers must stay inverse
 * to each other, or a value written out would not come back the same.
 */
#include "cli/text.h"

#include <langinfo.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "screen/cp437.h"

namespace {

constexpr char32_t kNulGlyph = 0x2400;  // SYMBOL FOR NULL

char32_t GlyphOf(std::uint8_t byte) { return byte == 0 ? kNulGlyph : Cp437Glyph(byte); }

std::string CodePoint(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// The byte a character stands for, or -1. Control characters are refused by
// the caller before this.
int ByteOf(char32_t cp) {
  if (cp == kNulGlyph) return 0;
  if (cp >= 0x20 && cp <= 0x7E) return static_cast<int>(cp);
  // Trying each low byte through Cp437Glyph keeps this the inverse of GlyphOf without a second
  // table: U+263A matches at b = 1 and returns 1.
  for (int b = 1; b < 0x20; ++b)
    if (Cp437Glyph(static_cast<std::uint8_t>(b)) == cp) return b;
  if (Cp437Glyph(0x7F) == cp) return 0x7F;
  return UnicodeToCp437(cp);
}

}  // namespace

CliEncoding CliLocaleEncoding() {
  const char* codeset = ::nl_langinfo(CODESET);
  if (codeset == nullptr) return CliEncoding::Utf8;
  // ANSI_X3.4-1968 is glibc's name for plain ASCII, the character set of its C locale.
  if (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0)
    return CliEncoding::Utf8;
  return CliEncoding::Locale;
}

std::string Cp437ToText(std::string_view bytes, CliEncoding encoding, std::size_t* lost) {
  std::string out;
  // UTF-8 takes at most three bytes for a character below U+10000, such as U+263A.
  out.reserve(bytes.size() * 3);
  std::size_t unshown = 0;
  std::mbstate_t state{};
  for (char c : bytes) {
    const char32_t glyph = GlyphOf(static_cast<std::uint8_t>(c));
    if (encoding == CliEncoding::Utf8) {
      AppendUtf8(out, glyph);
      continue;
    }
    char mb[MB_LEN_MAX];
    const std::size_t n = std::wcrtomb(mb, static_cast<wchar_t>(glyph), &state);
    if (n == static_cast<std::size_t>(-1)) {
      out.push_back('?');
      ++unshown;
      // A failed wcrtomb leaves the conversion state unspecified, so it starts afresh for the next
      // byte.
      state = std::mbstate_t{};
    } else {
      out.append(mb, n);
    }
  }
  if (lost != nullptr) *lost = unshown;
  return out;
}

std::optional<std::string> TextToCp437(std::string_view text, CliEncoding encoding,
                                       std::string& problem) {
  std::string out;
  std::mbstate_t state{};
  std::size_t position = 0;  // 1-based character count
  for (std::size_t i = 0; i < text.size();) {
    ++position;
    char32_t cp = 0;
    std::size_t n = 0;
    if (encoding == CliEncoding::Utf8) {
      n = Utf8Decode(text, i, cp);
    } else {
      wchar_t wc = 0;
      n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
      if (n == 0) n = 1;  // a NUL byte is the character U+0000
      // mbrtowc returns (size_t)-1 for an invalid sequence and (size_t)-2 for one cut off at the
      // end. Both exceed the bytes left and become 0, which means failure for either encoding
      // below.
      if (n > text.size() - i) n = 0;
      cp = static_cast<char32_t>(wc);
    }
    if (n == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(text[i]));
      problem = std::string("byte ") + hex + " at character " + std::to_string(position) +
                " is not a character of the locale's encoding";
      return std::nullopt;
    }
    if (cp < 0x20 || cp == 0x7F) {
      // A control character's number is also its byte, so Cp437ToText can supply the glyph to
      // suggest: a tab, U+0009, is answered with the glyph of byte 9.
      std::size_t lost = 0;
      const std::string glyph =
          Cp437ToText(std::string(1, static_cast<char>(cp)), encoding, &lost);  // as show writes it
      problem = "control character " + CodePoint(cp) + " at character " + std::to_string(position) +
                (lost == 0 ? "; give the byte as its glyph " + glyph
                           : "; a value gives such a byte as its code page 437 glyph, which this "
                             "locale has no character for (use a UTF-8 locale)");
      return std::nullopt;
    }
    const int byte = ByteOf(cp);
    if (byte < 0) {
      problem = "character " + CodePoint(cp) + " '" + std::string(text.substr(i, n)) +
                "' at character " + std::to_string(position) + " has no code page 437 form";
      return std::nullopt;
    }
    out.push_back(static_cast<char>(byte));
    // n is at least 1 here, since 0 has already returned, so the loop always moves on.
    i += n;
  }
  return out;
}
