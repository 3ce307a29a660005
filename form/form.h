// Entry forms: the form and field records, the module-wide defaults, and the
// operations that build a form.
//
// A form is a doubly linked list of prompted string fields inside a window
// of the screen. Each field edits one caller variable in place through its
// own Buffer; Convert copies between the two.
//
// Invariants: FirstField..Next..LastField visits every field once in the
// order of adding and Prev links the same chain backwards; Number runs 0, 1,
// ... FieldCount - 1 along the chain; Width <= picture length; Buffer never
// holds more than the picture length; a string field never writes more into
// its variable than the variable's capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "form/commands.h"
#include "form/options.h"
#include "screen/short_string.h"

struct EntryForm;
struct FormField;

using KeyReader = std::uint16_t (*)();
using FormHook = void (*)(EntryForm& form);
using FormMessageHook = void (*)(EntryForm& form, std::uint8_t code, std::string_view message);
using FormValidateFn = bool (*)(FormField& field, std::uint8_t& code, std::string_view& message);
using FormConvertFn = void (*)(FormField& field, bool store);
using FormHelpFn = void (*)(std::uint8_t kind, const void* pointer, std::uint16_t helpIndex);
// Edits one field until a command leaves it (FormEditString's contract).
using FormEditFn = std::uint8_t (*)(std::uint8_t start, EntryForm& form, FormField& field);

constexpr std::uint32_t FormValidMark = 11058;
constexpr std::uint16_t NoFieldNumber = 2000;
constexpr std::uint16_t FormMaxFields = 1999;

enum : std::uint8_t { EndStay = 0, EndWrap = 1, EndLeave = 2 };

struct FormField {
  std::uint16_t Number = 0;
  std::uint8_t* Prompt = nullptr;  // owned length-prefixed text, exactly its length + 1 bytes
  std::uint16_t PromptRow = 0;
  std::uint16_t PromptColumn = 0;
  std::uint8_t PromptAttr = 0;
  std::uint8_t* Picture = nullptr;  // owned length-prefixed text
  std::uint16_t Row = 0;
  std::uint16_t Column = 0;
  std::uint8_t Width = 0;
  char PadChar = ' ';
  std::uint8_t EditAttr = 0;
  std::uint8_t TextAttr = 0;
  std::uint8_t CtrlAttr = 0;
  std::uint16_t Options = 0;
  std::uint16_t Options2 = 0;
  std::uint16_t HelpIndex = 0;
  std::uint8_t* Buffer = nullptr;  // owned, capacity = picture length
  FormValidateFn Validate = nullptr;
  FormConvertFn Convert = nullptr;
  std::uint8_t* Variable =
      nullptr;  // the caller's variable (a length-prefixed string for string fields)
  std::uint8_t VariableCapacity = 0;  // characters the variable can hold
  // The routine the run loop edits the field with; none: FormEditString.
  FormEditFn Edit = nullptr;
  // A choice field's choices, owned: a count byte, then each choice as a
  // length-prefixed text (form/value_fields.h). None for other fields.
  const std::uint8_t* Choices = nullptr;
  FormField* Prev = nullptr;
  FormField* Next = nullptr;

  std::string_view PromptText() const {
    return {reinterpret_cast<const char*>(Prompt + 1), Prompt[0]};
  }
  std::string_view PictureText() const {
    return {reinterpret_cast<const char*>(Picture + 1), Picture[0]};
  }
  std::uint8_t PictureLength() const { return Picture ? Picture[0] : 0; }
  StrRef BufferRef() const { return StrRef(Buffer, PictureLength()); }
  StrRef VariableRef() const { return StrRef(Variable, VariableCapacity); }
};

struct EntryForm {
  std::uint32_t ValidMark = 0;
  FormField* FirstField = nullptr;
  FormField* LastField = nullptr;
  FormField* CurrentField = nullptr;
  std::uint16_t CurrentNumber = 0;
  std::uint16_t FieldCount = 0;
  std::uint8_t EndMode = EndStay;
  bool BeepOnBadKey = false;
  char LeftDelimiter = 0;
  char RightDelimiter = 0;
  std::uint8_t DelimiterAttr = 0;
  std::uint8_t CurrentDelimiterAttr = 0;
  FormHook BeforeEditHook = nullptr;
  FormHook AfterEditHook = nullptr;
  FormMessageHook MessageHook = nullptr;
  std::uint16_t MouseFieldNumber = 0;
  bool ReadOnly = false;
  std::int16_t ScrollRow = 0;
  std::int16_t ScrollColumn = 0;
  std::uint8_t WindowLeft = 0;
  std::uint8_t WindowTop = 0;
  std::uint8_t WindowRight = 0;
  std::uint8_t WindowBottom = 0;
  bool Framed = false;
  char FrameChars[6] = {};
  std::uint8_t FrameAttr = 0;
  std::uint16_t LastRow = 0;
};

// ---- Module-wide settings (initialised data) --------------------------------

extern std::uint16_t FormDefaultOptions;    // 0x0268
extern std::uint16_t FormDefaultOptions2;   // 0
extern std::uint8_t FormDefaultPromptAttr;  // 0x07
extern std::uint8_t FormDefaultTextAttr;    // 0x07
extern std::uint8_t FormDefaultEditAttr;    // 0x07
extern std::uint8_t FormDefaultCtrlAttr;    // 0x07
extern char FormDefaultPadChar;             // ' '
extern char FormHiddenChar;                 // 0x07
extern std::uint8_t FormInsertMode;         // 1
extern bool FormShowCtrlChars;              // on
extern bool FormModeCursor;                 // on
extern bool FormMouseEnabled;               // off
extern FormHelpFn FormHelpHook;             // none
extern std::uint16_t FormBeepFrequency;     // 700
extern std::uint16_t FormBeepDuration;      // 100
extern KeyReader FormKeyReader;             // set by FormUnitInit
// Bytes the module may still allocate for fields (each block counts its
// bookkeeping too); a request beyond it fails as if the heap were full.
// Unlimited at start; tests lower it to reach the out-of-memory path.
extern std::size_t FormHeapLeft;

// ---- Building ------------------------------------------------------------------

void FormUnitInit();
void FormInit(EntryForm& form);
// variable/capacity: the caller's length-prefixed string and how many
// characters it can hold (a ShortString<N> gives N).
void FormAddTextField(EntryForm& form, std::string_view prompt, std::uint16_t promptRow,
                      std::uint16_t promptColumn, std::string_view picture, std::uint16_t row,
                      std::uint16_t column, std::uint8_t width, std::uint16_t helpIndex,
                      FormValidateFn validate, StrRef variable);
template <std::size_t N>
void FormAddTextField(EntryForm& form, std::string_view prompt, std::uint16_t promptRow,
                      std::uint16_t promptColumn, std::string_view picture, std::uint16_t row,
                      std::uint16_t column, std::uint8_t width, std::uint16_t helpIndex,
                      FormValidateFn validate, ShortString<N>& variable) {
  FormAddTextField(form, prompt, promptRow, promptColumn, picture, row, column, width, helpIndex,
                   validate, variable.Ref());
}
// A template with the members every FormAdd... routine takes from its
// arguments; the caller adds Convert, Variable and VariableCapacity (and
// Edit, for a field not edited as a string) before FormAddField.
FormField FormFieldTemplate(std::uint16_t promptRow, std::uint16_t promptColumn, std::uint16_t row,
                            std::uint16_t column, std::uint8_t width, std::uint16_t helpIndex,
                            FormValidateFn validate);
// The generic core of adding a field. The caller fills in the template's
// PromptRow, PromptColumn, Row, Column, Width, HelpIndex, Validate, Convert,
// Variable and VariableCapacity; the rest is completed here. picture and
// prompt are the caller's working copies; the picture is adjusted in place.
// The steps: FormCheckField, then the record and its three texts are
// allocated, FormCompleteField, FormLinkField. Every failure is fatal
// (FormFatalError); templ is left as the field added.
void FormAddField(EntryForm& form, FormField& templ, ShortString<255>& picture,
                  ShortString<255>& prompt);

// Why a field cannot be added: the code and message FormFatalError reports.
struct FormFault {
  // 0 the form was not set up by FormInit (no message), 1 "Too many edit
  // fields.", 2 "Number is out of range.", 3 "Insufficient memory".
  std::uint8_t Code = 0;
  std::string_view Message;  // static text
};

// The first step of FormAddField, callable on its own to validate a field
// before building anything: completes templ.Width and picture as the field
// will have them (an empty picture becomes Width 'X's, a 255-character one
// loses its last character; a Width of 0 or past the picture becomes the
// picture's length) and checks the field against form: set up, room for one
// more field, positions at most 750, the field's row and last column inside
// the window. Returns the fault, or nothing when the field may be added
// (only memory can then still fail). Reports nothing and never ends the
// program; form is not changed.
std::optional<FormFault> FormCheckField(const EntryForm& form, FormField& templ,
                                        ShortString<255>& picture);

// Where a field's texts are kept. Pre: Prompt holds the prompt's length + 1
// bytes, Picture and Buffer the picture's length + 1 each; they live as long
// as the field.
struct FormFieldStorage {
  std::uint8_t* Prompt;
  std::uint8_t* Picture;
  std::uint8_t* Buffer;
};

// Completes templ as FormAddField does, into the caller's storage: the
// module-wide defaults (attributes, PadChar, Options with OptNumeric for a
// picture holding '.', '$' or ',', Options2), length-prefixed copies of
// prompt and picture, an empty Buffer. Pre: FormCheckField accepted templ and
// picture.
void FormCompleteField(FormField& templ, std::string_view picture, std::string_view prompt,
                       const FormFieldStorage& storage);

// A zeroed block of size bytes from the module's heap (FormHeapLeft), kept
// until the program ends; nullptr when it cannot be had.
void* FormAllocate(std::size_t size);

// Numbers field after the form's last field and links it at the end of the
// chain. Pre: field is completed and lives as long as form.
void FormLinkField(EntryForm& form, FormField& field);
// The Convert routine of string fields. store: Variable := Buffer, cut to
// the variable's capacity. load: a variable longer than the picture is first
// shortened in place to the picture's length; Buffer := the variable, laid
// into the picture (PictureMerge) when shorter than it.
void StringFieldConvert(FormField& field, bool store);
void FormSetTextAttr(std::uint8_t attr);
void FormSetEditAttr(std::uint8_t attr);
void FormSetEndMode(EntryForm& form, std::uint8_t mode);
void FormBeep();
// A problem reported as a form reports it: through form's MessageHook with
// the code and message, or with the error tone (FormBeep) when it has none.
void FormReport(EntryForm& form, std::uint8_t code, std::string_view message);
void FormToScreen(const EntryForm& form, int& row, int& column);
[[noreturn]] void FormFatalError(std::string_view message, std::uint8_t code, EntryForm& form);

// Puts every module-wide setting above, FormExitRoutine, the form key table,
// KeyCtrlFold, FormLastCommand and the picture settings back to the values
// the program starts with (FormKeyReader too: call
// FormUnitInit after it). For tests and fuzzers, which run many forms in one
// process.
void FormReset();

// How the program ends after a fatal error: by default the terminal is
// restored and the process exits with ExitFormFault. Tests may install another
// routine (it must not return).
using FormExitFn = void (*)(int status);
extern FormExitFn FormExitRoutine;
