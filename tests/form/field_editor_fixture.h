// A field edited on the headless screen: keys in as key words, and what the
// editor left behind read back (returned command, Buffer, the hardware
// cursor, the field's drawn columns).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "form/command_keys.h"
#include "form/field_editor.h"
#include "form/form.h"
#include "screen/headless.h"
#include "screen/screen.h"

namespace editor_test {

// Key words as the keyboard delivers them.
constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::uint16_t kCtrlEnter = 0x1C0A;
constexpr std::uint16_t kEsc = 0x011B;
constexpr std::uint16_t kTab = 0x0F09;
constexpr std::uint16_t kShiftTab = 0x0F00;
constexpr std::uint16_t kBackspace = 0x0E08;
constexpr std::uint16_t kHome = 0x4700;
constexpr std::uint16_t kEnd = 0x4F00;
constexpr std::uint16_t kLeft = 0x4B00;
constexpr std::uint16_t kRight = 0x4D00;
constexpr std::uint16_t kUp = 0x4800;
constexpr std::uint16_t kDown = 0x5000;
constexpr std::uint16_t kIns = 0x5200;
constexpr std::uint16_t kDel = 0x5300;
constexpr std::uint16_t kCtrlLeft = 0x7300;
constexpr std::uint16_t kCtrlRight = 0x7400;
constexpr std::uint16_t kCtrlEnd = 0x7500;
constexpr std::uint16_t kCtrlHome = 0x7700;
constexpr std::uint16_t kCtrlPgUp = 0x8400;
constexpr std::uint16_t kCtrlA = 0x1E01;
constexpr std::uint16_t kCtrlP = 0x1910;
constexpr std::uint16_t kCtrlR = 0x1312;
constexpr std::uint16_t kCtrlT = 0x1414;
constexpr std::uint16_t kCtrlY = 0x1519;
constexpr std::uint16_t kF1 = 0x3B00;
constexpr std::uint16_t kF9 = 0x4300;  // bound to nothing
constexpr std::uint16_t kMouseSelect = 0xEF00;

// Returned in place of a command when the keys ran out while the field was
// still being edited.
constexpr int kEditing = -1;

using Keys = std::vector<std::uint16_t>;

inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Keys Repeat(std::uint16_t key, int n) { return Keys(static_cast<std::size_t>(n), key); }
inline Keys Text(std::string_view s) {
  Keys keys;
  for (char c : s) keys.push_back(CharKeyWord(static_cast<std::uint8_t>(c)));
  return keys;
}
// Home, then right to position p (in a field without literals).
inline Keys At(int p) { return Keys{kHome} + Repeat(kRight, p - 1); }

inline std::string TrimRight(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return std::string(s.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

struct Outcome {
  int command = kEditing;
  std::string buffer;  // trailing blanks cut
  int cursor = 0;      // field column under the hardware cursor, 1-based
  std::string shown;   // the field's drawn columns, trailing blanks cut
  std::size_t keysLeft = 0;
};

class EditorTest : public ::testing::Test {
 protected:
  static constexpr int kRow = 3;
  static constexpr int kColumn = 6;

  void SetUp() override {
    ResetModule();
    FormInit(form);
  }
  void TearDown() override { ResetModule(); }

  static void ResetModule() {
    FormUnitInit();
    FormDefaultOptions = 0x0268;
    FormDefaultOptions2 = 0;
    FormDefaultEditAttr = 0x07;
    FormDefaultCtrlAttr = 0x07;
    FormDefaultPadChar = ' ';
    FormInsertMode = 1;
    FormModeCursor = true;
    FormMouseEnabled = false;
    FormHelpHook = nullptr;
    FormShowCtrlChars = true;
    MouseEventColumn = MouseEventRow = 0;
    BreakCheck = true;
    KeyboardStatus = 0;
  }

  // Adds a field at (kRow, kColumn) with the given options over variable and
  // loads its Buffer from value as the run loop does.
  FormField& Add(std::string_view picture, std::uint8_t width, std::string_view value,
                 std::uint16_t options = 0x0268, std::uint16_t options2 = 0) {
    FormDefaultOptions = options;
    FormDefaultOptions2 = options2;
    variable.Assign(value);
    FormAddTextField(form, "Name:", kRow, 1, picture, kRow, kColumn, width, 0, nullptr, variable);
    field = form.LastField;
    field->Convert(*field, false);
    return *field;
  }

  // The installer's field: 70 'X', Width 70.
  FormField& AddWide(std::string_view value, std::uint16_t options = 0x0268,
                     std::uint16_t options2 = 0) {
    return Add("", 70, value, options, options2);
  }

  Outcome Edit(const Keys& keys, std::uint8_t start = EditStartHome) {
    for (std::uint16_t key : keys) screen->PushKey(key);
    Outcome o;
    try {
      o.command = FormEditString(start, form, *field);
    } catch (const HeadlessKeysExhausted&) {
      o.command = kEditing;
    }
    o.buffer = TrimRight(field->BufferRef().View());
    o.cursor = CursorColumn() - kColumn + 1;
    o.shown = TrimRight(ScreenRowText(kRow).substr(kColumn - 1, field->Width));
    o.keysLeft = screen->KeysLeft();
    screen->FlushKeys();
    return o;
  }

  HeadlessScreen screen;
  EntryForm form;
  ShortString<255> variable;
  FormField* field = nullptr;
};

}  // namespace editor_test
