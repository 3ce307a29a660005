// Picture masks: which positions of a field can be typed into, what each
// template character accepts, and how a value is laid into a picture.
//
// A picture is a run of template characters (editable positions) and
// literals (shown as they stand, never typed over). All texts are single
// bytes of code page 437.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/short_string.h"

// Flags at [1..255], one per picture position (1 = editable); [0] and every
// position past the picture are 0.
using EditableMap = std::array<std::uint8_t, 256>;

// One of the 29 template characters.
bool IsTemplateChar(char c);

EditableMap PictureMap(std::string_view picture);
// The picture positions that PictureMap marks, cut to what a map can hold.
inline std::size_t MappedLength(std::string_view picture) {
  return picture.size() < 255 ? picture.size() : 255;
}

// Converts ch in place as pictureChar demands (case, user-set case) and
// returns the converted character.
char PictureConvertChar(char pictureChar, char& ch);

// Whether ch may stand at a position of pictureChar; with convert, ch is
// converted first (in place). A literal accepts nothing.
bool PictureCharFits(char pictureChar, char& ch, bool convert);

// The first editable position (1-based) whose character of text its picture
// character does not accept, tested without conversion; 0 when all fit. text
// should have the picture's length; a missing character is tested as a blank.
std::uint8_t PictureFirstMisfit(std::string_view picture, std::string_view text);

// Lays value into picture and stores the outcome in result: the plain form
// (left-aligned, right-aligned with OptNumeric in options) converts each
// character by its position; a picture holding '.', '$', ',', 'c' or 'C' takes
// the numeric form. value may view result's own characters; result length =
// picture length (cut to result capacity).
void PictureMerge(std::string_view picture, std::string_view value, StrRef result,
                  std::uint16_t options);

// Removes leading and trailing blanks in place.
void TrimBlanks(StrRef s);

// Whether every editable position of picture holds a blank in text; a
// position past the text counts as blank, an empty picture gives true.
bool FieldBlank(std::string_view picture, std::string_view text);

// TrimBlanks on text when picture has no literal position.
void TrimFieldText(std::string_view picture, StrRef text);

std::uint8_t CharUpper(std::uint8_t c);
std::uint8_t CharLower(std::uint8_t c);

extern ShortString<5> PictureCurrency;
extern ShortString<5> PictureCurrencyAfter;
extern char PictureDecimalChar;
extern char PictureCommaChar;
extern std::bitset<256> PictureUserSets[8];
extern std::uint8_t PictureUserCase[8];

// The settings above back to their start values (part of FormReset).
void PictureSettingsReset();
