#include "form/form_pages.h"

#include "form/form_run.h"
#include "form/navigation.h"
#include "form/picture.h"

FormField* FormBlankRequiredField(EntryForm& form) {
  for (FormField* f = form.FirstField; f != nullptr; f = f->Next) {
    if (FieldSkipped(*f) || (f->Options & OptRequired) == 0) continue;
    if (f->Convert != nullptr) f->Convert(*f, false);
    if (FieldBlank(f->PictureText(), f->BufferRef().View())) return f;
  }
  return nullptr;
}

std::uint8_t FormRunPages(EntryForm* const* pages, std::size_t count, std::size_t& page,
                          std::uint8_t endMode, FormPageHook beforePage) {
  bool blankRequired = false;
  for (;;) {
    EntryForm& form = *pages[page];
    if (beforePage != nullptr) beforePage(page);
    if (blankRequired) ReportRequiredField(form);
    blankRequired = false;
    // A page comes back on the field where it was left.
    const std::uint16_t start = form.CurrentField != nullptr ? form.CurrentField->Number : 0;
    const std::uint8_t command = FormRun(form, start, false);

    bool leaving = command == CmdAccept;
    if (command == CmdPageDown || command == CmdPageUp) {
      const bool down = command == CmdPageDown;
      if (down ? page + 1 < count : page > 0) {
        page = down ? page + 1 : page - 1;
        continue;
      }
      if (endMode == EndWrap) page = down ? 0 : count - 1;
      if (endMode != EndLeave) continue;
      // Back out before the first page the chain is not finished: only its
      // own page's required fields were asked for, as FormRun does.
      if (!down) return command;
      leaving = true;
    }
    // The chain is left as a page is: only with every required field filled.
    for (std::size_t p = 0; leaving && p < count && !blankRequired; ++p) {
      if (p == page) continue;
      if (FormField* blank = FormBlankRequiredField(*pages[p])) {
        page = p;
        pages[p]->CurrentField = blank;
        blankRequired = true;
      }
    }
    if (blankRequired) continue;
    return command;
  }
}
