// Form and field records: the module-wide defaults and building a form.
#include "form/form.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "form/command_keys.h"
#include "form/picture.h"
#include "screen/exit_status.h"
#include "screen/screen.h"

// ---- Module-wide settings ------------------------------------------------------

namespace {

// The start values, written once: the definitions below and FormReset take
// them from here.
constexpr std::uint16_t kStartOptions =
    OptTrimBlanks | OptExitAtEnd | OptExitAtStart | OptInsertPushOut;
// The kStart constants from here on supply both the definitions below and FormReset, so a start
// value changed here stays the same in both.
constexpr std::uint8_t kStartAttr = 0x07;  // light grey on black
constexpr char kStartPadChar = ' ';
constexpr char kStartHiddenChar = 0x07;
constexpr std::uint8_t kStartInsertMode = 1;
constexpr std::uint16_t kStartBeepFrequency = 700;
constexpr std::uint16_t kStartBeepDuration = 100;
// The largest size_t, so the budget test in FormAllocate does not bite in practice. Blocks are
// still subtracted from it.
constexpr std::size_t kUnlimitedHeap = static_cast<std::size_t>(-1);
// Stops the build when the option bits no longer add up to the value form.h gives for
// FormDefaultOptions.
static_assert(kStartOptions == 0x0268);

[[noreturn]] void ExitThroughScreen(int status) { ScreenExit(status); }

}  // namespace

// FormCompleteField copies the defaults into a field as it is added. Changing one later affects
// only fields added after that, not those already in a form.
std::uint16_t FormDefaultOptions = kStartOptions;
std::uint16_t FormDefaultOptions2 = 0;
std::uint8_t FormDefaultPromptAttr = kStartAttr;
std::uint8_t FormDefaultTextAttr = kStartAttr;
std::uint8_t FormDefaultEditAttr = kStartAttr;
std::uint8_t FormDefaultCtrlAttr = kStartAttr;
char FormDefaultPadChar = kStartPadChar;
char FormHiddenChar = kStartHiddenChar;
std::uint8_t FormInsertMode = kStartInsertMode;
bool FormShowCtrlChars = true;
bool FormModeCursor = true;
bool FormMouseEnabled = false;
FormHelpFn FormHelpHook = nullptr;
std::uint16_t FormBeepFrequency = kStartBeepFrequency;
std::uint16_t FormBeepDuration = kStartBeepDuration;
KeyReader FormKeyReader = nullptr;
std::size_t FormHeapLeft = kUnlimitedHeap;
FormExitFn FormExitRoutine = ExitThroughScreen;

// Touches settings only. Fields already built keep their copied attributes and options, and their
// blocks stay on the allBlocks chain although FormHeapLeft returns to unlimited.
void FormReset() {
  FormDefaultOptions = kStartOptions;
  FormDefaultOptions2 = 0;
  FormDefaultPromptAttr = kStartAttr;
  FormDefaultTextAttr = kStartAttr;
  FormDefaultEditAttr = kStartAttr;
  FormDefaultCtrlAttr = kStartAttr;
  FormDefaultPadChar = kStartPadChar;
  FormHiddenChar = kStartHiddenChar;
  FormInsertMode = kStartInsertMode;
  FormShowCtrlChars = true;
  FormModeCursor = true;
  FormMouseEnabled = false;
  FormHelpHook = nullptr;
  FormBeepFrequency = kStartBeepFrequency;
  FormBeepDuration = kStartBeepDuration;
  FormKeyReader = nullptr;
  FormHeapLeft = kUnlimitedHeap;
  FormExitRoutine = ExitThroughScreen;
  KeyTableReset();
  PictureSettingsReset();
}

namespace {

// Every block the module allocates is chained here and never released: fields
// live until the program ends, and the chain keeps them reachable from a
// global, so a leak checker sees no lost memory.
struct alignas(std::max_align_t) BlockHeader {
  BlockHeader* Next;
};
// The newest block comes first; each header points to the one allocated before it.
BlockHeader* allBlocks = nullptr;

}  // namespace

void* FormAllocate(std::size_t size) {
  const std::size_t total = sizeof(BlockHeader) + size;
  // The header counts against the budget: with a 16-byte header, an 11-byte request needs 27 bytes
  // left. A refusal leaves FormHeapLeft as it was.
  if (total > FormHeapLeft) return nullptr;
  void* raw = std::calloc(1, total);
  if (raw == nullptr) return nullptr;
  // Charged only once calloc has succeeded, so a failed request costs nothing.
  FormHeapLeft -= total;
  auto* header = static_cast<BlockHeader*>(raw);
  header->Next = allBlocks;
  allBlocks = header;
  // The caller's bytes start right after the header. The header's alignas makes its size a
  // multiple of the strictest basic alignment, so a FormField can be constructed at this address.
  return header + 1;
}

namespace {

// A length-prefixed copy of text in a block of exactly its length + 1 bytes.
std::uint8_t* CopyText(std::uint8_t* block, std::string_view text) {
  // The length has to fit in one byte, so text may hold at most 255 characters. No terminating
  // zero is written; readers rely on this byte.
  block[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(block + 1, text.data(), text.size());
  return block;
}

bool HoldsNumericSymbol(std::string_view picture) {
  return picture.find_first_of(".$,") != std::string_view::npos;
}

}  // namespace

// ---- Building --------------------------------------------------------------------

void FormUnitInit() { FormKeyReader = WaitKeyWord; }

// Assigning a fresh EntryForm also empties the field chain, so fields are added after this call.
// The mark set next is what FormCheckField looks for.
void FormInit(EntryForm& form) {
  form = EntryForm{};
  form.ValidMark = FormValidMark;
  // Window edges are inclusive and count from 0: with 25 screen rows the bottom is 24, and
  // FormCheckField gets the height back as 24 - 0 + 1 = 25.
  form.WindowBottom = static_cast<std::uint8_t>(ScreenRows - 1);
  form.WindowRight = static_cast<std::uint8_t>(ScreenColumns - 1);
}

FormField FormFieldTemplate(std::uint16_t promptRow, std::uint16_t promptColumn, std::uint16_t row,
                            std::uint16_t column, std::uint8_t width, std::uint16_t helpIndex,
                            FormValidateFn validate) {
  FormField templ;
  templ.PromptRow = promptRow;
  templ.PromptColumn = promptColumn;
  templ.Row = row;
  templ.Column = column;
  templ.Width = width;
  templ.HelpIndex = helpIndex;
  templ.Validate = validate;
  return templ;
}

void FormAddTextField(EntryForm& form, std::string_view prompt, std::uint16_t promptRow,
                      std::uint16_t promptColumn, std::string_view picture, std::uint16_t row,
                      std::uint16_t column, std::uint8_t width, std::uint16_t helpIndex,
                      FormValidateFn validate, StrRef variable) {
  // Working copies, because FormCheckField may fill or shorten the picture in place.
  ShortString<255> localPrompt(prompt);
  ShortString<255> localPicture(picture);
  FormField templ =
      FormFieldTemplate(promptRow, promptColumn, row, column, width, helpIndex, validate);
  templ.Convert = StringFieldConvert;
  // Only the pointer is kept, so the caller's string has to stay in place for as long as the field
  // is converted.
  templ.Variable = variable.Raw();
  templ.VariableCapacity = variable.Capacity();
  FormAddField(form, templ, localPicture, localPrompt);
}

// Faults 0 and 1 return before anything is changed; fault 2 returns with templ.Width and picture
// already adjusted.
std::optional<FormFault> FormCheckField(const EntryForm& form, FormField& templ,
                                        ShortString<255>& picture) {
  if (form.ValidMark != FormValidMark) return FormFault{0, {}};
  if (form.FieldCount >= FormMaxFields) return FormFault{1, "Too many edit fields."};

  if (picture.Length() == 0) picture = RepeatChar('X', templ.Width);
  // Runs after the fill above, so an empty picture with Width 255 also ends with 254 characters,
  // and the next step brings Width down to 254.
  if (picture.Length() == 255) picture.SetLength(254);
  const std::uint8_t length = picture.Length();
  // With a 10-character picture, Width 0 or 15 becomes 10, while 6 stays 6 and the field still
  // holds up to 10 characters.
  if (templ.Width == 0 || templ.Width >= length) templ.Width = length;

  // A Width of 0 survives only for an empty picture of width 0; it counts as
  // 255 columns, so such a field is always out of range.
  const int lastColumn = templ.Column + static_cast<std::uint8_t>(templ.Width - 1);
  const int windowHeight = form.WindowBottom - form.WindowTop + 1;
  const int windowWidth = form.WindowRight - form.WindowLeft + 1;
  // In an 80-column window, a field at column 71 with Width 10 ends at 71 + 9 = 80 and passes; at
  // column 72 it is refused. Prompt positions are held to the 750 limit only, not to the window.
  if (templ.Row > 750 || templ.PromptRow > 750 || templ.Column > 750 || templ.PromptColumn > 750 ||
      templ.Row > windowHeight || lastColumn > windowWidth)
    return FormFault{2, "Number is out of range."};
  return std::nullopt;
}

// Overwrites any attributes, PadChar and options the caller put in templ. To give one field its
// own, set them on the linked field after it is added, for instance through form.LastField.
void FormCompleteField(FormField& templ, std::string_view picture, std::string_view prompt,
                       const FormFieldStorage& storage) {
  templ.PromptAttr = FormDefaultPromptAttr;
  templ.TextAttr = FormDefaultTextAttr;
  templ.EditAttr = FormDefaultEditAttr;
  templ.CtrlAttr = FormDefaultCtrlAttr;
  templ.PadChar = FormDefaultPadChar;
  templ.Options = FormDefaultOptions;
  templ.Options2 = FormDefaultOptions2;
  templ.Prompt = CopyText(storage.Prompt, prompt);
  templ.Picture = CopyText(storage.Picture, picture);
  templ.Buffer = storage.Buffer;
  templ.Buffer[0] = 0;
  // Added to the default options rather than replacing them. One such character is enough, as in
  // 999.99.
  if (HoldsNumericSymbol(picture)) templ.Options |= OptNumeric;
}

void FormLinkField(EntryForm& form, FormField& field) {
  // The count before the increment is the new number: the first field gets 0 and FieldCount
  // becomes 1.
  field.Number = form.FieldCount;
  ++form.FieldCount;
  field.Prev = form.LastField;
  field.Next = nullptr;
  if (form.FirstField == nullptr)
    form.FirstField = &field;
  else
    form.LastField->Next = &field;
  // Moved last, because both Prev and the old tail's Next are set through the previous LastField.
  form.LastField = &field;
}

void FormAddField(EntryForm& form, FormField& templ, ShortString<255>& picture,
                  ShortString<255>& prompt) {
  if (const std::optional<FormFault> fault = FormCheckField(form, templ, picture))
    FormFatalError(fault->Message, fault->Code, form);

  // Read after FormCheckField, which may have changed the picture; the block sizes below depend on
  // the final length.
  const std::uint8_t length = picture.Length();
  // Each allocation is tried only if the one before succeeded, so the single test of promptCopy
  // covers all four blocks.
  void* record = FormAllocate(sizeof(FormField));
  auto* pictureCopy = record ? static_cast<std::uint8_t*>(FormAllocate(length + 1u)) : nullptr;
  auto* buffer = pictureCopy ? static_cast<std::uint8_t*>(FormAllocate(length + 1u)) : nullptr;
  auto* promptCopy =
      buffer ? static_cast<std::uint8_t*>(FormAllocate(prompt.Length() + 1u)) : nullptr;
  if (promptCopy == nullptr) FormFatalError("Insufficient memory", 3, form);

  FormCompleteField(templ, picture.View(), prompt.View(), {promptCopy, pictureCopy, buffer});
  // The linked record is this copy in the allocated block, not templ, so the caller's template may
  // go out of scope.
  auto* field = new (record) FormField(templ);
  FormLinkField(form, *field);
  // Brings Number and Prev back to the caller. templ itself is not part of the chain.
  templ = *field;
}

void StringFieldConvert(FormField& field, bool store) {
  const StrRef variable = field.VariableRef();
  const StrRef buffer = field.BufferRef();
  if (store) {
    // Cut to the variable's capacity: a picture longer than the variable
    // must not overrun the caller's data.
    variable.Assign(buffer.View());
    return;
  }
  // The field holds at most its picture's length; a longer variable is
  // shortened in place to what the field can show and keep.
  if (variable.Length() > field.PictureLength()) variable.SetLength(field.PictureLength());
  // The variable was cut to the picture's length just above, so the text fits the Buffer.
  buffer.Assign(variable.View());
  // A text as long as the picture is kept as copied, without a merge. For a shorter one, Buffer is
  // both the source and the target of PictureMerge.
  if (buffer.Length() < field.PictureLength())
    PictureMerge(field.PictureText(), buffer.View(), buffer, field.Options);
}

// The attribute is mapped once, here, and the mapped value is what later fields receive.
void FormSetTextAttr(std::uint8_t attr) { FormDefaultTextAttr = MapAttribute(attr); }

void FormSetEditAttr(std::uint8_t attr) { FormDefaultEditAttr = MapAttribute(attr); }

void FormSetEndMode(EntryForm& form, std::uint8_t mode) { form.EndMode = mode; }

// Holds up the caller for FormBeepDuration while the tone sounds.
void FormBeep() {
  ToneOn(FormBeepFrequency);
  WaitMs(FormBeepDuration);
  ToneOff();
}

void FormReport(EntryForm& form, std::uint8_t code, std::string_view message) {
  if (form.MessageHook != nullptr)
    form.MessageHook(form, code, message);
  else
    FormBeep();
}

// Converts in place, and does not clip: with WindowTop 2 and ScrollRow 3, row 10 becomes 9, and a
// scrolled field may land outside the window.
void FormToScreen(const EntryForm& form, int& row, int& column) {
  row = row + form.WindowTop - form.ScrollRow;
  column = column + form.WindowLeft - form.ScrollColumn;
}

void FormFatalError(std::string_view message, std::uint8_t code, EntryForm& form) {
  // A fault without a message (a form never set up) has only the tone.
  if (message.empty())
    FormBeep();
  else
    FormReport(form, code, message);
  FormExitRoutine(ExitFormFault);
  // An exit routine must not return; should one do so, end all the same.
  ScreenExit(ExitFormFault);
}
