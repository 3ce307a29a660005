#include "installer/driver.h"

#include <cstdint>
#include <string_view>

#include "cli/program.h"
#include "form/commands.h"
#include "form/form.h"
#include "installer/installer_form.h"
#include "record/settings_block.h"
#include "screen/cp437.h"
#include "screen/screen.h"
#include "screen/startup.h"

const char* const DefaultTargetName = "veldox.exe";
CliTarget Target;

namespace {

constexpr std::uint8_t kPlainAttr = kAttrPlain;
constexpr std::uint8_t kNotWrittenAttr = 0x87;  // the same, blinking

constexpr const char* kUsage =
    "usage: veldox-install [target]\n"
    "\n"
    "Edits the eight settings that VELDOX keeps inside its executable on a\n"
    "full-screen form and writes them back in place when the form is accepted.\n"
    "target defaults to veldox.exe in the current folder; a file named like an\n"
    "option is reached as ./--help.\n"
    "\n"
    "Keys: Ctrl-Enter, Ctrl-J, Ctrl-K Ctrl-D or Ctrl-K Ctrl-Q saves; Escape leaves\n"
    "without writing. Enter/Tab/Down next field, Shift-Tab/Up previous field.\n"
    "\n"
    "Exit status: 0 saved or left unchanged, 1 the target could not be opened,\n"
    "read or written, 2 too many arguments, 3 no keyboard to edit with.\n"
    "See veldox-install(1).\n";

int Fail(std::string_view message) {
  ConsoleWriteLine(message);
  return ExitCloneError;
}

}  // namespace

int RunInstaller(const std::vector<std::string>& args) {
  SetForeground(kPlainAttr & 0x0F);
  SetBackground(kPlainAttr >> 4);
  ClearWindow();
  AttributeMapping = false;
  ConsoleWrite("\n\n");  // messages appear from row 3

  // The whole name is the path, however long; only the message is clipped.
  const std::string name = args.size() == 1 ? args[0] : DefaultTargetName;
  if (args.size() >= 2) {
    ConsoleWriteLine("Too many paramters");
    return ExitUsage;
  }

  // Position 0 holds the executable's header, never a block: it means "not found".
  if (!Target.Open(name, DosAccess::ReadWrite) ||
      !Target.Locate(Settings.SignatureTag, kSettingsTagLength))
    return Fail("Clone error during initialization");
  if (!Target.Load(&Settings, kSettingsBlockLength)) return Fail("Clone error during loading");

  const std::uint8_t command = RunInstallerForm();

  if (command == CmdAccept) {
    // Only while the file is still the one loaded, its block as it was.
    if (!Target.Store(&Settings)) return Fail("Clone error during storing");
  } else {
    // The name as typed: its bytes open the file, its characters are shown.
    ScreenWrite("Nothing written to " + LocaleTextToCp437(name, LocaleIsUtf8()), 25, 10,
                kNotWrittenAttr);
  }

  // Closing commits the written bytes and stamps today's date. A store that
  // cannot be committed has not been stored, so it is not reported as done.
  if (!Target.Close(CliDate::Clone) && command == CmdAccept)
    return Fail("Clone error during storing");

  CursorTo(1, 25);
  return ExitDone;
}

int RunInstallProgram(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) return CliPrint(kUsage);
  if (args.size() == 1 && args[0] == "--version")
    return CliPrint(std::string(CliVersionLine()) + "\n");
  ScreenStartup();
  FormUnitInit();
  ScreenExit(RunInstaller(args));
}
