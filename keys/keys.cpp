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

// What --help says after the subcommands' usage lines; the command names follow.
constexpr const char* kAbout =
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

// Takes the directory from the running executable's link, not from the working directory or PATH:
// /usr/bin/veldox-keys gives /usr/bin/veldox-install. When the link cannot be read, the bare name
// is returned, which is relative to the working directory.
std::string DefaultBinary() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return "veldox-install";
  // readlink writes no terminating zero, so the returned length is what ends the path.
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
    // {"bindings": [ one binding a line ], "free": N}, as the other programs
    // stream their arrays.
    CliJsonArray bindings(std::cout,
                          "{\"bindings\": ", ", \"free\": " + std::to_string(listing.Free) + "}");
    for (const KeyBinding& b : listing.Bindings) {
      CliJson entry = {{"keys", KeyBytesName(b.Keys.data(), b.Keys.size())},
                       {"command", CommandName(b.Command)},
                       {"offset", b.Offset}};
      if (b.InstallerUnbinds) entry["installer"] = kMark;
      bindings.Add(entry);
    }
    return ExitDone;
  }
  const CliEncoding encoding = CliLocaleEncoding();
  for (const KeyBinding& b : listing.Bindings) {
    std::cout << KeyBytesName(b.Keys.data(), b.Keys.size(), encoding) << '\t'
              << CommandName(b.Command);
    if (b.InstallerUnbinds) std::cout << '\t' << kMark;
    std::cout << '\n';
  }
  std::cout << "free: " << CliCount(static_cast<std::size_t>(listing.Free), "byte") << '\n';
  return ExitDone;
}

// A change to one binary: what to do with its table, and the line that says
// what was done.
struct Change {
  // Unbinding has no kind of its own: it is Bind with Command 0. Reset ignores Keys and Command.
  enum Kind { Bind, Reset } What = Bind;
  KeySequence Keys;
  std::uint8_t Command = 0;
};

// Compares device and inode, so symbolic links, hard links and different spellings of a path are
// recognised. A path that does not exist yet, the usual case for a new output, gives false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// --output names the binary itself: refused, since the copy would replace
// the file it is made from. Returns the status when refused.
std::optional<int> RefuseOutputOverItself(const std::string& path, const std::string& output) {
  if (output.empty() || !SameFile(path, output)) return std::nullopt;
  return CliUsageError("--output " + output + " is " + path +
                       " itself; leave --output out to change it in place, or, while it runs, "
                       "write a copy and move that over it");
}

// Opens the binary (for writing when it is changed in place) and checks its
// table. Returns the status when that fails, after saying why.
std::optional<int> OpenBinary(const std::string& path, bool inPlace, TableFile& file) {
  std::string cause;
  if (!OpenTableFile(path, inPlace ? DosAccess::ReadWrite : DosAccess::ReadOnly, file, cause)) {
    if (DosLastErrno == ETXTBSY && inPlace)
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
  return std::nullopt;
}

// The change made to table; done says what was done. Returns the status when
// the table refuses it (nothing written), after saying why.
std::optional<int> ChangeTable(const std::string& path, const Change& change, KeyTable& table,
                               std::string& done) {
  if (change.What == Change::Reset) {
    table = DefaultKeyTable();
    done = "key table reset";
    return std::nullopt;
  }
  const std::string keys =
      KeyBytesName(change.Keys.Bytes, change.Keys.ByteCount, CliLocaleEncoding());
  bool changed = false;
  std::string cause;
  if (!BindKeys(table, change.Keys, change.Command, changed, cause)) {
    CliReport(path, cause + "; nothing written");
    return ExitUsage;
  }
  done = change.Command == 0 ? (changed ? "unbound " + keys : keys + " was not bound")
                             : "bound " + keys + " to " + CommandName(change.Command);
  if (change.Command != 0 && InstallerUnbindsKeys(table, change.Keys))
    CliReport("warning", keys +
                             " is unbound by veldox-install every time it runs, so this "
                             "binding has no effect on its form");
  return std::nullopt;
}

// The changed table into a copy at output, or in place.
int WriteTable(TableFile& file, const KeyTable& table, const std::string& output,
               const std::string& done) {
  const std::string& path = file.Session.Name;
  std::string cause;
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

int Apply(const std::string& path, const std::string& output, const Change& change) {
  if (auto refused = RefuseOutputOverItself(path, output)) return *refused;
  TableFile file;
  if (auto failed = OpenBinary(path, output.empty(), file)) return *failed;
  KeyTable table = file.Table;
  std::string done;
  if (auto refused = ChangeTable(path, change, table, done)) {
    CloseTableFile(file);
    return *refused;
  }
  return WriteTable(file, table, output, done);
}

// ---- the subcommands, each with its options ----

class ShowCommand : public CliSubcommand {
 public:
  ShowCommand() : CliSubcommand("show", "list the bindings", "show   [--json] [BINARY]") {}
  void Define(CLI::App& command) override {
    command.add_flag("--json", json_);
    command.add_option("BINARY", binary_);
  }
  int Run(const CliWords&) override {
    return Show(binary_.empty() ? DefaultBinary() : binary_, json_);
  }

 private:
  bool json_ = false;
  std::string binary_;
};

// bind, unbind and reset: a change to BINARY, in place or into --output NEW.
class ChangeCommand : public CliSubcommand {
 public:
  using CliSubcommand::CliSubcommand;
  void Define(CLI::App& command) override {
    command.add_option("--output", output_);
    command.add_option("BINARY", binary_)->required();
  }
  int Run(const CliWords&) override {
    Change change;
    if (auto refused = Describe(change)) return *refused;
    return Apply(binary_, output_, change);
  }

 protected:
  // The change asked for; the status when it cannot be made.
  virtual std::optional<int> Describe(Change& change) = 0;

 private:
  std::string output_, binary_;
};

// unbind, and the start of bind: a change to the KEYS given.
class KeysCommand : public ChangeCommand {
 public:
  using ChangeCommand::ChangeCommand;
  void Define(CLI::App& command) override {
    ChangeCommand::Define(command);
    command.add_option("KEYS", keys_)->required();
  }

 protected:
  std::optional<int> Describe(Change& change) override {
    std::string why;
    auto sequence = ParseKeys(keys_, why, CliLocaleEncoding());
    if (!sequence) return CliUsageError(why);
    change.Keys = *sequence;
    return std::nullopt;
  }

 private:
  std::string keys_;
};

class UnbindCommand : public KeysCommand {
 public:
  UnbindCommand() : KeysCommand("unbind", "unbind KEYS", "unbind [--output NEW] BINARY KEYS") {}
};

class BindCommand : public KeysCommand {
 public:
  BindCommand()
      : KeysCommand("bind", "bind KEYS to COMMAND", "bind   [--output NEW] BINARY KEYS COMMAND") {}
  void Define(CLI::App& command) override {
    KeysCommand::Define(command);
    command.add_option("COMMAND", command_)->required();
  }

 protected:
  std::optional<int> Describe(Change& change) override {
    if (auto refused = KeysCommand::Describe(change)) return refused;
    auto code = ParseCommand(command_);
    if (!code)
      return CliUsageError("unknown command " + command_ + "; the commands are listed by --help");
    change.Command = *code;
    return std::nullopt;
  }

 private:
  std::string command_;
};

class ResetCommand : public ChangeCommand {
 public:
  ResetCommand()
      : ChangeCommand("reset", "put back the default bindings", "reset  [--output NEW] BINARY") {}

 protected:
  std::optional<int> Describe(Change& change) override {
    change.What = Change::Reset;
    return std::nullopt;
  }
};

// What --help says after the usage lines: the about text, then the command
// names indented by two.
std::string About() {
  std::string about = kAbout;
  const std::string names = CommandNameList();
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t nl = std::min(names.find('\n', at), names.size());
    about += "  " + names.substr(at, nl - at) + "\n";
    at = nl + 1;
  }
  return about + "See veldox-keys(1).\n";
}

}  // namespace

std::unique_ptr<CliCommandLine> KeysCommandLine() {
  std::vector<std::unique_ptr<CliSubcommand>> commands;
  commands.push_back(std::make_unique<ShowCommand>());
  commands.push_back(std::make_unique<BindCommand>());
  commands.push_back(std::make_unique<UnbindCommand>());
  commands.push_back(std::make_unique<ResetCommand>());
  return std::make_unique<CliCommandLine>("veldox-keys", std::move(commands), About());
}

int RunKeys(const std::vector<std::string>& args) {
  CliProgramName = "veldox-keys";
  return CliRunSubcommand(*KeysCommandLine(), CliWords{args, {}, false});
}
