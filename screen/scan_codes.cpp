#include "screen/scan_codes.h"

#include <string_view>

std::uint8_t ScanCodeOf(std::uint8_t ch) {
  // Keys of the US layout by rows, unshifted and shifted, each with the scan
  // code of its first character; the row's codes run up by one.
  struct Row {
    std::string_view plain, shifted;
    std::uint8_t first;
  };
  static constexpr Row rows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
  };
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      if (static_cast<std::uint8_t>(row.plain[i]) == ch ||
          static_cast<std::uint8_t>(row.shifted[i]) == ch)
        return static_cast<std::uint8_t>(row.first + i);
    }
  }
  switch (ch) {
    case ' ':
      return 0x39;
    case 0x0D:
      return 0x1C;  // Enter
    case 0x0A:
      return 0x1C;  // Ctrl-Enter
    case 0x09:
      return 0x0F;  // Tab
    case 0x08:
      return 0x0E;  // Backspace
    case 0x7F:
      return 0x0E;  // Ctrl-Backspace
    case 0x1B:
      return 0x01;  // Esc
    default:
      break;
  }
  // Ctrl letters: the letter's key.
  if (ch >= 0x01 && ch <= 0x1A) return ScanCodeOf(static_cast<std::uint8_t>('a' + ch - 1));
  return 0;
}

std::uint16_t CharKeyWord(std::uint8_t ch) {
  return static_cast<std::uint16_t>(ScanCodeOf(ch) << 8 | ch);
}
