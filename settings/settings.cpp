#include "settings/settings.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "cli/target.h"
#include "cli/text.h"
#include "record/settings_block.h"
#include "screen/exit_status.h"
#include "settings/values.h"

namespace {

// What --help says after the subcommands' usage lines.
constexpr std::string_view kAbout =
    "\n"
    "Reads, sets, compares and copies the eight settings that VELDOX keeps inside\n"
    "its executable, without the form. NAME is ListCommand, ArcCommand, LzhCommand,\n"
    "ZipCommand, ZooCommand, PakCommand, MacroFile or TempPath (any case), or list,\n"
    "arc, lzh, zip, zoo, pak, macro, temp. show prints NAME=VALUE lines that set\n"
    "--from reads back (--from - is standard input).\n"
    "\n"
    "Exit status: 0 done (diff: no difference), 1 a target failed (diff: they\n"
    "differ), 2 a usage or value error (nothing written), 3 diff could not read a\n"
    "target. See veldox-settings(1).\n";

// An open target and its block.
struct Target {
  explicit Target(std::string name) : Name(std::move(name)) {}
  std::string Name;
  CliTarget Session;
  SettingsBlock Block{};
};

// Opens the target, finds its block and loads it. On failure the cause is
// reported, the target is closed, and the result is false.
bool Load(Target& t, DosAccess access) {
  CliTarget& s = t.Session;
  if (s.Open(t.Name, access) && s.Locate(Settings.SignatureTag, kSettingsTagLength) &&
      s.Load(&t.Block, kSettingsBlockLength))
    return true;
  s.CloseUntouched();
  CliReport(t.Name, s.Cause);
  return false;
}

ShortString<79>& MemberOf(SettingsBlock& block, std::size_t index) {
  return block.*(SettingsMembers[index].Member);
}
const ShortString<79>& MemberOf(const SettingsBlock& block, std::size_t index) {
  return block.*(SettingsMembers[index].Member);
}

struct Change {
  std::size_t Index;  // into SettingsMembers
  std::string Old;    // code page 437 bytes
  std::string New;
};

// The members whose stored value is not the one wanted. A length byte over
// 79 counts as a difference even where the value read (cut to 79) is the
// same, since writing the value mends the byte.
std::vector<Change> ChangesFor(const SettingsBlock& block, const WantedSettings& wanted) {
  std::vector<Change> changes;
  for (std::size_t i = 0; i < kSettingsMemberCount; ++i) {
    if (!wanted.Values[i]) continue;
    const ShortString<79>& s = MemberOf(block, i);
    if (s.View() != *wanted.Values[i] || s.Len != wanted.Values[i]->size())
      changes.push_back({i, s.Str(), *wanted.Values[i]});
  }
  return changes;
}

// The new values go over the old ones; the bytes beyond each new length are
// kept as they were, as the form keeps them.
void Apply(SettingsBlock& block, const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    ShortString<79>& s = MemberOf(block, c.Index);
    std::memcpy(s.Data, c.New.data(), c.New.size());
    s.Len = static_cast<std::uint8_t>(c.New.size());
  }
}

// Text output in the locale's encoding. Counts what it could not show.
struct TextOut {
  CliEncoding Encoding = CliLocaleEncoding();
  std::size_t Lost = 0;

  std::string operator()(std::string_view bytes) {
    std::size_t lost = 0;
    std::string text = Cp437ToText(bytes, Encoding, &lost);
    Lost += lost;
    return text;
  }
  // After a target's text: says so when some bytes could not be shown.
  void Warn(const std::string& target) {
    if (Lost == 0) return;
    CliReport(target, CliCount(Lost, "byte") + (Lost == 1 ? " has" : " have") +
                          " no character in this locale and " + (Lost == 1 ? "is" : "are") +
                          " shown as '?', so this output does not read back unchanged (use a "
                          "UTF-8 locale or --json for the exact values)");
    Lost = 0;
  }
};

std::string Json(std::string_view bytes) { return Cp437ToText(bytes, CliEncoding::Utf8); }

CliJson ChangesJson(const std::vector<Change>& changes) {
  CliJson object = CliJson::object();
  for (const Change& c : changes)
    object[std::string(SettingsMembers[c.Index].Name)] = {{"old", Json(c.Old)},
                                                          {"new", Json(c.New)}};
  return object;
}

void PrintChanges(const std::vector<Change>& changes, TextOut& text) {
  for (const Change& c : changes)
    std::cout << SettingsMembers[c.Index].Name << ": " << text(c.Old) << " -> " << text(c.New)
              << '\n';
}

// ---- show ----

int Show(const std::vector<std::string>& targets, bool json) {
  int status = ExitDone;
  std::optional<CliJsonArray> array;
  if (json) array.emplace(std::cout);
  TextOut text;
  for (const std::string& name : targets) {
    Target t(name);
    if (!Load(t, DosAccess::ReadOnly)) {
      status = ExitTargetFailed;
      continue;
    }
    t.Session.CloseUntouched();
    if (json) {
      CliJson settings = CliJson::object();
      for (std::size_t i = 0; i < kSettingsMemberCount; ++i)
        settings[std::string(SettingsMembers[i].Name)] = Json(MemberOf(t.Block, i).View());
      array->Add({{"target", name}, {"position", t.Session.Position}, {"settings", settings}});
      continue;
    }
    if (targets.size() > 1) std::cout << "# " << CliEscape(name) << '\n';
    for (std::size_t i = 0; i < kSettingsMemberCount; ++i)
      std::cout << SettingsMembers[i].Name << '=' << text(MemberOf(t.Block, i).View()) << '\n';
    text.Warn(name);
  }
  return status;
}

// ---- set and copy ----

struct SetOptions {
  bool KeepDate = false;
  bool DryRun = false;
  CliJsonArray* Json = nullptr;  // --dry-run --json
};

// Gives one target the wanted values. Reports its own failure. A dry run
// opens the target as the real run does, for writing and under the lock, so
// that it fails where the real run would, and then writes nothing.
bool SetOne(const std::string& name, const WantedSettings& wanted, const SetOptions& o,
            TextOut& text) {
  Target t(name);
  if (!Load(t, DosAccess::ReadWrite)) return false;
  const std::vector<Change> changes = ChangesFor(t.Block, wanted);
  if (o.DryRun || changes.empty()) {
    // Nothing to write: the target is closed as it was found, date and all.
    t.Session.CloseUntouched();
    if (o.Json != nullptr) {
      o.Json->Add({{"target", name}, {"changes", ChangesJson(changes)}});
    } else if (changes.empty()) {
      std::cout << CliEscape(name) << ": unchanged\n";
    } else {
      std::cout << CliEscape(name) << ": would change " << CliCount(changes.size(), "setting")
                << '\n';
      PrintChanges(changes, text);
      text.Warn(name);
    }
    return true;
  }

  Apply(t.Block, changes);
  // Closing commits the bytes; a commit that fails has not stored them.
  // --keep-date: the exact time it had, not the stamp's even seconds; else
  // today's date, the time of day kept, as the installer dates it.
  if (!t.Session.Store(&t.Block) || !t.Session.Close(o.KeepDate ? CliDate::Kept : CliDate::Today)) {
    CliReport(name, t.Session.Cause);
    return false;
  }
  std::cout << CliEscape(name) << ": changed " << CliCount(changes.size(), "setting") << '\n';
  return true;
}

int SetAll(const std::vector<std::string>& targets, const WantedSettings& wanted, SetOptions o) {
  int status = ExitDone;
  TextOut text;
  for (const std::string& name : targets)
    if (!SetOne(name, wanted, o, text)) status = ExitTargetFailed;
  return status;
}

// ---- diff ----

int Diff(const std::string& name, const WantedSettings& wanted, bool json) {
  Target t(name);
  if (!Load(t, DosAccess::ReadOnly)) return ExitCompareTrouble;
  t.Session.CloseUntouched();
  const std::vector<Change> changes = ChangesFor(t.Block, wanted);
  if (json) {
    CliJsonArray array(std::cout);
    array.Add({{"target", name}, {"changes", ChangesJson(changes)}});
  } else {
    TextOut text;
    PrintChanges(changes, text);
    text.Warn(name);
  }
  return changes.empty() ? ExitDone : ExitDiffers;
}

// The values of the command line over those of --from (or --against's
// target). Returns the exit status on a failure.
std::optional<int> Wanted(const std::vector<std::string>& assignments, const std::string& from,
                          WantedSettings& wanted) {
  const CliEncoding encoding = CliLocaleEncoding();
  WantedSettings fromFile, fromWords;
  bool good = true;
  if (!from.empty()) good &= ReadSettingsFile(from, encoding, fromFile);
  good &= ReadAssignments(assignments, encoding, fromWords);
  if (!good) return ExitUsage;
  wanted = fromFile;
  wanted.Overlay(fromWords);
  return std::nullopt;
}

// Wanted, for a command whose targets follow "--" (set, diff).
std::optional<int> WantedBeforeTargets(std::string_view command,
                                       const std::vector<std::string>& assignments,
                                       const std::string& from, const CliWords& words,
                                       WantedSettings& wanted) {
  if (auto failed = Wanted(assignments, from, wanted)) return failed;
  if (!words.DoubleDash || words.After.empty())
    return CliUsageError(std::string(command) + ": no TARGET given after --");
  return std::nullopt;
}

// ---- the subcommands, each with its options ----

class ShowCommand : public CliSubcommand {
 public:
  ShowCommand() : CliSubcommand("show", "print the settings", "show   [--json] TARGET...") {}
  void Define(CLI::App& command) override {
    command.add_flag("--json", json_);
    command.add_option("TARGET", targets_);
  }
  int Run(const CliWords& words) override {
    // Targets may follow a "--" as well.
    targets_.insert(targets_.end(), words.After.begin(), words.After.end());
    if (targets_.empty()) return CliUsageError("show: no TARGET given");
    return Show(targets_, json_);
  }

 private:
  bool json_ = false;
  std::vector<std::string> targets_;
};

// set and copy: the commands that write targets, with their options for it.
class WritingCommand : public CliSubcommand {
 public:
  using CliSubcommand::CliSubcommand;

 protected:
  void DefineWriting(CLI::App& command) {
    command.add_flag("--keep-date", keepDate_);
    CLI::Option* dryRun = command.add_flag("--dry-run", dryRun_);
    command.add_flag("--json", json_)->needs(dryRun);
  }
  int Write(const std::vector<std::string>& targets, const WantedSettings& wanted) const {
    std::optional<CliJsonArray> array;
    if (json_) array.emplace(std::cout);
    return SetAll(targets, wanted, SetOptions{keepDate_, dryRun_, array ? &*array : nullptr});
  }

 private:
  bool keepDate_ = false, dryRun_ = false, json_ = false;
};

class SetCommand : public WritingCommand {
 public:
  SetCommand()
      : WritingCommand("set", "change settings",
                       "set    [--keep-date] [--dry-run [--json]] [--from FILE] [NAME=VALUE]... -- "
                       "TARGET...") {}
  void Define(CLI::App& command) override {
    DefineWriting(command);
    command.add_option("--from", from_);
    command.add_option("NAME=VALUE", assignments_);
  }
  int Run(const CliWords& words) override {
    WantedSettings wanted;
    if (auto failed = WantedBeforeTargets("set", assignments_, from_, words, wanted))
      return *failed;
    if (wanted.Empty()) return CliUsageError("set: no settings given");
    return Write(words.After, wanted);
  }

 private:
  std::string from_;
  std::vector<std::string> assignments_;
};

class DiffCommand : public CliSubcommand {
 public:
  DiffCommand()
      : CliSubcommand("diff", "compare settings",
                      "diff   [--json] [--from FILE | --against OTHER] [NAME=VALUE]... -- TARGET") {
  }
  void Define(CLI::App& command) override {
    command.add_flag("--json", json_);
    CLI::Option* from = command.add_option("--from", from_);
    command.add_option("--against", against_)->excludes(from);
    command.add_option("NAME=VALUE", assignments_);
  }
  int Run(const CliWords& words) override {
    WantedSettings wanted;
    if (auto failed = WantedBeforeTargets("diff", assignments_, from_, words, wanted))
      return *failed;
    if (words.After.size() != 1) return CliUsageError("diff: compares one TARGET");
    if (!against_.empty()) {
      Target other(against_);
      if (!Load(other, DosAccess::ReadOnly)) return ExitCompareTrouble;
      other.Session.CloseUntouched();
      WantedSettings theirs = AllSettingsOf(other.Block);
      theirs.Overlay(wanted);
      wanted = theirs;
    }
    if (wanted.Empty()) return CliUsageError("diff: nothing to compare with");
    return Diff(words.After[0], wanted, json_);
  }

 private:
  bool json_ = false;
  std::string from_, against_;
  std::vector<std::string> assignments_;
};

class CopyCommand : public WritingCommand {
 public:
  CopyCommand()
      : WritingCommand("copy", "copy the settings of one target to others",
                       "copy   [--keep-date] [--dry-run [--json]] FROM TARGET...") {}
  void Define(CLI::App& command) override {
    DefineWriting(command);
    command.add_option("FROM TARGET", names_);
  }
  int Run(const CliWords& words) override {
    names_.insert(names_.end(), words.After.begin(), words.After.end());
    if (names_.size() < 2) return CliUsageError("copy: FROM and a TARGET needed");
    Target source(names_[0]);
    if (!Load(source, DosAccess::ReadOnly)) return ExitTargetFailed;  // nothing written
    source.Session.CloseUntouched();
    return Write(std::vector<std::string>(names_.begin() + 1, names_.end()),
                 AllSettingsOf(source.Block));
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<CliCommandLine> SettingsCommandLine() {
  std::vector<std::unique_ptr<CliSubcommand>> commands;
  commands.push_back(std::make_unique<ShowCommand>());
  commands.push_back(std::make_unique<SetCommand>());
  commands.push_back(std::make_unique<DiffCommand>());
  commands.push_back(std::make_unique<CopyCommand>());
  return std::make_unique<CliCommandLine>("veldox-settings", std::move(commands), kAbout);
}

int RunSettings(const std::vector<std::string>& args) {
  CliProgramName = "veldox-settings";
  return CliRunSubcommand(*SettingsCommandLine(), CliSplitAtDoubleDash(args));
}
