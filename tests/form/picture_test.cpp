/*
 * Checks the picture functions, which lay text into a template of editable and literal positions,
 * mostly through tables of worked cases. The tests go from small to large: the position map, case
 * conversion, the fit of one character, the first misfit in a text, then the merge, with trimming
 * and the blank test last. Positions count from 1, which leaves 0 free to mean that nothing
 * misfits. Currency, decimal and comma characters and the user sets are module-wide state: tests
 * that change them use PictureSettingsTest, and the others count on the starting values.
 */
#include "form/picture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "form/options.h"

namespace {

// Lets a table join codes from 128 up to plain text with +. The cast keeps the bit pattern where
// char is signed.
std::string Byte(std::uint8_t c) { return std::string(1, static_cast<char>(c)); }

// Restores the module-wide picture settings a test changes.
class PictureSettingsTest : public ::testing::Test {
 protected:
  // Runs after a failed test too, so a changed currency or user set cannot alter the results of
  // tests that run later in the same process.
  void TearDown() override { PictureSettingsReset(); }
};

TEST(PictureMap, MarksTemplatePositionsOnly) {
  // The map is indexed by position in the text, from 1. Here '(' is 1, the first digits are 2 to
  // 4, ')' and the blank are 5 and 6, and '-' is 10.
  const EditableMap map = PictureMap("(999) 999-9999");
  for (int i = 0; i < 256; ++i) {
    bool editable = (i >= 2 && i <= 4) || (i >= 7 && i <= 9) || (i >= 11 && i <= 14);
    EXPECT_EQ(map[i], editable ? 1 : 0) << "position " << i;
  }
  // A picture of 255 characters fills the map to its last entry, while entry 0 still stays clear
  // because no position has that number.
  const EditableMap full = PictureMap(std::string(255, 'X'));
  EXPECT_EQ(full[0], 0);
  EXPECT_EQ(full[1], 1);
  EXPECT_EQ(full[255], 1);
}

TEST(PictureMap, KnowsExactlyTheTwentyNineTemplateCharacters) {
  const std::string templates = "X!LaAl9DdHhMmSsy#BYte12345678";
  ASSERT_EQ(templates.size(), 29u);
  // Codes from 128 up become negative where char is signed, so this also covers such arguments.
  // Code 0 must be refused: find does not see the string's terminator.
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(IsTemplateChar(static_cast<char>(c)),
              templates.find(static_cast<char>(c)) != std::string::npos)
        << "code " << c;
  }
}

TEST(CaseConversion, FollowsTheCodePageTablesAndLeavesEveryOtherCode) {
  // The two tables are not mirror images. Nineteen codes lose their accent in upper case, so 0x83
  // becomes 0x41 ('A') and lowering that gives 'a', not 0x83. The eight pairs in the lower table
  // do return: 0x87 to 0x80 and back.
  const std::map<int, int> upper = {
      // clang-format off
      {0x81, 0x9A},
      {0x82, 0x90},
      {0x83, 0x41},
      {0x84, 0x8E},
      {0x85, 0x41},
      {0x86, 0x8F},
      {0x87, 0x80},
      {0x88, 0x45},
      {0x89, 0x45},
      {0x8A, 0x45},
      {0x8B, 0x49},
      {0x8C, 0x49},
      {0x8D, 0x49},
      {0x91, 0x92},
      {0x93, 0x4F},
      {0x94, 0x99},
      {0x95, 0x4F},
      {0x96, 0x55},
      {0x97, 0x55},
      {0x98, 0x59},
      {0xA0, 0x41},
      {0xA1, 0x49},
      {0xA2, 0x4F},
      {0xA3, 0x55},
      {0xA4, 0xA5},
      {0xA6, 0x41},
      {0xA7, 0x4F},
  };
  // clang-format on
  const std::map<int, int> lower = {
      // clang-format off
      {0x80, 0x87},
      {0x8E, 0x84},
      {0x8F, 0x86},
      {0x90, 0x82},
      {0x92, 0x91},
      {0x99, 0x94},
      {0x9A, 0x81},
      {0xA5, 0xA4},
  };
  // clang-format on
  for (int c = 0; c < 256; ++c) {
    // Plain letters move by 32, listed codes follow the table, and anything else must come back
    // unchanged.
    int up = c >= 'a' && c <= 'z' ? c - 32 : upper.count(c) ? upper.at(c) : c;
    int low = c >= 'A' && c <= 'Z' ? c + 32 : lower.count(c) ? lower.at(c) : c;
    EXPECT_EQ(CharUpper(static_cast<std::uint8_t>(c)), up) << "code " << c;
    EXPECT_EQ(CharLower(static_cast<std::uint8_t>(c)), low) << "code " << c;
  }
}

TEST_F(PictureSettingsTest, CharFitsAndConverts) {
  struct Case {
    char picture;
    std::uint8_t ch;
    // With true the character is converted first and then tested, so 't' fits 'B' only because it
    // has become 'T'.
    bool convert;
    bool fits;
    // The code left in the caller's variable. Without conversion it must equal ch, whether the
    // character fits or not.
    std::uint8_t after;
  };
  const Case cases[] = {
      // clang-format off
      {'X', 0x00, true, true, 0x00},
      {'!', 'q', true, true, 'Q'},
      {'!', 0x87, true, true, 0x80},
      {'L', 'Q', true, true, 'q'},
      {'L', 'Q', false, true, 'Q'},
      {'a', 'q', true, true, 'q'},
      {'A', 0x82, true, true, 0x90},
      {'l', 0x8E, true, true, 0x84},
      {'a', ' ', false, true, ' '},
      {'a', ',', false, true, ','},
      {'a', '1', false, false, '1'},
      {'a', '\'', false, false, '\''},
      {'a', 154, false, true, 154},
      {'a', 155, false, false, 155},
      {'a', 159, false, false, 159},
      {'a', 160, false, true, 160},
      {'a', 167, false, true, 167},
      {'a', 168, false, false, 168},
      {'9', ' ', false, true, ' '},
      {'9', '0', false, true, '0'},
      {'y', '9', false, true, '9'},
      {'h', 'a', false, false, 'a'},
      {'9', '-', false, false, '-'},
      {'#', '-', false, true, '-'},
      {'#', '.', false, true, '.'},
      {'#', '+', false, false, '+'},
      {'B', 't', true, true, 'T'},
      {'B', 't', false, false, 't'},
      {'B', 'Y', true, false, 'Y'},
      {'Y', 'n', true, true, 'N'},
      {'Y', ' ', true, false, ' '},
      {'t', 'a', true, true, 'a'},
      {'t', 'p', false, true, 'p'},
      {'t', 'm', false, false, 'm'},
      {'e', 'm', true, true, 'm'},
      {'e', 'M', false, true, 'M'},
      {'e', 'n', false, false, 'n'},
      {'1', 0xFE, true, true, 0xFE},
  };
  // clang-format on
  for (const Case& c : cases) {
    // PictureCharFits takes the character by reference and may rewrite it, so each case works on
    // its own copy.
    char ch = static_cast<char>(c.ch);
    EXPECT_EQ(PictureCharFits(c.picture, ch, c.convert), c.fits)
        << "'" << c.picture << "' with code " << int(c.ch) << (c.convert ? " converted" : "");
    EXPECT_EQ(static_cast<std::uint8_t>(ch), c.after) << "'" << c.picture << "' " << int(c.ch);
  }
}

// Every template character against every code, unconverted and converted,
// by the table of what each accepts and how it converts.
TEST(PictureCharFits, EveryTemplateCharacterAcceptsItsClassAndConvertsByItsRule) {
  // Blank, comma, hyphen and period count as letters here. The accented codes form two ranges,
  // leaving out 155 to 159 and everything from 168 up.
  auto letter = [](int c) {
    return c == ' ' || c == ',' || c == '-' || c == '.' || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) || (c >= 160 && c <= 167);
  };
  auto digit = [](int c) { return c >= '0' && c <= '9'; };
  // States the rule for the code as given, without conversion. 'B' and 'Y' take capitals only,
  // whereas 't' and 'e' take either case, since they are never converted.
  auto accepts = [&](char t, int c) {
    switch (t) {
      case 'a':
      case 'A':
      case 'l':
        return letter(c);
      case '#':
        return c == ' ' || c == '-' || c == '.' || digit(c);
      case 'B':
        return c == 'F' || c == 'T';
      case 'Y':
        return c == 'N' || c == 'Y';
      case 't':
        return CharUpper(static_cast<std::uint8_t>(c)) == 'A' ||
               CharUpper(static_cast<std::uint8_t>(c)) == 'P';
      case 'e':
        return CharUpper(static_cast<std::uint8_t>(c)) == 'M';
      default:
        // All the digit characters also take a blank, so a partly filled number still fits its
        // picture.
        if (std::string_view("9DdHhMmSsy").find(t) != std::string_view::npos) {
          return c == ' ' || digit(c);
        }
        return true;  // 'X', '!', 'L' and the user sets, which hold every code at start
    }
  };
  // The case rule of each template, kept apart from acceptance. 'a', 't' and 'e' leave the case
  // alone, and so do the user sets until a case rule is set for them.
  auto converted = [](char t, int c) -> int {
    if (std::string_view("!ABY").find(t) != std::string_view::npos) {
      return CharUpper(static_cast<std::uint8_t>(c));
    }
    if (t == 'L' || t == 'l') return CharLower(static_cast<std::uint8_t>(c));
    return c;
  };
  for (char t : std::string_view("X!LaAl9DdHhMmSsy#BYte12345678")) {
    for (int c = 0; c < 256; ++c) {
      char plain = static_cast<char>(c);
      EXPECT_EQ(PictureCharFits(t, plain, false), accepts(t, c)) << "'" << t << "' code " << c;
      EXPECT_EQ(static_cast<std::uint8_t>(plain), c);
      char conv = static_cast<char>(c);
      // Acceptance is judged on the converted code, and the conversion stays even when the
      // character is refused: 'a' against 'B' fails but leaves 'A' behind.
      const int after = converted(t, c);
      EXPECT_EQ(PictureCharFits(t, conv, true), accepts(t, after)) << "'" << t << "' code " << c;
      EXPECT_EQ(static_cast<std::uint8_t>(conv), after) << "'" << t << "' code " << c;
    }
  }
}

TEST_F(PictureSettingsTest, UserSetsAndTheirCaseRules) {
  // Set n belongs to template character n + 1, so index 2 is '3'. It has to be emptied first
  // because it starts out holding every code.
  PictureUserSets[2].reset();
  for (char c = 'a'; c <= 'f'; ++c) PictureUserSets[2].set(static_cast<std::uint8_t>(c));
  PictureUserCase[2] = 2;  // '3': lower case
  PictureUserCase[0] = 1;  // '1': upper case
  PictureUserCase[7] = 9;  // '8': no rule
  char ch = 'C';
  EXPECT_TRUE(PictureCharFits('3', ch, true));
  EXPECT_EQ(ch, 'c');
  ch = 'C';
  // The set holds only 'a' to 'f', so a capital gets in only by being converted first.
  EXPECT_FALSE(PictureCharFits('3', ch, false));
  ch = 'g';
  EXPECT_FALSE(PictureCharFits('3', ch, true));
  ch = 'q';
  EXPECT_EQ(PictureConvertChar('1', ch), 'Q');
  ch = 'q';
  EXPECT_EQ(PictureConvertChar('8', ch), 'q');
  ch = 'q';
  EXPECT_EQ(PictureConvertChar('t', ch), 'q');
  EXPECT_EQ(PictureFirstMisfit("X3X", "zaz"), 0);
  // The search never converts: 'A' misfits at position 2 although the case rule of '3' would have
  // turned it into an accepted 'a'.
  EXPECT_EQ(PictureFirstMisfit("X3X", "zAz"), 2);
}

TEST(PictureFirstMisfit, FindsTheFirstUnacceptedEditablePosition) {
  struct Case {
    const char* picture;
    std::string text;
    // The position of the first misfit, counted in the whole picture with its literals: the 'x' in
    // "(12x)" is at 4, though it is the third editable one. 0 means none.
    int expected;
  };
  const Case cases[] = {
      // clang-format off
      {"BBB", "TF ", 3},
      {"999", "1a2", 2},
      {"XXX", "   ", 0},
      {"AAA", "abc", 0},  // tested without conversion
      {"(999)", "(12x)", 4},
      {"(999)", "x123y", 0},  // literal positions are not tested
      {"!Y", "qy", 2},
      {"", "", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(PictureFirstMisfit(c.picture, c.text), c.expected)
        << "'" << c.text << "' against '" << c.picture << "'";
  }
}

// One merge: value laid into picture under options must give expected, which is as long as the
// picture, blanks included.
struct MergeCase {
  const char* picture;
  std::string value;
  std::uint16_t options;
  std::string expected;
};

// Takes a pointer range so that tables of different lengths can share it. The result starts
// filled, which shows that a merge replaces old text even when the picture is empty.
void ExpectMerges(const MergeCase* begin, const MergeCase* end) {
  for (const MergeCase* c = begin; c != end; ++c) {
    ShortString<255> result = "garbage that must go";
    PictureMerge(c->picture, c->value, result.Ref(), c->options);
    EXPECT_EQ(result.Str(), c->expected) << "'" << c->value << "' into '" << c->picture << "'";
  }
}

TEST(PictureMerge, PlainFormConvertsAndAligns) {
  // Without OptNumeric the value fills editable positions from the left and its surplus end is
  // dropped. With it, filling runs from the right and the front is dropped: "abc" into "XX" gives
  // "ab" or "bc". Literals stay in both cases, even between blank positions.
  const MergeCase cases[] = {
      {"XXXXXXXX", "abc", 0, "abc     "},
      {"XXXXXXXX", "abc", OptNumeric, "     abc"},
      {"(999) 999-9999", "5551234567", 0, "(555) 123-4567"},
      {"(999) 999-9999", "1234", OptNumeric, "(   )    -1234"},
      {"!!!!", "ab" + Byte(0x84) + "z", 0, "AB" + Byte(0x8E) + "Z"},
      {"LLLL", "ABC" + Byte(0x8E), 0, "abc" + Byte(0x84)},
      {"!X!X", "abcd", 0, "AbCd"},
      {"999", "-5", 0, "-5 "},  // digit positions alone do not select the numeric form
      {"XX", "abc", 0, "ab"},
      {"XX", "abc", OptNumeric, "bc"},
      {"--/--", "abc", 0, "--/--"},
      {"XXX", "", OptNumeric, "   "},
      {"", "abc", 0, ""},
  };
  ExpectMerges(std::begin(cases), std::end(cases));
}

TEST(PictureMerge, NumericFormPlacesDigitsAroundThePoint) {
  // Whole digits are placed leftwards from the point and fraction digits rightwards, with zeros
  // filling the rest of the fraction. For 1234567.891 in "#,###.##" four places stand before the
  // point, so 4567 remains, and two after it, so 89 remains. A sign goes just left of the leading
  // digit if a place is free.
  const MergeCase cases[] = {
      {"#,###.##", "1234.5", 0, "1,234.50"},
      {"#,###.##", "1234567.891", 0, "4,567.89"},  // surplus dropped, no rounding
      {"#,###.##", "12.5", 0, "   12.50"},         // a comma without digits left is blank
      {"#,##9.99", "-5", 0, "   -5.00"},
      {"9,999", "12345", 0, "2,345"},  // no point: digits from the last position
      {"99.99", "", 0, " 0.00"},
      {"###.##", "-.5", 0, "  -.50"},
      {"99.9", "  -7  ", 0, "-7.0"},
      {"99.9-9", "1.23", 0, " 1.2-9"},  // the fraction stops at the first literal
      {"999.99", "12.5", OptNumeric, " 12.50"},
      {"99.", "5.77", 0, " 5."},
  };
  ExpectMerges(std::begin(cases), std::end(cases));
}

TEST(PictureMerge, NumericFormPlacesCurrency) {
  // A run of '$' also takes digits, and the currency follows them: in "$$$$9.99" the 12 of -12.5
  // uses the '9' and the last '$', then come '$' and '-', leaving one blank. A run of 'c' takes no
  // digits, so "cc99" with 7 keeps a blank between '$' and 7.
  const MergeCase cases[] = {
      {"$$$$9.99", "-12.5", 0, " -$12.50"},
      {"$$$$$$9.99", "-1234.5", 0, " -$1234.50"},
      {"$$9.99", "-1234", 0, "234.00"},  // digits first; currency and sign dropped
      {"$$$9.99", "", 0, "   0.00"},     // no currency for an empty value
      {"$$,$$9.99", "5", 0, "  $$$5.00"},
      {"ccc9,999.99", "1234.5", 0, "  $1,234.50"},
      {"9,999.99CC", "12", 0, "   12.00  "},
      {"cc99", "7", 0, " $ 7"},  // 'c' alone selects the numeric form
  };
  ExpectMerges(std::begin(cases), std::end(cases));
}

TEST_F(PictureSettingsTest, NumericFormUsesTheModuleSettings) {
  PictureCurrency = "EUR";
  PictureCurrencyAfter = "DM";
  // A leading currency is set against the right of its run, so two places keep "UR" of "EUR". A
  // trailing one starts at the left, so "DM" in three places leaves a blank behind it. In "$$$9"
  // the digits 12 leave two places, which the currency uses up before the sign gets a turn.
  const MergeCase cases[] = {
      {"cc9", "5", 0, "UR5"},  // the currency is cut at the left of its run
      {"99.9CCC", "3.14", 0, " 3.1DM "},
      {"$$$$$9", "12", 0, " EUR12"},
      {"$$$9", "-12", 0, "UR12"},  // currency cut, sign dropped
  };
  ExpectMerges(std::begin(cases), std::end(cases));

  PictureCurrency = "$";
  // These settings change only the output. Picture and value are still written with '.' as the
  // point and ',' as the comma, as the case below shows.
  PictureDecimalChar = ',';
  PictureCommaChar = '.';
  const MergeCase european[] = {{"9,999.99", "1234.5", 0, "1.234,50"}};
  ExpectMerges(std::begin(european), std::end(european));
}

TEST(PictureMerge, ValueMayBeTheResultItself) {
  // Right alignment moves "abc" to the end of six positions, so blanks are written where the value
  // itself was stored.
  const std::pair<const char*, const char*> cases[] = {
      {"!!!!!!", "abc"},
      {"XXXXXX", "abc"},
      {"$$$9.99", "-1.5"},
  };
  for (auto [picture, value] : cases) {
    ShortString<255> separate;
    PictureMerge(picture, value, separate.Ref(), OptNumeric);
    ShortString<255> same = value;
    // The view looks into the very buffer being written. The merge must not lose value characters
    // it still needs, or this result would differ from the one built in a separate buffer.
    PictureMerge(picture, same.View(), same.Ref(), OptNumeric);
    EXPECT_EQ(same.Str(), separate.Str()) << picture;
  }
}

TEST(PictureMerge, ResultIsCutToItsCapacity) {
  struct {
    ShortString<4> result;
    // Stands behind the result, so a write past its four characters would show up as a changed
    // '#'.
    char guard[8];
  } s;
  std::fill(std::begin(s.guard), std::end(s.guard), '#');
  PictureMerge("XXXXXXXXXX", "abcdefghij", s.result.Ref(), 0);
  EXPECT_EQ(s.result.Str(), "abcd");
  EXPECT_EQ(std::string(s.guard, 8), "########");
}

TEST(TrimBlanks, RemovesBlanksAtBothEnds) {
  // Only the blank is trimmed: a leading tab stays, and blanks inside the text are kept. Text of
  // nothing but blanks becomes empty.
  const std::pair<std::string, std::string> cases[] = {
      // clang-format off
      {"  a b ", "a b"},
      {"   ", ""},
      {"", ""},
      {"x", "x"},
      {"\tx ", "\tx"},
  };
  // clang-format on
  for (const auto& [in, out] : cases) {
    ShortString<20> s(in);
    TrimBlanks(s.Ref());
    EXPECT_EQ(s.Str(), out) << "'" << in << "'";
  }
}

TEST(PictureFieldText, BlankAndTrimLookOnlyAtEditablePositions) {
  EXPECT_TRUE(FieldBlank("XX-XX", "  -  "));
  EXPECT_TRUE(FieldBlank("XX-XX", "  x  "));  // a literal position is not looked at
  EXPECT_FALSE(FieldBlank("XX-XX", "   x "));
  EXPECT_TRUE(FieldBlank("XXXX", "  "));  // past the text counts as blank
  // With no editable position there is nothing that could hold text, so the field is blank
  // whatever the text says.
  EXPECT_TRUE(FieldBlank("", "abc"));
  EXPECT_FALSE(FieldBlank("X", "a"));

  ShortString<20> s(" abc  ");
  TrimFieldText("XXXXXXXX", s.Ref());
  EXPECT_EQ(s.Str(), "abc");
  ShortString<20> t(" abc  ");
  // An empty picture has no literals, so the text is trimmed as with a picture of editable
  // positions only.
  TrimFieldText("", t.Ref());
  EXPECT_EQ(t.Str(), "abc");
  // One literal is enough to prevent trimming. Removing the leading blank would move '-' from
  // position 3 to 2, and the text would no longer line up with its picture.
  ShortString<20> u(" a-c  ");
  TrimFieldText("XX-XXX", u.Ref());
  EXPECT_EQ(u.Str(), " a-c  ");
}

}  // namespace
