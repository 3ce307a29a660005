// Drawing forms and fields on the headless screen, read back as characters
// and attributes.
#include "form/form_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/picture.h"
#include "screen/headless.h"
#include "screen/screen.h"
#include "tests/support/form_fixture.h"

namespace {

// Row and column are 1-based as on the screen, so column 5 becomes string offset 4. A count that
// runs past the end of the row gives a shorter string, because substr clips it.
std::string Chars(int row, int column, int count) {
  return std::string(ScreenRowText(row).substr(static_cast<std::size_t>(column - 1),
                                               static_cast<std::size_t>(count)));
}

std::vector<int> Attrs(int row, int column, int count) {
  std::vector<int> attrs;
  for (int c = column; c < column + count; ++c) attrs.push_back(ScreenCellAt(row, c).Attr);
  return attrs;
}

class DisplayTest : public FormModuleTest {
 protected:
  // Draws text as the field editor does: from offset 0, Width = its length.
  static void Draw(std::string_view text, std::string_view picture, char pad, std::uint16_t options,
                   std::uint8_t attr = 0x70, std::uint8_t ctrlAttr = 0x07) {
    // The arguments after the text are row 2, column 5, the width and offset 0. The width goes
    // through a uint8_t, so text must stay within 255 characters.
    DrawFieldText(text, 2, 5, static_cast<std::uint8_t>(text.size()), 0, attr, ctrlAttr, pad,
                  options, picture, PictureMap(picture));
  }
  HeadlessScreen screen;
};

TEST_F(DisplayTest, PadAndHiddenCharacters) {
  // A std::string rather than a char, so that h + h joins characters instead of adding their
  // codes.
  const std::string h(1, '\x07');
  struct Case {
    const char* name;
    const char* text;
    const char* picture;
    char pad;
    std::uint16_t options;
    std::string shown;
  };
  // Padding works on each run of editable positions separately. In "a -b " under "XX-XX" the runs
  // are positions 1-2 and 4-5, and the trailing blank of each becomes '*', giving "a*-b*". Numeric
  // fields pad the leading blanks instead.
  const Case cases[] = {
      // clang-format off
      {"pad after the text", "ab   ", "XXXXX", '.', 0, "ab..."},
      {"hidden and pad", "ab   ", "XXXXX", '.', OptHidden, h + h + "..."},
      {"hidden, blank pad: inner blanks hidden, trailing kept", "a b  ", "XXXXX", ' ', OptHidden, h + h + h + "  "},
      {"blank pad leaves the text alone", "a b  ", "XXXXX", ' ', 0, "a b  "},
      {"numeric: leading blanks take pad", "   12", "99999", '*', OptNumeric, "***12"},
      {"numeric and hidden", "   12", "99999", '*', OptNumeric | OptHidden, "***" + h + h},
      {"each run padded on its own", "a -b ", "XX-XX", '*', 0, "a*-b*"},
      {"inner blanks of a run stay", "a  b ", "XXXXX", '*', 0, "a  b*"},
      {"'$' and ',' positions count as editable", "  12", "$,99", '*', OptNumeric, "**12"},
      {"literals are not padded", "(   )", "(999)", '*', 0, "(***)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Every case draws over the same cells. Only as many cells as the expected text has are
    // compared, so the fifth cell left behind by a longer case does not disturb a four-character
    // one.
    Draw(c.text, c.picture, c.pad, c.options);
    EXPECT_EQ(Chars(2, 5, static_cast<int>(c.shown.size())), c.shown) << c.name;
  }
}

TEST_F(DisplayTest, ControlCharactersShowAsLetters) {
  // A control character is shown as its code plus 0x40: 0x09 becomes 0x49, 'I', and 0x1B becomes
  // 0x5B, '['. Only those cells take ctrlAttr.
  Draw("a\x09z\x1b", "XXXX", ' ', 0, 0x70, 0x07);
  EXPECT_EQ(Chars(2, 5, 4), "aIz[");
  EXPECT_EQ(Attrs(2, 5, 4), (std::vector<int>{0x70, 0x07, 0x70, 0x07}));

  struct Case {
    const char* name;
    bool show;
    std::uint8_t ctrlAttr;
    std::uint16_t options;
  };
  // Each case breaks one condition for showing letters: the switch must be on, ctrlAttr must
  // differ from the text attribute, and the field must not be hidden.
  for (const Case& c : {Case{"switched off", false, 0x07, 0}, Case{"same attribute", true, 0x70, 0},
                        Case{"hidden field", true, 0x07, OptHidden}}) {
    FormShowCtrlChars = c.show;
    Draw("a\x09", "XX", ' ', c.options, 0x70, c.ctrlAttr);
    const char expected = c.options & OptHidden ? FormHiddenChar : '\x09';
    EXPECT_EQ(ScreenCellAt(2, 6).Ch, static_cast<std::uint8_t>(expected)) << c.name;
    EXPECT_EQ(Attrs(2, 5, 2), (std::vector<int>{0x70, 0x70})) << c.name;
  }
}

TEST_F(DisplayTest, CellsPastTheRightEdgeAreDroppedNotWrapped) {
  // Drawn cell by cell or in runs, a field that reaches past column 80 shows
  // up to column 80 and nothing on the next row.
  ScreenWrite("########", 3, 1, 0x07);
  // The literal is split because c, d, e and f are hex digits and would otherwise extend the \x01
  // escape. Eight positions from column 76 would reach column 83, so only the first five fit.
  DrawFieldText(
      "ab\x01"
      "cdefg",
      2, 76, 8, 0, 0x70, 0x07, ' ', 0, "XXXXXXXX", PictureMap("XXXXXXXX"));
  EXPECT_EQ(Chars(2, 76, 5), "abAcd");
  EXPECT_EQ(Attrs(2, 76, 5), (std::vector<int>{0x70, 0x70, 0x07, 0x70, 0x70}));
  EXPECT_EQ(Chars(3, 1, 8), "########");
}

TEST_F(DisplayTest, OffsetAndWidthSelectTheVisiblePart) {
  ScreenWrite("##########", 2, 1, 0x07);
  // Offset 3 skips "abc" and width 4 takes "defg" into columns 3 to 6. The '#' cells on both sides
  // show that nothing outside the width is touched.
  DrawFieldText("abcdefghij", 2, 3, 4, 3, 0x70, 0x70, ' ', 0, "XXXXXXXXXX",
                PictureMap("XXXXXXXXXX"));
  EXPECT_EQ(Chars(2, 1, 10), "##defg####");
}

class FormDisplayTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    FormInit(form);
  }
  // The prompt always starts in column 1, but its row is separate from the field's, so a test can
  // place one inside the window and the other outside. The new field is the list's last.
  FormField& Add(std::string_view prompt, std::uint16_t promptRow, std::uint16_t row,
                 std::uint16_t column, std::string_view picture, ShortString<80>& v) {
    FormAddTextField(form, prompt, promptRow, 1, picture, row, column, 0, 0, nullptr, v);
    return *form.LastField;
  }
  EntryForm form;
  ShortString<80> a{"tar -tvf"};
  ShortString<80> b{"x\x09y"};
};

TEST_F(FormDisplayTest, TheInstallersForm) {
  FormSetTextAttr(0x70);
  FormAddTextField(form, "List:", 4, 1, "", 4, 11, 70, 0, nullptr, a);
  FormAddTextField(form, "Zip:", 5, 1, "", 5, 11, 70, 0, nullptr, b);
  FormDraw(form);
  EXPECT_EQ(Chars(4, 1, 5), "List:");
  EXPECT_EQ(Attrs(4, 1, 5), std::vector<int>(5, 0x07));
  // Seventy positions from column 11 end exactly at column 80: eight characters of text and 62
  // blanks.
  EXPECT_EQ(Chars(4, 11, 70), "tar -tvf" + std::string(62, ' '));
  EXPECT_EQ(Attrs(4, 11, 70), std::vector<int>(70, 0x70));
  EXPECT_EQ(Chars(5, 11, 3), "xIy");
  EXPECT_EQ(Attrs(5, 11, 3), (std::vector<int>{0x70, 0x07, 0x70}));
  EXPECT_EQ(form.LastField->BufferRef().Length(), 70);  // loaded from the variable
}

int gConverts = 0;
bool gPointerShownWhileDrawing = false;
// Stands in for a field's Convert to probe the middle of a draw. The pointer flag is only ever set
// here, so one visible moment is remembered; tests must reset both globals first.
void CountingConvert(FormField& field, bool store) {
  ++gConverts;
  gPointerShownWhileDrawing = gPointerShownWhileDrawing || MousePointerVisible;
  StringFieldConvert(field, store);
}

TEST_F(FormDisplayTest, RowsOutsideTheWindowAreSkipped) {
  // The prompt on form row 1 lands on screen row 5, inside the window, while the field on form row
  // 7 lands on row 11, just below it.
  FormField& outside = Add("Far:", 1, 7, 2, "XXX", a);
  outside.Convert = CountingConvert;
  Add("Off:", 7, 2, 2, "XXX", b);  // prompt outside, field inside
  // Form row r lands on screen row r + 4; the window shows screen rows 5 to 10.
  form.WindowTop = 4;
  form.WindowBottom = 9;
  gConverts = 0;
  FormDraw(form);
  EXPECT_EQ(gConverts, 0) << "a field outside is not reloaded either";
  EXPECT_EQ(Chars(11, 1, 10), std::string(10, ' '));
  EXPECT_EQ(Chars(5, 1, 4), "Far:");
  EXPECT_EQ(Chars(6, 2, 3), "x\x09y")
      << "the inside field is drawn (control shown as is: 0x07 both)";
  EXPECT_EQ(Chars(11, 1, 4), "    ") << "its prompt is not";
}

TEST_F(FormDisplayTest, Delimiters) {
  form.LeftDelimiter = '[';
  form.RightDelimiter = ']';
  form.DelimiterAttr = 0x02;
  form.CurrentDelimiterAttr = 0x4E;
  Add("", 1, 3, 5, "XXXX", a);
  Add("", 1, 4, 5, "XXXX", b);
  // Field numbers start at 0, so this makes the second field current and gives it the other
  // delimiter attribute.
  form.CurrentNumber = 1;
  FormDraw(form);
  EXPECT_EQ(Chars(3, 4, 6), "[tar ]");
  EXPECT_EQ(ScreenCellAt(3, 4).Attr, 0x02);
  EXPECT_EQ(ScreenCellAt(3, 9).Attr, 0x02);
  EXPECT_EQ(ScreenCellAt(4, 4).Attr, 0x4E);
  EXPECT_EQ(ScreenCellAt(4, 9).Attr, 0x4E);

  // Without the reset, the brackets of the first draw could still be on the screen and hide the
  // result of the second.
  ScreenReset();
  form.RightDelimiter = 0;
  FormDraw(form);
  EXPECT_EQ(Chars(3, 4, 6), " tar  ") << "only one delimiter: none drawn";
}

TEST_F(FormDisplayTest, FrameUsesTheFormsCharactersAndLeavesTheScreensSet) {
  form.WindowLeft = 2;
  form.WindowTop = 2;
  form.WindowRight = 9;
  form.WindowBottom = 5;
  form.Framed = true;
  form.FrameAttr = 0x1F;
  // The order is top left, bottom left, top right, bottom right, horizontal, vertical. With this
  // window the corners fall on columns 2 and 11 and rows 2 and 7.
  const char chars[6] = {'a', 'b', 'c', 'd', '-', '|'};
  std::copy(chars, chars + 6, form.FrameChars);
  std::uint8_t before[6];
  std::copy(FrameCharSet, FrameCharSet + 6, before);
  FormDraw(form);
  EXPECT_EQ(Chars(2, 2, 10), "a--------c");
  EXPECT_EQ(Chars(7, 2, 10), "b--------d");
  EXPECT_EQ(Chars(4, 2, 1), "|");
  EXPECT_EQ(ScreenCellAt(2, 2).Attr, 0x1F);
  EXPECT_TRUE(std::equal(before, before + 6, FrameCharSet));
  EXPECT_EQ(form.FrameChars[0], 'a');
}

TEST_F(FormDisplayTest, MousePointerHiddenWhileDrawingAndGivenBack) {
  FormField& f = Add("P", 1, 1, 3, "XXX", a);
  f.Convert = CountingConvert;
  for (bool visible : {true, false}) {
    visible ? MouseShowPointer() : MouseHidePointer();
    gPointerShownWhileDrawing = false;
    FormDraw(form);
    EXPECT_FALSE(gPointerShownWhileDrawing);
    EXPECT_EQ(MousePointerVisible, visible);
  }
}

TEST_F(FormDisplayTest, DrawFieldUsesTextAttrAndReloadsOnlyWhenAsked) {
  FormSetTextAttr(0x1E);
  FormField& f = Add("", 1, 2, 3, "XXXXX", a);
  f.EditAttr = 0x4F;
  // The buffer now differs from the variable, so the screen tells whether a reload took place:
  // "zz" without one, the first five characters of "tar -tvf" with one.
  f.BufferRef().Assign("zz");
  FormDrawField(form, f, false);
  EXPECT_EQ(Chars(2, 3, 5), "zz   ");
  EXPECT_EQ(Attrs(2, 3, 5), std::vector<int>(5, 0x1E));
  FormDrawField(form, f, true);
  EXPECT_EQ(Chars(2, 3, 5), "tar -");
  FormDrawPromptAndField(form, nullptr);  // nothing to draw, and no crash
}

}  // namespace
