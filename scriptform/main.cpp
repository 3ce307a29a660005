// veldox-form [--shell | --json] [--] FORMFILE: an entry form for shell
// scripts. The form is drawn on the controlling terminal; the values go to
// standard output when it is accepted.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "form/commands.h"
#include "form/form.h"
#include "screen/exit_status.h"
#include "screen/screen.h"
#include "screen/startup.h"
#include "scriptform/script_form.h"

#ifndef VELDOX_VERSION
#define VELDOX_VERSION "0"
#endif

namespace {

constexpr const char* kProgram = "veldox-form";

constexpr const char* kAbout =
    "Shows the entry form that FORMFILE describes (JSON; - reads standard input) on\n"
    "the terminal and, when it is accepted, writes the values to standard output.\n"
    "\n"
    "Keys: Ctrl-Enter, Ctrl-J, Ctrl-K Ctrl-D or Ctrl-K Ctrl-Q accepts; Escape\n"
    "abandons. Enter/Tab/Down next field, Shift-Tab/Up previous field, F1 help.\n"
    "\n"
    "Exit status: 0 accepted, 1 abandoned (nothing written), 2 a usage error or a\n"
    "fault in the description, 3 no terminal, 4 left through an exit-field field,\n"
    "128+n ended by signal n. See veldox-form(1).";

bool ReadAll(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return !in.bad();
}

int Report(const std::string& file, const std::vector<Problem>& problems) {
  for (const Problem& p : problems) {
    std::string line = std::string(kProgram) + ": " + file + ": ";
    if (!p.Where.empty()) line += p.Where + ": ";
    std::fprintf(stderr, "%s%s\n", line.c_str(), p.What.c_str());
  }
  return ExitBadDescription;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(kAbout, kProgram);
  app.formatter(std::make_shared<CLI::Formatter>());
  bool shell = false;
  bool json = false;
  bool version = false;
  std::string path;
  auto* shellFlag = app.add_flag("--shell", shell, "one name='value' line per field, for eval");
  auto* jsonFlag = app.add_flag("--json", json, "one JSON object of the values (the default)");
  shellFlag->excludes(jsonFlag);
  app.add_flag("--version", version, "the program's version");
  app.add_option("FORMFILE", path, "the form's description; - reads standard input");
  try {
    app.parse(argc, argv);
    if (!version && path.empty()) throw CLI::RequiredError("FORMFILE");
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s\nusage: veldox-form [--shell | --json] [--] FORMFILE\n", kProgram,
                 e.what());
    return ExitUsage;
  }
  if (version) {
    std::printf("veldox-form %s\n", VELDOX_VERSION);
    return std::fflush(stdout) == 0 ? ExitDone : ExitOutputError;
  }

  const std::string file = path == "-" ? "standard input" : path;
  std::string text;
  if (!ReadAll(path, text)) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.c_str(), std::strerror(errno));
    return ExitBadDescription;
  }
  ScriptForm form;
  std::vector<Problem> problems;
  if (!ReadFormSpec(text, form.Spec, problems)) return Report(file, problems);
  FormUnitInit();
  AttributeMapping = false;
  if (!CheckAndBuild(form, shell, problems)) return Report(file, problems);

  if (!ScreenStartupOnTerminal("/dev/tty")) {
    std::fprintf(stderr, "%s: /dev/tty: %s; the form needs a terminal to be drawn on\n", kProgram,
                 std::strerror(errno));
    return ExitNoKeyboard;
  }
  const std::uint8_t command = RunScriptForm(form);
  // The terminal is left clear and as it was found before anything is written.
  ClearWindow();
  ScreenGetDevice()->Close();
  if (command == CmdAbandon) ScreenExit(ExitAbandoned);
  const std::string out = shell ? ValuesAsShell(form, LocaleIsUtf8()) : ValuesAsJson(form);
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0) {
    // The values did not all arrive: for the script, as if abandoned.
    std::fprintf(stderr, "%s: standard output: %s\n", kProgram, std::strerror(errno));
    ScreenExit(ExitOutputError);
  }
  ScreenExit(command == CmdExitField ? ExitByExitField : ExitDone);
}
