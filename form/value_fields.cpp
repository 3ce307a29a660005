// Check and choice fields: adding them to a form and converting between
// their one-byte variables and the text the form shows.
#include "form/value_fields.h"

#include <algorithm>
#include <cstring>

#include "form/picture.h"
#include "screen/screen.h"

namespace {

// Every fault of FormCheckChoices carries this code; a failed allocation is reported as 3, so a
// caller can tell a bad list from a lack of memory.
constexpr std::uint8_t kChoiceFault = 4;

// The choices as one owned block: a count byte, then each choice as a
// length-prefixed text. Pre: FormCheckChoices accepted them.
const std::uint8_t* CopyChoices(std::span<const std::string_view> choices) {
  // One byte for the count, then one length byte per text: "No" and "Maybe" need 1 + 3 + 6 = 10
  // bytes.
  std::size_t size = 1;
  for (std::string_view c : choices) size += 1 + c.size();
  auto* block = static_cast<std::uint8_t*>(FormAllocate(size));
  if (block == nullptr) return nullptr;
  // Count and lengths each fit a byte because FormCheckChoices allows at most 255 choices, none
  // longer than the byte-sized width.
  block[0] = static_cast<std::uint8_t>(choices.size());
  std::uint8_t* at = block + 1;
  for (std::string_view c : choices) {
    *at++ = static_cast<std::uint8_t>(c.size());
    std::memcpy(at, c.data(), c.size());
    at += c.size();
  }
  return block;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  // Empty and all-blank texts both give an empty view, so they compare as equal.
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A value field edits one byte of the caller's with FormEditValue.
void SetValueVariable(FormField& t, std::uint8_t& variable) {
  // The field keeps the address and its Convert routine reads and writes through it later, so the
  // variable must outlive the field.
  t.Variable = &variable;
  t.VariableCapacity = 1;
  t.Edit = FormEditValue;
}

}  // namespace

int FormMarkPosition(const FormField& field) {
  const EditableMap map = PictureMap(field.PictureText());
  // Map positions count from 1. For "[X]" the brackets are literals, so the result is 2.
  for (int p = 1; p <= field.PictureLength(); ++p)
    if (map[static_cast<std::size_t>(p)] != 0) return p;
  return 0;
}

std::size_t FormChoiceCount(const FormField& field) {
  return field.Choices == nullptr ? 0 : field.Choices[0];
}

std::string_view FormChoiceAt(const FormField& field, std::size_t i) {
  const std::uint8_t* at = field.Choices + 1;
  // Each step skips a length byte and its text. With "No" and "Maybe", i = 1 moves from offset 1
  // to offset 4, where the 5 of "Maybe" stands. The returned view points into the field's block,
  // and i is not checked here.
  for (; i > 0; --i) at += 1 + at[0];
  return {reinterpret_cast<const char*>(at + 1), at[0]};
}

int FormChoiceShown(const FormField& field, std::string_view text) {
  const ShortString<255> shown = PadRight(text, field.PictureLength());
  for (std::size_t i = 0; i < FormChoiceCount(field); ++i)
    if (PadRight(FormChoiceAt(field, i), field.PictureLength()).View() == shown.View())
      return static_cast<int>(i);
  return -1;
}

std::optional<FormFault> FormCheckChoices(std::span<const std::string_view> choices,
                                          std::uint8_t& width) {
  if (choices.empty()) return FormFault{kChoiceFault, "No choices."};
  if (choices.size() > FormMaxChoices) return FormFault{kChoiceFault, "Too many choices."};
  std::size_t longest = 0;
  for (std::string_view c : choices) longest = std::max(longest, c.size());
  // Without a given width the longest choice sets it, so a list of only empty texts has none to
  // offer. width is written before the duplicate test and may have changed even when a fault is
  // returned.
  if (width == 0) {
    if (longest == 0 || longest > 254) return FormFault{kChoiceFault, "Choice does not fit."};
    width = static_cast<std::uint8_t>(longest);
  }
  if (longest > width) return FormFault{kChoiceFault, "Choice does not fit."};
  // The field tells its choice by the text it shows, padded to the width.
  for (std::size_t i = 0; i < choices.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (WithoutTrailingBlanks(choices[i]) == WithoutTrailingBlanks(choices[j]))
        return FormFault{kChoiceFault, "Choice is given twice."};
  return std::nullopt;
}

void FormAddCheckField(EntryForm& form, std::string_view prompt, std::uint16_t promptRow,
                       std::uint16_t promptColumn, std::uint16_t row, std::uint16_t column,
                       std::uint16_t helpIndex, FormValidateFn validate, std::uint8_t& variable) {
  FormField t = FormFieldTemplate(promptRow, promptColumn, row, column, 0, helpIndex, validate);
  SetValueVariable(t, variable);
  t.Convert = CheckFieldConvert;
  ShortString<255> picture(kCheckFieldPicture);
  ShortString<255> localPrompt(prompt);
  FormAddField(form, t, picture, localPrompt);
  // t is a local, so the flags go to the field just appended to the form.
  form.LastField->Options2 |= Opt2ClickToggles | Opt2Toggle;
}

void FormAddChoiceField(EntryForm& form, std::string_view prompt, std::uint16_t promptRow,
                        std::uint16_t promptColumn, std::uint16_t row, std::uint16_t column,
                        std::uint8_t width, std::uint16_t helpIndex, FormValidateFn validate,
                        std::span<const std::string_view> choices, std::uint8_t& variable) {
  // This must run before width is used below: given 0, it becomes the measured width, so "No" and
  // "Maybe" give the picture "XXXXX".
  if (const std::optional<FormFault> fault = FormCheckChoices(choices, width))
    FormFatalError(fault->Message, fault->Code, form);
  FormField t = FormFieldTemplate(promptRow, promptColumn, row, column, width, helpIndex, validate);
  SetValueVariable(t, variable);
  t.Convert = ChoiceFieldConvert;
  ShortString<255> picture = RepeatChar('X', width);
  ShortString<255> localPrompt(prompt);
  FormAddField(form, t, picture, localPrompt);
  // The field owns a copy, so the caller's list may go once this returns. Until Choices is set the
  // count is 0, and ChoiceFieldConvert loads blanks.
  const std::uint8_t* block = CopyChoices(choices);
  if (block == nullptr) FormFatalError("Insufficient memory", 3, form);
  form.LastField->Choices = block;
  // The text is a choice whole, blanks and all: trimmed, it could name another.
  form.LastField->Options &= static_cast<std::uint16_t>(~OptTrimBlanks);
}

void CheckFieldConvert(FormField& field, bool store) {
  const StrRef buffer = field.BufferRef();
  const int mark = FormMarkPosition(field);
  if (store) {
    // Whatever is not a blank at the mark counts as on, so a variable of 7 loads as on and is
    // stored back as 1.
    if (field.Variable != nullptr)
      field.Variable[0] = mark != 0 && mark <= buffer.Length() && buffer.At(mark) != ' ' ? 1 : 0;
    return;
  }
  // The picture supplies the brackets, but its own X would read as a mark, so the mark's position
  // is overwritten even when the field is off.
  buffer.Assign(field.PictureText());
  const bool on = field.Variable != nullptr && field.Variable[0] != 0;
  if (mark != 0) buffer.At(mark) = on ? kCheckMark : ' ';
}

void ChoiceFieldConvert(FormField& field, bool store) {
  const StrRef buffer = field.BufferRef();
  const std::size_t count = FormChoiceCount(field);
  if (store) {
    const int shown = FormChoiceShown(field, buffer.View());
    if (shown >= 0 && field.Variable != nullptr)
      field.Variable[0] = static_cast<std::uint8_t>(shown);
    return;
  }
  // An index past the list shows the first choice but leaves the variable alone until a store:
  // with three choices, 9 shows choice 0, and storing that text writes 0.
  std::size_t index = field.Variable != nullptr ? field.Variable[0] : 0;
  if (index >= count) index = 0;
  buffer.Assign(
      PadRight(count == 0 ? "" : FormChoiceAt(field, index), field.PictureLength()).View());
}
