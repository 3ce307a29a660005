// masked-form: a small entry form built on the installed form library.
//
// A framed window with three fields: a name that must be filled in, a phone
// number whose brackets and dash are part of its picture, and an amount in
// a currency picture that aligns on the decimal point while you type. The
// form is drawn on the controlling terminal; when it is accepted (Ctrl-J,
// Ctrl-Enter or Ctrl-K Ctrl-D) the values go to standard output, one
// NAME=VALUE line each. Escape ends it with status 1 and prints nothing.
//
// Built with CMake (CMakeLists.txt beside it: find_package(VeldoxForm)) or
// with pkg-config:
//   g++ -std=c++20 main.cpp $(pkg-config --cflags --libs veldox-form) -o masked-form
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "form/commands.h"
#include "form/form.h"
#include "form/form_run.h"
#include "form/options.h"
#include "screen/screen.h"
#include "screen/short_string.h"
#include "screen/startup.h"

namespace {

ShortString<30> Name;
ShortString<14> Phone;
ShortString<10> Amount;

// The required field: a fault is said in the window's last row.
void ShowMessage(EntryForm& form, std::uint8_t, std::string_view message) {
  ScreenWrite(message, form.WindowBottom + 1, form.WindowLeft + 2, 0x07);
}

}  // namespace

int main() {
  if (!ScreenStartupOnTerminal("/dev/tty")) {
    std::fprintf(stderr, "masked-form: /dev/tty: %s\n", std::strerror(errno));
    return 3;
  }
  FormUnitInit();

  EntryForm form;
  FormInit(form);
  // Window rows and columns are 0-based: screen rows 3 to 11, columns 10 to 60,
  // with the frame drawn around them.
  form.WindowLeft = 9;
  form.WindowTop = 2;
  form.WindowRight = 59;
  form.WindowBottom = 10;
  form.Framed = true;
  form.FrameAttr = 0x07;
  std::memcpy(form.FrameChars, FrameCharSet, sizeof form.FrameChars);  // the screen's own
  form.MessageHook = ShowMessage;
  FormSetEndMode(form, EndWrap);
  FormSetEditAttr(0x70);
  FormSetTextAttr(0x70);

  // Rows and columns of prompts and fields are 1-based within the window.
  FormAddTextField(form, "Name:", 2, 3, "", 2, 12, 30, 0, nullptr, Name);
  form.LastField->Options |= OptRequired | OptTrimBlanks;
  FormAddTextField(form, "Phone:", 4, 3, "(999) 999-9999", 4, 12, 0, 0, nullptr, Phone);
  FormAddTextField(form, "Amount:", 6, 3, "$99,999.99", 6, 12, 0, 0, nullptr, Amount);
  ScreenWrite("Ctrl-J accepts, Escape leaves", form.WindowTop + 8, form.WindowLeft + 3, 0x07);

  const std::uint8_t command = FormRun(form, 0, false);
  ClearWindow();
  ScreenCloseDevice();
  if (command != CmdAccept) return 1;
  // A numeric field keeps its value right-aligned in the picture's width.
  const std::string amount = Amount.Str();
  std::printf("name=%s\nphone=%s\namount=%s\n", Name.Str().c_str(), Phone.Str().c_str(),
              amount.substr(std::min(amount.find_first_not_of(' '), amount.size())).c_str());
  return 0;
}
