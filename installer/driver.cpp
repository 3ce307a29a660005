#include "installer/driver.h"

#include <cstdint>
#include <string_view>

#include "cli/args.h"
#include "cli/messages.h"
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
    "option is reached as ./--help, or after --.\n"
    "\n"
    "Keys: Ctrl-Enter, Ctrl-J, Ctrl-K Ctrl-D or Ctrl-K Ctrl-Q saves; Escape leaves\n"
    "without writing. Enter/Tab/Down next field, Shift-Tab/Up previous field.\n"
    "\n"
    "Exit status: 0 saved or left unchanged, 1 the target could not be opened,\n"
    "read or written (the cause on standard error), 2 too many arguments or an\n"
    "unknown option, 3 no keyboard to edit with.\n"
    "See veldox-install(1).\n";

int Fail(std::string_view message) {
  ConsoleWriteLine(message);
  InstallerFailure = Target.Cause;
  return ExitCloneError;
}

// The command line: options before "--", the target after them. -h/--help
// and --version are the only options; any other word that begins with '-'
// (but "-" itself, a name) is an unknown option.
struct InstallerArguments {
  bool Help = false;
  bool Version = false;
  std::string Unknown;  // the first unknown option
  std::vector<std::string> Targets;
};

InstallerArguments ReadArguments(const std::vector<std::string>& args) {
  const CliWords words = CliSplitAtDoubleDash(args);
  InstallerArguments a;
  for (const std::string& word : words.Before) {
    if (word.size() > 1 && word[0] == '-') {
      if (word == "-h" || word == "--help")
        a.Help = true;
      else if (word == "--version")
        a.Version = true;
      else if (a.Unknown.empty())
        a.Unknown = word;
    } else {
      a.Targets.push_back(word);
    }
  }
  a.Targets.insert(a.Targets.end(), words.After.begin(), words.After.end());
  return a;
}

}  // namespace

std::string InstallerFailure;

int RunInstaller(const std::vector<std::string>& args) {
  InstallerFailure.clear();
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
  const InstallerArguments a = ReadArguments(args);
  if (!a.Unknown.empty())
    return CliUsageError("unknown option " + a.Unknown + "; a file of that name is reached as ./" +
                         a.Unknown + " or after --");
  if (a.Help) return CliPrint(kUsage);
  if (a.Version) return CliPrint(std::string(CliVersionLine()) + "\n");
  ScreenStartup();
  FormUnitInit();
  const int status = RunInstaller(a.Targets);
  // The cause goes to standard error once the terminal is given back, so
  // that it stays readable below the screen's last lines.
  ScreenCloseDevice();
  if (!InstallerFailure.empty())
    CliReport(a.Targets.empty() ? DefaultTargetName : a.Targets[0], InstallerFailure);
  ScreenExit(status);
}
