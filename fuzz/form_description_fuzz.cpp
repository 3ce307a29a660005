// Reads random form descriptions: no access out of bounds, and a description
// that passes every check builds without reaching the form library's fatal
// errors, into a form that holds each field where the description put it,
// each value fitting its picture, each check and choice field holding a
// value of its own, every page a form of its fields.
//
// Input: the description's text; an odd length asks for shell names too.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "form/form.h"
#include "form/picture.h"
#include "form/value_fields.h"
#include "fuzz/fuzz_check.h"
#include "scriptform/script_form.h"

namespace {

// A fatal form-building error reached from a checked description.
[[noreturn]] void FatalIsAFault(int) { FuzzFail(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FormReset();
  FormUnitInit();
  FormExitRoutine = FatalIsAFault;
  ScriptForm form;
  std::vector<Problem> problems;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The checks go on over what a faulty description held, as the program
  // runs them.
  const bool read = ReadFormDescription(text, form.Description, problems);
  Check(read == problems.empty());
  if (!CheckAndBuild(form, size % 2 == 1, problems)) {
    Check(!problems.empty());
    return 0;
  }
  Check(read && problems.empty());
  Check(form.Pages.size() == form.Description.Pages.size());
  std::size_t i = 0;
  for (const EntryForm& f : form.Pages) {
    for (const FormField* field = f.FirstField; field != nullptr; field = field->Next, ++i) {
      Check(i < form.Description.Fields.size());
      const FieldDescription& description = form.Description.Fields[i];
      Check(&f == &form.Pages[description.Page]);
      Check(field->Row == description.Row && field->Column == description.Column);
      Check(field->Row >= 1 && field->Row <= f.WindowBottom - f.WindowTop + 1);
      Check(field->Column + field->Width - 1 <= f.WindowRight - f.WindowLeft + 1);
      switch (description.Kind) {
        case FieldKind::Check:
          Check(form.States[i] <= 1 && field->Variable == &form.States[i]);
          break;
        case FieldKind::Choice:
          // The choice shown is the one the variable names, whole.
          Check(form.States[i] < FormChoiceCount(*field) &&
                FormChoiceCount(*field) == description.Choices.size());
          Check(FormChoiceAt(*field, form.States[i]) == description.Choices[form.States[i]]);
          Check(description.Choices[form.States[i]].size() <= field->Width);
          break;
        case FieldKind::Text: {
          Check(form.Values[i].Length() <= field->PictureLength());
          const ShortString<255> shown = form.Values[i];
          Check(form.Values[i].Length() < field->PictureLength() ||
                PictureFirstMisfit(field->PictureText(), shown.View()) == 0);
          break;
        }
      }
    }
  }
  Check(i == form.Description.Fields.size());
  (void)ValuesAsJson(form);
  if (size % 2 == 1) (void)ValuesAsShell(form, CliEncoding::Utf8);
  return 0;
}
