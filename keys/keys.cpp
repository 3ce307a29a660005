#include "keys/keys.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

#include "cli/args.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "keys/command_names.h"
#include "keys/key_names.h"
#include "keys/key_table.h"
#include "keys/table_file.h"
#include "screen/exit_status.h"

namespace {

constexpr const char* kUsage =
    "usage: veldox-keys show   [--json] [BINARY]\n"
    "       veldox-keys bind   [--output NEW] BINARY KEYS COMMAND\n"
    "       veldox-keys unbind [--output NEW] BINARY KEYS\n"
    "       veldox-keys reset  [--output NEW] BINARY\n"
    "       veldox-keys --help | --version\n"
    "\n"
    "Shows and changes the key bindings of veldox-install's form inside its\n"
    "executable (BINARY; for show, by default the veldox-install beside this\n"
    "program). --output NEW writes a patched copy and leaves BINARY alone,\n"
    "which is the way to change a program that is running.\n"
    "\n"
    "KEYS: one or two key names in one argument, as 'F2' or 'Ctrl-K Ctrl-S':\n"
    "  Ctrl-, Alt-, Shift- with F1..F12, Enter, Esc, Tab, Backspace, Ins, Del,\n"
    "  Home, End, PgUp, PgDn, Up, Down, Left, Right, Space, Ctrl-Break, or a\n"
    "  single character (a is not A).\n"
    "COMMAND: a name below, or its code number; none unbinds.\n";

constexpr const char* kMark = "veldox-install unbinds this every time it runs";

std::string DefaultBinary() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return "veldox-install";
  self.resize(static_cast<std::size_t>(n));
  const auto slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) +
         "/veldox-install";
}

int Show(const std::string& path, bool json) {
  TableFile file;
  std::string cause;
  if (!OpenTableFile(path, DosAccess::ReadOnly, file, cause)) {
    CliReport(path, cause);
    return ExitTargetFailed;
  }
  CloseTableFile(file);
  KeyTableListing listing;
  if (!ListKeyTable(file.Table, listing, cause)) {
    CliReport(path, cause);
    return ExitTargetFailed;
  }
  if (json) {
    CliJson bindings = CliJson::array();
    for (const KeyBinding& b : listing.Bindings) {
      CliJson entry = {{"keys", KeyBytesName(b.Keys.data(), b.Keys.size())},
                       {"command", CommandName(b.Command)},
                       {"offset", b.Offset}};
      if (b.InstallerUnbinds) entry["installer"] = kMark;
      bindings.push_back(std::move(entry));
    }
    const CliJson out = {{"bindings", std::move(bindings)}, {"free", listing.Free}};
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return ExitDone;
  }
  const CliEncoding encoding = CliLocaleEncoding();
  for (const KeyBinding& b : listing.Bindings) {
    std::cout << KeyBytesName(b.Keys.data(), b.Keys.size(), encoding) << '\t'
              << CommandName(b.Command);
    if (b.InstallerUnbinds) std::cout << '\t' << kMark;
    std::cout << '\n';
  }
  std::cout << "free: " << listing.Free << " bytes\n";
  return ExitDone;
}

// A change to one binary: what to do with its table, and the line that says
// what was done.
struct Change {
  enum Kind { Bind, Reset } What = Bind;
  KeySequence Keys;
  std::uint8_t Command = 0;
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int Apply(const std::string& path, const std::string& output, const Change& change) {
  if (!output.empty() && SameFile(path, output)) {
    CliUsageError("--output " + output + " is " + path +
                  " itself; leave --output out to change it in place, or, while it runs, "
                  "write a copy and move that over it");
    return ExitUsage;
  }
  TableFile file;
  std::string cause;
  const DosAccess access = output.empty() ? DosAccess::ReadWrite : DosAccess::ReadOnly;
  if (!OpenTableFile(path, access, file, cause)) {
    if (DosLastErrno == ETXTBSY && output.empty())
      cause =
          "a running program cannot be opened for writing; use --output NEW to write a "
          "patched copy";
    CliReport(path, cause);
    return ExitTargetFailed;
  }
  KeyTableListing listing;
  if (!ListKeyTable(file.Table, listing, cause)) {
    CloseTableFile(file);
    CliReport(path, cause + "; nothing written");
    return ExitTargetFailed;
  }

  KeyTable table = file.Table;
  std::string done;
  const std::string keys =
      KeyBytesName(change.Keys.Bytes, change.Keys.ByteCount, CliLocaleEncoding());
  if (change.What == Change::Reset) {
    table = DefaultKeyTable();
    done = "key table reset";
  } else {
    bool changed = false;
    if (!BindKeys(table, change.Keys, change.Command, changed, cause)) {
      CloseTableFile(file);
      CliReport(path, cause + "; nothing written");
      return ExitUsage;
    }
    done = change.Command == 0 ? (changed ? "unbound " + keys : keys + " was not bound")
                               : "bound " + keys + " to " + CommandName(change.Command);
    if (change.Command != 0 && InstallerUnbindsKeys(table, change.Keys))
      CliReport("warning", keys +
                               " is unbound by veldox-install every time it runs, so this "
                               "binding has no effect on its form");
  }

  if (!output.empty()) {
    const bool ok = WritePatchedCopy(file, table, output, cause);
    CloseTableFile(file);
    if (!ok) {
      CliReport(output, cause);
      return ExitTargetFailed;
    }
    std::cout << CliEscape(output) << ": " << done << '\n';
    return ExitDone;
  }
  if (table == file.Table) {
    CloseTableFile(file);
    std::cout << CliEscape(path) << ": unchanged (" << done << ")\n";
    return ExitDone;
  }
  if (!StoreTable(file, table, cause)) {
    CliReport(path, cause);
    return ExitTargetFailed;
  }
  std::cout << CliEscape(path) << ": " << done << '\n';
  return ExitDone;
}

}  // namespace

int RunKeys(const std::vector<std::string>& args) {
  CliProgramName = "veldox-keys";
  CLI::App app{"veldox-keys", "veldox-keys"};
  app.set_help_flag("-h,--help");
  CliAddVersionFlag(app);
  app.require_subcommand(1);

  std::string binary, keys, command, output;
  bool json = false;
  CLI::App* show = app.add_subcommand("show", "list the bindings");
  show->add_flag("--json", json);
  show->add_option("BINARY", binary);
  CLI::App* bind = app.add_subcommand("bind", "bind KEYS to COMMAND");
  CLI::App* unbind = app.add_subcommand("unbind", "unbind KEYS");
  CLI::App* reset = app.add_subcommand("reset", "put back the default bindings");
  for (CLI::App* sub : {bind, unbind, reset}) {
    sub->add_option("--output", output);
    sub->add_option("BINARY", binary)->required();
  }
  bind->add_option("KEYS", keys)->required();
  bind->add_option("COMMAND", command)->required();
  unbind->add_option("KEYS", keys)->required();

  std::string usage = kUsage;
  const std::string names = CommandNameList();
  for (std::size_t at = 0; at < names.size();) {  // indented by two
    const std::size_t nl = std::min(names.find('\n', at), names.size());
    usage += "  " + names.substr(at, nl - at) + "\n";
    at = nl + 1;
  }
  if (auto status = CliParse(app, args, usage)) return *status;

  if (show->parsed()) return Show(binary.empty() ? DefaultBinary() : binary, json);

  Change change;
  if (reset->parsed()) {
    change.What = Change::Reset;
  } else {
    std::string why;
    auto sequence = ParseKeys(keys, why, CliLocaleEncoding());
    if (!sequence) {
      CliUsageError(why);
      return ExitUsage;
    }
    change.Keys = *sequence;
    if (bind->parsed()) {
      auto code = ParseCommand(command);
      if (!code) {
        CliUsageError("unknown command " + command + "; the commands are listed by --help");
        return ExitUsage;
      }
      change.Command = *code;
    }
  }
  return Apply(binary, output, change);
}
