// Runs forms of up to 20 random fields (pictures, positions, widths, option
// words, attributes, variables of random capacity, check and choice fields,
// window, delimiters, end mode, read-only) over a random key stream on the headless screen. A run
// ends when the form is left (then the form is run again from another start
// field while keys remain) or when the keys run out.
//
// Checked throughout: the field chain stays whole and numbered, no Buffer
// holds more than its picture, no variable holds more than its capacity or
// is written past it, the current field is an enterable field of the form,
// and every command is a known one.
//
// The field records live in reused storage, checked, completed and linked by
// the form module's own steps of FormAddField (all but the allocation),
// because the module never releases what it allocates and a fuzz run builds
// millions of forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "form/command_keys.h"
#include "form/field_editor.h"
#include "form/form.h"
#include "form/form_run.h"
#include "form/navigation.h"
#include "form/value_fields.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "screen/headless.h"
#include "screen/key_words.h"
#include "screen/screen.h"

namespace {

constexpr int kMaxFields = 20;
constexpr int kCanaryBytes = 8;
constexpr std::uint8_t kCanary = 0xA5;

using Input = FuzzInput;

struct FieldStorage {
  FormField record;
  std::uint8_t prompt[1 + 8];
  std::uint8_t picture[1 + 255];
  std::uint8_t buffer[1 + 255];
  std::uint8_t variable[1 + 255 + kCanaryBytes];
  std::uint8_t capacity;
};

FieldStorage storage[kMaxFields];
EntryForm form;

[[noreturn]] void NoFatalErrors(int) { FuzzFail(); }  // nothing here builds through the module

void IgnoreMessage(EntryForm&, std::uint8_t, std::string_view) {}

void CheckForm() {
  std::uint16_t n = 0;
  const FormField* prev = nullptr;
  bool currentFound = form.CurrentField == nullptr;
  for (const FormField* f = form.FirstField; f != nullptr; f = f->Next, ++n) {
    Check(n < form.FieldCount && f->Number == n && f->Prev == prev);
    Check(f->Width >= 1 && f->Width <= f->PictureLength());
    Check(f->Buffer[0] <= f->PictureLength());
    if (f == form.CurrentField) currentFound = true;
    prev = f;
  }
  Check(n == form.FieldCount && form.LastField == prev && currentFound);
  for (int i = 0; i < form.FieldCount; ++i) {
    const FieldStorage& s = storage[i];
    if (s.record.Convert != StringFieldConvert) continue;
    Check(s.variable[0] <= s.capacity);
    for (int k = 0; k < kCanaryBytes; ++k) Check(s.variable[1 + s.capacity + k] == kCanary);
  }
  Check(FormLastCommand <= CmdMouseSelect);
}

void CheckBeforeEdit(EntryForm& f) {
  CheckForm();
  Check(f.CurrentField != nullptr && !FieldSkipped(*f.CurrentField));
  Check(f.CurrentNumber == f.CurrentField->Number);
}

// A flag field: its variable is one byte that CmdToggle flips; the field
// shows blanks.
void FlagConvert(FormField& field, bool store) {
  if (!store) {
    const StrRef buffer = field.BufferRef();
    buffer.SetLength(field.PictureLength());
    std::fill_n(buffer.Chars(), buffer.Length(), ' ');
  }
}

// Three choices, "ZIP", "ARC" and an empty one, as a choice field owns them.
constexpr std::uint8_t kChoices[] = {3, 3, 'Z', 'I', 'P', 3, 'A', 'R', 'C', 0};

constexpr std::string_view kPictureChars = "XXXXXXXX!9#AaLlx8Y-/:.$,cC *";

constexpr std::uint16_t kKeys[] = {
    KeyEnter,     KeyCtrlEnter, KeyEsc,        KeyUp,        KeyDown,         KeyLeft,
    KeyRight,     KeyHome,      KeyEnd,        KeyTab,       KeyShiftTab,     KeyCtrlLeft,
    KeyCtrlRight, KeyCtrlEnd,   KeyCtrlHome,   KeyCtrlPgUp,  KeyCtrlPgDn,     KeyDel,
    KeyBackspace, KeyIns,       KeyF1,         KeyF2,        KeyF3,           KeyF4,
    KeyPgUp,      KeyPgDn,      KeyMouseEnter, KeyMouseHelp, KeyMouseAbandon, KeyMouseSelect,
    KeyCtrlP,     KeyCtrlR,     KeyCtrlY,      KeyCtrlT,     KeyCtrlK,        KeyCtrlQ,
    KeyCtrlD,     KeyCtrlBreak, 0x0D2B,        0x0C2D,       0x3920,          KeyCtrlA,
    KeyCtrlF,     KeyCtrlS,
};
constexpr std::size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

// Mouse event positions, one per mouse code in the key stream, in order.
std::deque<std::pair<std::uint8_t, std::uint8_t>> mouseEvents;

std::uint16_t FuzzReader() {
  const std::uint16_t key = WaitKeyWord();
  if ((key & 0xFF) == 0 && (key >> 8) >= 0xEC && (key >> 8) <= 0xEF && !mouseEvents.empty()) {
    MouseEventColumn = mouseEvents.front().first;
    MouseEventRow = mouseEvents.front().second;
    mouseEvents.pop_front();
  }
  return key;
}

void BuildForm(Input& in) {
  FormInit(form);
  if (in.Byte() & 1) {
    form.WindowLeft = in.Byte() % 20;
    form.WindowTop = in.Byte() % 10;
    form.WindowRight =
        static_cast<std::uint8_t>(form.WindowLeft + 20 + in.Byte() % (60 - form.WindowLeft));
    form.WindowBottom =
        static_cast<std::uint8_t>(form.WindowTop + 5 + in.Byte() % (20 - form.WindowTop));
    form.Framed = (in.Byte() & 1) != 0;
  }
  const std::uint8_t look = in.Byte();
  if (look & 1) {
    form.LeftDelimiter = '[';
    form.RightDelimiter = ']';
  }
  form.BeepOnBadKey = (look & 2) != 0;
  form.MessageHook = (look & 4) ? IgnoreMessage : nullptr;
  form.BeforeEditHook = CheckBeforeEdit;
  form.AfterEditHook = CheckBeforeEdit;
  form.EndMode = in.Byte() % 4;  // 3: an unknown mode, which stays like EndStay

  const int height = form.WindowBottom - form.WindowTop + 1;
  const int width = form.WindowRight - form.WindowLeft + 1;
  const int count = 1 + in.Byte() % kMaxFields;
  for (int i = 0; i < count; ++i) {
    FieldStorage& s = storage[i];
    FormField& t = s.record;
    t = FormField{};

    const int length = 1 + in.Byte() % 60;
    ShortString<255> picture;
    for (int k = 1; k <= length; ++k)
      picture.Append(std::string_view(&kPictureChars[in.Byte() % kPictureChars.size()], 1));
    int w = in.Byte() % (length + 1);
    if (w == 0 || w >= length) w = length;
    w = std::min(w, width);

    const std::string_view prompt = std::string_view("pppppppp").substr(0, in.Byte() % 9);
    t.PromptRow = in.Byte() % 30;
    t.PromptColumn = in.Byte() % 90;
    t.Row = static_cast<std::uint16_t>(in.Byte() % (height + 1));
    t.Column = static_cast<std::uint16_t>(in.Byte() % (width - w + 2));
    t.Width = static_cast<std::uint8_t>(w);
    // The defaults each field takes, drawn per field.
    FormDefaultTextAttr = in.Byte();
    FormDefaultEditAttr = in.Byte();
    FormDefaultCtrlAttr = (in.Byte() & 1) ? FormDefaultEditAttr : 0x07;
    FormDefaultPadChar = " ._*"[in.Byte() % 4];
    FormDefaultOptions = static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8);
    FormDefaultOptions2 = static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8);

    const std::uint8_t kind = in.Byte();
    if ((kind & 7) == 0) {  // an on/off field
      t.Convert = FlagConvert;
      t.Variable = s.variable;
      s.variable[0] = kind >> 7;
    } else if ((kind & 7) == 1) {  // a check or a choice field, as value_fields.h makes them
      const bool check = (kind & 8) != 0;
      picture = check ? ShortString<255>(kCheckFieldPicture) : RepeatChar('X', std::max(w, 3));
      t.Width = static_cast<std::uint8_t>(picture.Length());
      t.Column = static_cast<std::uint16_t>(std::min<int>(t.Column, width - t.Width + 1));
      t.Convert = check ? CheckFieldConvert : ChoiceFieldConvert;
      t.Edit = FormEditValue;
      t.Choices = check ? nullptr : kChoices;
      t.Variable = s.variable;
      t.VariableCapacity = 1;
      s.variable[0] = in.Byte();  // a choice past the list shows the first one
    } else {
      s.capacity = static_cast<std::uint8_t>(1 + in.Byte() % 100);
      t.Convert = StringFieldConvert;
      t.Variable = s.variable;
      t.VariableCapacity = s.capacity;
      s.variable[0] = static_cast<std::uint8_t>(in.Byte() % (s.capacity + 1));
      for (int k = 1; k <= s.capacity; ++k)
        s.variable[k] = static_cast<std::uint8_t>(' ' + in.Byte() % 96);
      std::fill_n(s.variable + 1 + s.capacity, kCanaryBytes, kCanary);
    }

    // Built inside the window and the position limits: the check accepts.
    Check(!FormCheckField(form, t, picture));
    FormCompleteField(t, picture.View(), prompt, {s.prompt, s.picture, s.buffer});
    FormLinkField(form, t);
  }
}

void PushKeys(Input& in, HeadlessDevice& device) {
  mouseEvents.clear();
  while (!in.Empty()) {
    const std::uint8_t b = in.Byte();
    std::uint16_t key;
    if (b == 0x7F) {
      key = static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8);
    } else if (b < 0x80) {
      key = kKeys[b % kKeyCount];
    } else {
      key = CharKeyWord(static_cast<std::uint8_t>(b - 0x60));
    }
    if ((key & 0xFF) == 0 && (key >> 8) >= 0xEC && (key >> 8) <= 0xEF) {
      mouseEvents.emplace_back(in.Byte() % 82, in.Byte() % 27);
    }
    device.PushKey(key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FormExitRoutine = NoFatalErrors;
  FormUnitInit();
  // Commands without a default key, so that the stream can reach them.
  FormAddCommand(CmdFormPageDown, 1, KeyF2, 0);
  FormAddCommand(CmdFormPageUp, 1, KeyF3, 0);
  FormAddCommand(CmdExit1, 1, KeyF4, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  HeadlessScreen screen;
  const std::uint8_t setup = in.Byte();
  FormInsertMode = setup & 1;
  FormMouseEnabled = (setup & 2) != 0;
  FormShowCtrlChars = (setup & 4) != 0;
  FormKeyReader = FuzzReader;
  const bool readOnly = (setup & 8) != 0;
  std::uint16_t start = in.Byte();
  BuildForm(in);
  PushKeys(in, screen.Device());
  try {
    for (int run = 0; run < 4; ++run) {
      const std::uint8_t result = FormRun(form, start, readOnly);
      CheckForm();
      Check(result <= CmdMouseSelect);
      start = static_cast<std::uint16_t>(start * 7 + 3);
    }
  } catch (const HeadlessKeysExhausted&) {
    CheckForm();
  }
  FormKeyReader = WaitKeyWord;
  MouseEventColumn = MouseEventRow = 0;
  return 0;
}
