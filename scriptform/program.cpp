#include "scriptform/program.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/messages.h"
#include "cli/program.h"
#include "cli/text.h"
#include "form/commands.h"
#include "form/form.h"
#include "screen/exit_status.h"
#include "screen/screen.h"
#include "screen/startup.h"
#include "scriptform/script_form.h"

namespace {

constexpr const char* kUsage =
    "usage: veldox-form [--shell | --json] [--] FORMFILE\n"
    "       veldox-form --help | --version\n"
    "\n"
    "Shows the entry form that FORMFILE describes (JSON; - reads standard input) on\n"
    "the terminal and, when it is accepted, writes the values to standard output:\n"
    "  --json   one JSON object {\"name\": \"value\", ...} (the default)\n"
    "  --shell  one name='value' line per field, for eval\n"
    "\n"
    "Keys: Ctrl-Enter, Ctrl-J, Ctrl-K Ctrl-D or Ctrl-K Ctrl-Q accepts; Escape\n"
    "abandons. Enter/Tab/Down next field, Shift-Tab/Up previous field, F1 help;\n"
    "Space, + and - switch a check field or step through a choice; PgDn/PgUp\n"
    "next/previous page.\n"
    "\n"
    "Exit status: 0 accepted, 1 abandoned (nothing written), 2 a usage error or a\n"
    "fault in the description, 3 no terminal, 4 ended in an exit-field field,\n"
    "128+n ended by signal n. See veldox-form(1).\n";

// A description is a few KiB; more than this is no description (or a device
// that never ends, such as /dev/zero).
constexpr std::size_t kDescriptionLimit = std::size_t{1} << 20;

int Report(const std::string& file, const std::vector<Problem>& problems) {
  for (const Problem& p : problems)
    CliReport(file, p.Where.empty() ? p.What : p.Where + ": " + p.What);
  return ExitBadDescription;
}

// The description in path, read, checked and built into form. Returns the
// status when any of that fails, after reporting every fault found.
std::optional<int> LoadForm(const std::string& path, bool shellNames, ScriptForm& form) {
  const std::string file = path == "-" ? "standard input" : path;
  std::string text, cause;
  if (!CliReadAll(path, kDescriptionLimit, text, cause)) {
    CliReport(file, cause);
    return ExitBadDescription;
  }
  std::vector<Problem> problems;
  // Every fault at once: the checks go on after faults of the reading.
  ReadFormDescription(text, form.Description, problems);
  FormUnitInit();
  AttributeMapping = false;
  if (!CheckAndBuild(form, shellNames, problems)) return Report(file, problems);
  return std::nullopt;
}

// The values for the script, written whole; a write that fails counts as
// abandoned. Ends the process.
[[noreturn]] void WriteValues(const ScriptForm& form, bool shell, std::uint8_t command) {
  std::size_t lost = 0;
  const std::string out =
      shell ? ValuesAsShell(form, CliLocaleEncoding(), &lost) : ValuesAsJson(form);
  if (!CliWriteAll(STDOUT_FILENO, out.data(), out.size())) {
    // The values did not all arrive: for the script, as if abandoned.
    CliReport("standard output", CliErrnoText(errno));
    ScreenExit(ExitOutputError);
  }
  if (lost > 0)
    CliReport("--shell", "values written with " + std::to_string(lost) +
                             " '?' for characters the locale's encoding lacks; --json writes "
                             "them whole");
  ScreenExit(command == CmdExitField ? ExitByExitField : ExitDone);
}

}  // namespace

void DefineFormCommandLine(CLI::App& app, FormArguments& into) {
  CliAddVersionFlag(app);
  app.add_flag("--shell", into.Shell)->excludes(app.add_flag("--json", into.Json));
  app.add_option("FORMFILE", into.Files);
}

int RunFormProgram(const std::vector<std::string>& args, unsigned closed) {
  const CliWords words = CliSplitAtDoubleDash(args);
  CLI::App app("veldox-form", "veldox-form");
  FormArguments given;
  DefineFormCommandLine(app, given);
  if (auto done = CliParse(app, words.Before, kUsage)) return *done;
  given.Files.insert(given.Files.end(), words.After.begin(), words.After.end());
  if (given.Files.size() != 1)
    return CliUsageError(given.Files.empty() ? "no FORMFILE given" : "one FORMFILE only");
  if ((closed & CliClosedStdout) != 0) {
    // The values would go nowhere, and the form would be filled in for nothing.
    CliReport("standard output", "closed; the values would have nowhere to go");
    return ExitOutputError;
  }

  ScriptForm form;
  if (auto failed = LoadForm(given.Files[0], given.Shell, form)) return *failed;

  if (!ScreenStartupOnTerminal("/dev/tty")) {
    CliReport("/dev/tty", CliErrnoText(errno) + "; the form needs a terminal to be drawn on");
    return ExitNoKeyboard;
  }
  const std::uint8_t command = RunScriptForm(form);
  // The terminal is left clear and as it was found before anything is written.
  ClearWindow();
  ScreenCloseDevice();
  if (command == CmdAbandon) ScreenExit(ExitAbandoned);
  WriteValues(form, given.Shell, command);
}
