// Picture masks: the template characters, case conversion of code page 437,
// and laying a value into a picture.
//
// Every operation works on at most 255 picture positions (a picture is a
// length-prefixed string); a longer view is cut there. Results are built in
// local buffers of 256 bytes and copied out through StrRef, so no operation
// writes past a caller's capacity and a value may alias the result.
#include "form/picture.h"

#include <algorithm>
#include <cstring>

#include "form/options.h"

namespace {

constexpr std::string_view kStartCurrency = "$";
constexpr char kStartDecimalChar = '.';
constexpr char kStartCommaChar = ',';
const std::bitset<256> kEveryChar = std::bitset<256>().set();

}  // namespace

ShortString<5> PictureCurrency = kStartCurrency;
ShortString<5> PictureCurrencyAfter;
char PictureDecimalChar = kStartDecimalChar;
char PictureCommaChar = kStartCommaChar;
std::bitset<256> PictureUserSets[8] = {kEveryChar, kEveryChar, kEveryChar, kEveryChar,
                                       kEveryChar, kEveryChar, kEveryChar, kEveryChar};
std::uint8_t PictureUserCase[8] = {};

void PictureSettingsReset() {
  PictureCurrency = kStartCurrency;
  PictureCurrencyAfter = "";
  PictureDecimalChar = kStartDecimalChar;
  PictureCommaChar = kStartCommaChar;
  for (auto& set : PictureUserSets) set = kEveryChar;
  for (auto& rule : PictureUserCase) rule = 0;
}

namespace {

constexpr std::size_t kMaxPicture = 255;

std::string_view Clamp(std::string_view s) { return s.substr(0, std::min(s.size(), kMaxPicture)); }

std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }
char Char(std::uint8_t b) { return static_cast<char>(b); }

// Code page 437 upper case of 0x81..0xA7, indexed from 0x81.
constexpr std::uint8_t kUpper81[0xA7 - 0x81 + 1] = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49,  // 81..8D
    0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A,  // 8E..9A
    0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,  // 9B..A7
};

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

bool IsLetterChar(std::uint8_t c) {
  return c == ' ' || c == ',' || c == '-' || c == '.' || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) || (c >= 160 && c <= 167);
}

bool IsUserSetChar(char c) { return c >= '1' && c <= '8'; }

// The position (1-based) of the first c in s, 0 when there is none.
std::size_t FirstPos(std::string_view s, char c) {
  std::size_t i = s.find(c);
  return i == std::string_view::npos ? 0 : i + 1;
}

// The 1-based bounds of the run of consecutive c that begins at the first c
// of s; first = 0 when s holds no c.
struct Run {
  std::size_t first = 0;
  std::size_t last = 0;
};

Run FirstRun(std::string_view s, char c) {
  Run r;
  r.first = FirstPos(s, c);
  if (r.first == 0) return r;
  r.last = r.first;
  while (r.last < s.size() && s[r.last] == c) ++r.last;
  return r;
}

// The merge's result as it is built: 1-based positions over 256 bytes.
struct MergeBuffer {
  char chars[kMaxPicture + 1] = {};
  char& At(std::size_t i) { return chars[i - 1]; }
};

void MergePlain(std::string_view picture, std::string_view value, const EditableMap& map,
                bool rightAligned, MergeBuffer& out) {
  const std::size_t n = picture.size();
  std::size_t taken = 0;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = rightAligned ? n - k : k + 1;
    if (!map[i]) continue;
    if (taken < value.size()) {
      char ch = rightAligned ? value[value.size() - 1 - taken] : value[taken];
      ++taken;
      out.At(i) = PictureConvertChar(picture[i - 1], ch);
    } else {
      out.At(i) = ' ';
    }
  }
}

// A numeric value as the merge reads it: a leading minus taken off, split at
// its first '.'.
struct NumberParts {
  bool Negative = false;
  bool Empty = true;  // nothing but the minus, or nothing at all
  std::string_view Integer;
  std::string_view Fraction;
};

// Pre: value has no leading or trailing blanks.
NumberParts SplitNumber(std::string_view value) {
  NumberParts parts;
  if (!value.empty() && value.front() == '-') {
    parts.Negative = true;
    value.remove_prefix(1);
  }
  parts.Empty = value.empty();
  parts.Integer = value;
  if (const std::size_t dot = value.find('.'); dot != std::string_view::npos) {
    parts.Integer = value.substr(0, dot);
    parts.Fraction = value.substr(dot + 1);
  }
  return parts;
}

// The editable run right of the decimal point at d: the fraction's digits,
// then '0's.
void FillFraction(std::size_t d, std::size_t n, const EditableMap& map, std::string_view fraction,
                  MergeBuffer& out) {
  std::size_t taken = 0;
  for (std::size_t i = d + 1; i <= n && map[i]; ++i)
    out.At(i) = taken < fraction.size() ? fraction[taken++] : '0';
}

// From the decimal point (or the end) leftwards: the integer's digits, right
// to left, with a comma wherever the picture has one between digits; where
// the digits run out the floating currency goes (one character per place,
// as far as it reaches), then the minus, then blanks.
void FillInteger(std::string_view picture, const EditableMap& map, std::size_t d,
                 const NumberParts& number, std::string_view floatCurrency, MergeBuffer& out) {
  std::size_t intLeft = number.Integer.size();  // Integer[0..intLeft) not yet taken
  std::size_t curLeft = floatCurrency.size();
  bool floating = !number.Empty && !floatCurrency.empty();
  bool minusPlaced = false;
  auto fillAfterDigits = [&](std::size_t i) {
    if (floating) {
      out.At(i) = floatCurrency[--curLeft];
      if (curLeft == 0) floating = false;
    } else if (number.Negative && !minusPlaced) {
      out.At(i) = '-';
      minusPlaced = true;
    } else {
      out.At(i) = ' ';
    }
  };
  for (std::size_t i = d > 0 ? d : picture.size(); i >= 1; --i) {
    if (i == d) {
      out.At(i) = PictureDecimalChar;
    } else if (map[i] || picture[i - 1] == ',') {
      if (intLeft == 0)
        fillAfterDigits(i);
      else
        out.At(i) = map[i] ? number.Integer[--intLeft] : PictureCommaChar;
    }
  }
}

void MergeNumeric(std::string_view picture, std::string_view value, EditableMap map,
                  MergeBuffer& out) {
  const std::size_t d = FirstPos(picture, '.');
  // The first run of '$' floats: it takes digits, and the currency where the
  // digits run out.
  std::string_view floatCurrency;
  if (Run dollars = FirstRun(picture, '$'); dollars.first != 0) {
    for (std::size_t i = dollars.first; i <= dollars.last; ++i) map[i] = 1;
    floatCurrency = PictureCurrency.View();
  }
  ShortString<255> trimmed(value);
  TrimBlanks(trimmed.Ref());
  const NumberParts number = SplitNumber(trimmed.View());
  if (d > 0) FillFraction(d, picture.size(), map, number.Fraction, out);
  FillInteger(picture, map, d, number, floatCurrency, out);
  if (d > 1 && out.At(d - 1) == ' ') out.At(d - 1) = '0';
}

}  // namespace

bool IsTemplateChar(char c) {
  // The user-set digits '1' to '8' count too.
  constexpr std::string_view kTemplateChars = "X!LaAl9DdHhMmSsy#BYte12345678";
  return kTemplateChars.find(c) != std::string_view::npos;
}

EditableMap PictureMap(std::string_view picture) {
  picture = Clamp(picture);
  EditableMap map{};
  for (std::size_t i = 1; i <= picture.size(); ++i) map[i] = IsTemplateChar(picture[i - 1]) ? 1 : 0;
  return map;
}

std::uint8_t CharUpper(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c >= 0x81 && c <= 0xA7) return kUpper81[c - 0x81];
  return c;
}

std::uint8_t CharLower(std::uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A' + 'a');
  switch (c) {
    case 0x80:
      return 0x87;
    case 0x8E:
      return 0x84;
    case 0x8F:
      return 0x86;
    case 0x90:
      return 0x82;
    case 0x92:
      return 0x91;
    case 0x99:
      return 0x94;
    case 0x9A:
      return 0x81;
    case 0xA5:
      return 0xA4;
    default:
      return c;
  }
}

char PictureConvertChar(char pictureChar, char& ch) {
  switch (pictureChar) {
    case '!':
    case 'A':
    case 'B':
    case 'Y':
      ch = Char(CharUpper(Byte(ch)));
      break;
    case 'L':
    case 'l':
      ch = Char(CharLower(Byte(ch)));
      break;
    default:
      if (IsUserSetChar(pictureChar)) {
        std::uint8_t rule = PictureUserCase[pictureChar - '1'];
        if (rule == 1) ch = Char(CharUpper(Byte(ch)));
        if (rule == 2) ch = Char(CharLower(Byte(ch)));
      }
      break;
  }
  return ch;
}

bool PictureCharFits(char pictureChar, char& ch, bool convert) {
  if (convert) PictureConvertChar(pictureChar, ch);
  const std::uint8_t c = Byte(ch);
  switch (pictureChar) {
    case 'X':
    case '!':
    case 'L':
      return true;
    case 'a':
    case 'A':
    case 'l':
      return IsLetterChar(c);
    case '9':
    case 'D':
    case 'd':
    case 'H':
    case 'h':
    case 'M':
    case 'm':
    case 'S':
    case 's':
    case 'y':
      return c == ' ' || IsDigit(c);
    case '#':
      return c == ' ' || c == '-' || c == '.' || IsDigit(c);
    case 'B':
      return c == 'F' || c == 'T';
    case 'Y':
      return c == 'N' || c == 'Y';
    case 't':
      return CharUpper(c) == 'A' || CharUpper(c) == 'P';
    case 'e':
      return CharUpper(c) == 'M';
    default:
      if (IsUserSetChar(pictureChar)) return PictureUserSets[pictureChar - '1'].test(c);
      return false;  // a literal: nothing is typed there
  }
}

std::uint8_t PictureFirstMisfit(std::string_view picture, std::string_view text) {
  picture = Clamp(picture);
  const EditableMap map = PictureMap(picture);
  for (std::size_t i = 1; i <= picture.size(); ++i) {
    if (!map[i]) continue;
    // The text should have the picture's length; a missing character is
    // tested as the blank that an unfilled position shows.
    char ch = i <= text.size() ? text[i - 1] : ' ';
    if (!PictureCharFits(picture[i - 1], ch, false)) return static_cast<std::uint8_t>(i);
  }
  return 0;
}

void PictureMerge(std::string_view picture, std::string_view value, StrRef result,
                  std::uint16_t options) {
  picture = Clamp(picture);
  // value may view result's characters: the whole merge works in out and
  // result is written only at the end.
  const std::string_view v = value;

  MergeBuffer out;
  std::memcpy(out.chars, picture.data(), picture.size());

  bool numeric = false;
  for (char c : picture) {
    if (c == '.' || c == '$' || c == ',' || c == 'c' || c == 'C') numeric = true;
  }

  if (Run run = FirstRun(picture, 'c'); run.first != 0) {
    std::string_view cur = PictureCurrency.View();
    std::size_t left = cur.size();
    for (std::size_t i = run.last; i >= run.first; --i) out.At(i) = left > 0 ? cur[--left] : ' ';
  }
  if (Run run = FirstRun(picture, 'C'); run.first != 0) {
    std::string_view cur = PictureCurrencyAfter.View();
    for (std::size_t i = run.first, k = 0; i <= run.last; ++i, ++k) {
      out.At(i) = k < cur.size() ? cur[k] : ' ';
    }
  }

  const EditableMap map = PictureMap(picture);
  if (numeric) {
    MergeNumeric(picture, v, map, out);
  } else {
    MergePlain(picture, v, map, (options & OptNumeric) != 0, out);
  }
  result.Assign(std::string_view(out.chars, picture.size()));
}

void TrimBlanks(StrRef s) {
  std::string_view v = s.View();
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  s.Assign(v);
}

bool FieldBlank(std::string_view picture, std::string_view text) {
  const EditableMap map = PictureMap(picture);
  const std::size_t n = MappedLength(picture);
  for (std::size_t i = 1; i <= n && i <= text.size(); ++i) {
    if (map[i] != 0 && text[i - 1] != ' ') return false;
  }
  return true;
}

void TrimFieldText(std::string_view picture, StrRef text) {
  const EditableMap map = PictureMap(picture);
  const std::size_t n = MappedLength(picture);
  for (std::size_t i = 1; i <= n; ++i) {
    if (map[i] == 0) return;  // a literal: the text keeps its blanks
  }
  TrimBlanks(text);
}
