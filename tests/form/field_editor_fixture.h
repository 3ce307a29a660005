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
#include "screen/key_words.h"
#include "screen/screen.h"
#include "tests/support/form_fixture.h"

namespace editor_test {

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
inline Keys At(int p) { return Keys{KeyHome} + Repeat(KeyRight, p - 1); }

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

class EditorTest : public FormModuleTest {
 protected:
  static constexpr int kRow = 3;
  static constexpr int kColumn = 6;

  void SetUp() override {
    ResetModule();
    FormInit(form);
  }
  void TearDown() override { ResetModule(); }

  // Also between the cases of a table: the form module, and the screen's
  // BreakCheck, keyboard status and mouse event, which the editor reads and
  // changes.
  static void ResetModule() {
    ResetFormModule();
    BreakCheck = true;
    KeyboardStatus = 0;
    MouseEventColumn = MouseEventRow = 0;
  }

  // Adds a field at (kRow, kColumn) with the given options over variable and
  // loads its Buffer from value as the run loop does.
  FormField& Add(std::string_view picture, std::uint8_t width, std::string_view value,
                 std::uint16_t options = kStartOptions, std::uint16_t options2 = 0) {
    FormDefaultOptions = options;
    FormDefaultOptions2 = options2;
    variable.Assign(value);
    FormAddTextField(form, "Name:", kRow, 1, picture, kRow, kColumn, width, 0, nullptr, variable);
    field = form.LastField;
    field->Convert(*field, false);
    return *field;
  }

  // The installer's field: 70 'X', Width 70.
  FormField& AddWide(std::string_view value, std::uint16_t options = kStartOptions,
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
