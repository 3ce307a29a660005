// The Ansible collection in ansible/, end to end through the real tools: each
// test builds it with ansible-galaxy into a scratch folder of its own, installs
// it from there offline, and runs its module with ansible-playbook on several
// hosts of this machine (connection local), each with its own folder of
// targets. The module runs the built veldox-settings, found on PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "record/settings_block.h"
#include "tests/support/date_checks.h"
#include "tests/support/files.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

using nlohmann::json;

const std::string kModule = "veldox.settings.veldox_settings";
constexpr std::size_t kBlockAt = 8192;  // make-target's default offset
// 2020-06-15, with even seconds as a DOS date stamp keeps them.
constexpr std::int64_t kOldDate = 1592216430;

const std::map<std::string, std::size_t> kMemberAt = {
    {"ListCommand", offsetof(SettingsBlock, ListCommand)},
    {"ArcCommand", offsetof(SettingsBlock, ArcCommand)},
    {"LzhCommand", offsetof(SettingsBlock, LzhCommand)},
    {"ZipCommand", offsetof(SettingsBlock, ZipCommand)},
    {"ZooCommand", offsetof(SettingsBlock, ZooCommand)},
    {"PakCommand", offsetof(SettingsBlock, PakCommand)},
    {"MacroFile", offsetof(SettingsBlock, MacroFile)},
    {"TempPath", offsetof(SettingsBlock, TempPath)},
};

// The settings the playbook asks for, by the names a user would write
// (short forms and odd case), and the bytes each must become: code page 437
// glyphs, a control byte given as its glyph, text the shell would expand, an
// empty value and one of the full 79 characters.
const std::string kLong79 = "C:\\" + std::string(76, 'T');
const json kWanted = {
    {"zip", "pkunzip -d \u00e9\u2591\u263a"},
    {"LIST", "dir /o ~ $HOME"},
    {"MacroFile", ""},
    {"temp", kLong79},
};
const std::map<std::string, std::string> kWantedBytes = {
    {"ZipCommand", "pkunzip -d \x82\xb0\x01"},
    {"ListCommand", "dir /o ~ $HOME"},
    {"MacroFile", ""},
    {"TempPath", kLong79},
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// bytes with the block's members set to values (code page 437), each as the
// program stores it: the length byte and the characters, the bytes past the
// new length kept.
std::vector<std::uint8_t> WithMembers(std::vector<std::uint8_t> bytes,
                                      const std::map<std::string, std::string>& values,
                                      std::size_t blockAt = kBlockAt) {
  for (const auto& [name, value] : values) {
    const std::size_t at = blockAt + kMemberAt.at(name);
    bytes.at(at) = static_cast<std::uint8_t>(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
      bytes.at(at + 1 + i) = static_cast<std::uint8_t>(value[i]);
  }
  return bytes;
}

struct Result {
  int Status = -1;
  std::string Out, Err;
};

std::ostream& operator<<(std::ostream& os, const Result& r) {
  return os << "status " << r.Status << "\n--- stdout\n" << r.Out << "\n--- stderr\n" << r.Err;
}

class AnsibleCollection : public ::testing::Test {
 protected:
  TempDir dir_;

  void SetUp() override {
    for (const char* d : {"home", "tmp", "collections", "dist", "tree", "hosts"})
      ASSERT_EQ(mkdir(dir_.File(d).c_str(), 0755), 0) << d;
    // An empty configuration, so that no ansible.cfg of the machine counts.
    WriteText(dir_.File("ansible.cfg"), "[defaults]\n");
    const Result found =
        Run("command -v ansible-playbook && command -v ansible-galaxy && command -v ansible-doc");
    ASSERT_EQ(found.Status, 0)
        << "ansible-core is missing: tools/install-deps.sh test installs it\n"
        << found;
    const Result built = Run("ansible-galaxy collection build " +
                             ShellQuote(VELDOX_SOURCE_DIR "/ansible") + " --output-path dist");
    ASSERT_EQ(built.Status, 0) << built;
    const Result installed =
        Run("ansible-galaxy collection install --offline -p collections "
            "dist/veldox-settings-1.0.0.tar.gz");
    ASSERT_EQ(installed.Status, 0) << installed;
  }

  // Runs a command line in the scratch folder with no standard input, with
  // ansible's configuration, home and temporary files all inside it, in a
  // UTF-8 locale (ansible's own needs one) and with the build on PATH.
  Result Run(const std::string& command) const {
    const std::string d = dir_.Path();
    const std::string env = "export HOME=" + ShellQuote(d + "/home") +
                            " ANSIBLE_CONFIG=" + ShellQuote(d + "/ansible.cfg") +
                            " ANSIBLE_HOME=" + ShellQuote(d + "/home/.ansible") +
                            " ANSIBLE_LOCAL_TEMP=" + ShellQuote(d + "/tmp") +
                            " ANSIBLE_REMOTE_TEMP=" + ShellQuote(d + "/tmp") +
                            " ANSIBLE_COLLECTIONS_PATH=" + ShellQuote(d + "/collections") +
                            " ANSIBLE_CALLBACK_TREE_DIR=" + ShellQuote(d + "/tree") +
                            " ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 LC_ALL=C.UTF-8"
                            " PATH=" VELDOX_BINARY_DIR ":\"$PATH\"; ";
    Result r;
    r.Out = RunCapture("cd " + ShellQuote(d) + " && " + env + "{ " + command + "; } </dev/null 2>" +
                           ShellQuote(d + "/stderr"),
                       &r.Status);
    r.Err = ReadText(d + "/stderr");
    return r;
  }

  // A sample target HOST/NAME made with make-target OPTIONS, dated kOldDate.
  std::string Target(const std::string& host, const std::string& name,
                     const std::vector<std::string>& options = {}) {
    const std::string folder = dir_.File("hosts/" + host);
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/" + name;
    MakeSampleTarget(path, options);
    SetFileMtime(path, kOldDate);
    return path;
  }

  // The inventory: every host local, with its variables.
  void Inventory(const std::map<std::string, json>& hosts) const {
    json inv = {{"all",
                 {{"vars",
                   {{"ansible_connection", "local"},
                    {"ansible_python_interpreter", "{{ ansible_playbook_python }}"}}},
                  {"hosts", json::object()}}}};
    for (const auto& [name, vars] : hosts) inv["all"]["hosts"][name] = vars;
    WriteText(dir_.File("inventory.yml"), inv.dump(2));
  }

  // ansible-playbook with a playbook of tests/ansible and extra variables;
  // each host's last result is then in Outcome(host).
  Result Playbook(const std::string& playbook, const json& extra,
                  const std::string& flags = "") const {
    WriteText(dir_.File("extra.json"), extra.dump());
    return Run(
        "rm -rf tree && mkdir tree && ANSIBLE_CALLBACKS_ENABLED=tree ansible-playbook -i "
        "inventory.yml -e @extra.json " +
        flags + " " + ShellQuote(VELDOX_SOURCE_DIR "/tests/ansible/e2e/" + playbook));
  }

  json Outcome(const std::string& host) const {
    const std::string text = ReadText(dir_.File("tree/" + host));
    json outcome = json::parse(text, nullptr, false);
    if (outcome.is_object()) return outcome;
    ADD_FAILURE() << host << ": no result from the last run: " << text;
    return json::object();
  }
};

// A host's counters in the play recap: ok, changed, failed ...
std::map<std::string, int> Recap(const std::string& out, const std::string& host) {
  std::map<std::string, int> counters;
  const std::size_t recap = out.find("PLAY RECAP");
  const std::size_t line = out.find("\n" + host + " ", recap);
  if (recap == std::string::npos || line == std::string::npos) return counters;
  std::istringstream words(out.substr(line + 1, out.find('\n', line + 1) - line - 1));
  for (std::string word; words >> word;)
    if (const std::size_t eq = word.find('='); eq != std::string::npos)
      counters[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
  return counters;
}

// The targets of a result, by path.
std::map<std::string, json> TargetsOf(const json& outcome) {
  std::map<std::string, json> byPath;
  if (outcome.contains("targets"))
    for (const json& t : outcome["targets"]) byPath[t.value("path", "")] = t;
  return byPath;
}

TEST_F(AnsibleCollection, FirstRunSetsEveryTargetAndTheSecondChangesNothing) {
  // alpha's own locale is Latin-1, which the module must not hand on to
  // veldox-settings; gamma keeps dates and names the program instead of
  // finding it on PATH.
  const std::string locales = dir_.File("locales");
  const Result made =
      Run("mkdir -p " + ShellQuote(locales) + " && localedef -i en_US -f ISO-8859-1 " +
          ShellQuote(locales + "/en_US.ISO-8859-1") + " && LOCPATH=" + ShellQuote(locales) +
          " LC_ALL=en_US.ISO-8859-1 locale charmap");
  ASSERT_EQ(made.Out, "ISO-8859-1\n") << made;
  const std::map<std::string, std::vector<std::string>> targets = {
      {"alpha", {Target("alpha", "one.exe"), Target("alpha", "two.exe", {"--set", "zip=old"})}},
      {"beta", {Target("beta", "veldox.exe", {"--offset", "300000", "--fill-tail", "0x41"})}},
      {"gamma", {Target("gamma", "one.exe"), Target("gamma", "two.exe")}},
  };
  Inventory({
      {"alpha",
       {{"veldox_targets", targets.at("alpha")},
        {"host_environment",
         {{"LOCPATH", locales}, {"LC_ALL", "en_US.ISO-8859-1"}, {"LANG", "en_US.ISO-8859-1"}}}}},
      {"beta", {{"veldox_targets", targets.at("beta")}}},
      {"gamma",
       {{"veldox_targets", targets.at("gamma")},
        {"veldox_keep_date", true},
        {"veldox_executable", VELDOX_BINARY_DIR "/veldox-settings"}}},
  });
  std::map<std::string, std::vector<std::uint8_t>> expected;
  for (const auto& [host, paths] : targets)
    for (const std::string& path : paths)
      expected[path] =
          WithMembers(ReadBytes(path), kWantedBytes, host == "beta" ? 300000 : kBlockAt);

  const Result first = Playbook("settings.yml", {{"veldox_wanted", kWanted}});
  ASSERT_EQ(first.Status, 0) << first;
  for (const auto& [host, paths] : targets) {
    const json outcome = Outcome(host);
    EXPECT_EQ(outcome.value("changed", false), true) << host << ": " << outcome.dump(2);
    const std::map<std::string, json> reported = TargetsOf(outcome);
    for (const std::string& path : paths) {
      EXPECT_EQ(ReadBytes(path), expected[path]) << path;
      if (host == "gamma")
        EXPECT_EQ(FileMtime(path), kOldDate) << path << ": keep_date did not keep the date";
      else
        ExpectTodayAtTimeOf(path, kOldDate);
      ASSERT_TRUE(reported.count(path)) << outcome.dump(2);
      const json& t = reported.at(path);
      EXPECT_EQ(t.value("changed", false), true) << t.dump(2);
      EXPECT_EQ(t["settings"]["ZipCommand"]["new"], "pkunzip -d \u00e9\u2591\u263a") << t.dump(2);
      EXPECT_EQ(t["settings"]["TempPath"], json({{"old", "C:\\"}, {"new", kLong79}})) << t.dump(2);
    }
  }
  EXPECT_EQ(TargetsOf(Outcome("alpha"))[targets.at("alpha")[1]]["settings"]["ZipCommand"]["old"],
            "old");

  for (const auto& [host, paths] : targets)
    for (const std::string& path : paths) SetFileMtime(path, kOldDate);
  const Result second = Playbook("settings.yml", {{"veldox_wanted", kWanted}});
  ASSERT_EQ(second.Status, 0) << second;
  for (const auto& [host, paths] : targets) {
    const json outcome = Outcome(host);
    EXPECT_EQ(outcome.value("changed", true), false) << host << ": " << outcome.dump(2);
    for (const std::string& path : paths) {
      EXPECT_EQ(ReadBytes(path), expected[path]) << path;
      EXPECT_EQ(FileMtime(path), kOldDate) << path << ": an unchanged target was written";
      EXPECT_EQ(TargetsOf(outcome)[path], json({{"path", path},
                                                {"changed", false},
                                                {"settings", json::object()},
                                                {"failed", false}}));
    }
  }
}

TEST_F(AnsibleCollection, CheckModeWritesNothingAndDiffModeShowsEachChange) {
  const std::string one = Target("alpha", "one.exe", {"--set", "zip=pkunzip"});
  const std::string two = Target("beta", "two.exe", {"--set", "zip=pkunzip -d \x82\xb0\x01"});
  const std::vector<std::uint8_t> oneBefore = ReadBytes(one), twoBefore = ReadBytes(two);
  Inventory({{"alpha", {{"veldox_targets", {one}}}}, {"beta", {{"veldox_targets", {two}}}}});

  const Result run = Playbook("settings.yml", {{"veldox_wanted", kWanted}}, "--check --diff");
  ASSERT_EQ(run.Status, 0) << run;
  EXPECT_EQ(ReadBytes(one), oneBefore);
  EXPECT_EQ(ReadBytes(two), twoBefore);
  EXPECT_EQ(FileMtime(one), kOldDate);
  EXPECT_EQ(FileMtime(two), kOldDate);
  for (const std::string& line : {
           "--- before: " + one,
           "+++ after: " + one,
           std::string("-ZipCommand=pkunzip\n"),
           std::string("+ZipCommand=pkunzip -d \u00e9\u2591\u263a\n"),
           std::string("-TempPath=C:\\\n"),
           "+TempPath=" + kLong79 + "\n",
           std::string("-ListCommand=C:\\UTIL\\ML.EXE\n"),
           std::string("+ListCommand=dir /o ~ $HOME\n"),
           std::string("-MacroFile=C:\\UTIL\\VELDOX.MAC\n"),
           std::string("+MacroFile=\n"),
           "--- before: " + two,
       })
    EXPECT_NE(run.Out.find(line), std::string::npos) << "no line " << line << " in\n" << run.Out;
  // two already holds the ZipCommand asked for: it is not among its changes.
  const std::map<std::string, json> reported = TargetsOf(Outcome("beta"));
  EXPECT_EQ(reported.at(two)["changed"], true);
  EXPECT_FALSE(reported.at(two)["settings"].contains("ZipCommand")) << reported.at(two).dump(2);
  EXPECT_EQ(reported.at(two)["settings"].size(), 3u) << reported.at(two).dump(2);
}

TEST_F(AnsibleCollection, BadTargetsFailTheirHostAfterItsOtherTargetsAreSet) {
  const std::string a = Target("alpha", "veldox.exe");
  const std::string missing = dir_.File("hosts/beta/missing.exe");
  const std::string noBlock = Target("beta", "noblock.exe", {"--no-block"});
  const std::string good = Target("beta", "good.exe");
  const std::string locked = Target("beta", "locked.exe");
  const std::string g = Target("gamma", "veldox.exe");
  Inventory({
      {"alpha", {{"veldox_targets", {a}}}},
      {"beta", {{"veldox_targets", {missing, noBlock, good, locked}}}},
      {"gamma", {{"veldox_targets", {g}}}},
  });
  const std::vector<std::uint8_t> before = ReadBytes(a);  // all made alike
  const std::vector<std::uint8_t> noBlockBefore = ReadBytes(noBlock);
  const std::vector<std::uint8_t> expected = WithMembers(before, kWantedBytes);

  // Another writer holds locked.exe, as veldox-install or a script with
  // flock(1) would: veldox-settings may read it but not set it.
  const int held = open(locked.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const Result run = Playbook("settings.yml", {{"veldox_wanted", kWanted}});
  close(held);

  EXPECT_EQ(run.Status, 2) << run;  // ansible-playbook: a host failed
  for (const std::string& path : {a, good, g}) EXPECT_EQ(ReadBytes(path), expected) << path;
  EXPECT_EQ(ReadBytes(locked), before);
  EXPECT_EQ(FileMtime(locked), kOldDate);
  EXPECT_EQ(ReadBytes(noBlock), noBlockBefore);
  EXPECT_EQ(FileMtime(noBlock), kOldDate);
  EXPECT_FALSE(std::ifstream(missing).good()) << "a missing target was created";

  for (const char* host : {"alpha", "gamma"})
    EXPECT_EQ(Recap(run.Out, host), (std::map<std::string, int>{{"ok", 1},
                                                                {"changed", 1},
                                                                {"unreachable", 0},
                                                                {"failed", 0},
                                                                {"skipped", 0},
                                                                {"rescued", 0},
                                                                {"ignored", 0}}))
        << host << ":\n"
        << run.Out;
  EXPECT_EQ(Recap(run.Out, "beta")["failed"], 1) << run.Out;
  const json beta = Outcome("beta");
  EXPECT_TRUE(beta.value("changed", false)) << "good.exe was set: " << beta.dump(2);
  const std::string msg = beta.value("msg", "");
  for (const std::string& cause : {missing + ": no such file", noBlock + ": no settings block",
                                   locked + ": being edited", std::string("3 of 4 targets failed")})
    EXPECT_NE(msg.find(cause), std::string::npos) << "no \"" << cause << "\" in: " << msg;
  std::map<std::string, json> reported = TargetsOf(beta);
  for (const std::string& path : {missing, noBlock, locked}) {
    EXPECT_EQ(reported[path]["failed"], true) << reported[path].dump(2);
    EXPECT_EQ(reported[path]["changed"], false) << reported[path].dump(2);
    EXPECT_NE(reported[path].value("msg", "").find(path), std::string::npos)
        << reported[path].dump(2);
  }
  EXPECT_EQ(reported[good]["failed"], false) << reported[good].dump(2);
  EXPECT_EQ(reported[good]["changed"], true) << reported[good].dump(2);
}

TEST_F(AnsibleCollection, RefusedOptionsFailEveryHostWithNothingWritten) {
  const std::string a = Target("alpha", "veldox.exe");
  const std::string b = Target("beta", "veldox.exe");
  Inventory({{"alpha", {{"veldox_targets", {a}}}}, {"beta", {{"veldox_targets", {b}}}}});
  const std::vector<std::uint8_t> before = ReadBytes(a);
  struct Case {
    json Settings;
    std::string Says;  // a piece of the task's message
    std::string Executable{};
    json Path{};  // the targets, when not the host's own
  };
  // Each case also sets a good value first, which must not be written either.
  const std::vector<Case> cases = {
      {{{"list", "ok"}, {"temp", std::string(80, 'T')}}, "TempPath: value is 80 characters long"},
      {{{"list", "ok"}, {"colour", "blue"}}, "colour: unknown setting"},
      {{{"list", "ok"}, {"zip", "\u65e5\u672c"}}, "no code page 437 form"},
      {{{"list", "ok"}, {"ListCommand", "again"}}, "ListCommand: given twice"},
      {{{"list", "ok"}, {"zip", "tab\there"}}, "control character U+0009"},
      {{{"list", "ok"}, {"zip=", "x"}}, "'zip=' is not a setting name"},
      {{{"list", "ok"}, {"--keep-date", "x"}}, "'--keep-date' is not a setting name"},
      {{{"list", "ok"}, {"zip", 83}}, "zip: the value must be a string"},
      {{{"list", "ok"}, {"zip", true}}, "zip: the value must be a string"},
      {{{"list", "ok"}, {"zip", nullptr}}, "zip: the value must be a string"},
      {json::object(), "settings: no setting given"},
      {{{"list", "ok"}},
       "executable /nowhere/veldox-settings: no such file",
       "/nowhere/veldox-settings"},
      // A relative path names no folder a playbook knows; the absolute one
      // beside it is not written either.
      {{{"list", "ok"}},
       "path: veldox.exe: not an absolute path",
       "",
       json::array({a, "veldox.exe"})},
  };
  json items = json::array();
  for (const Case& c : cases) {
    items.push_back({{"settings", c.Settings}});
    if (!c.Executable.empty()) items.back()["executable"] = c.Executable;
    if (!c.Path.is_null()) items.back()["path"] = c.Path;
  }

  const Result run = Playbook("refused.yml", {{"veldox_cases", items}});
  ASSERT_EQ(run.Status, 0) << run;  // every error was ignored, as asked
  for (const std::string& path : {a, b}) {
    EXPECT_EQ(ReadBytes(path), before) << path;
    EXPECT_EQ(FileMtime(path), kOldDate) << path;
  }
  for (const char* host : {"alpha", "beta"}) {
    const json results = Outcome(host)["results"];
    ASSERT_EQ(results.size(), cases.size()) << host << ": " << Outcome(host).dump(2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const json& r = results[i];
      const std::string msg = r.value("msg", "");
      EXPECT_TRUE(r.value("failed", false))
          << host << " " << cases[i].Settings << ": " << r.dump(2);
      EXPECT_FALSE(r.value("changed", true)) << host << " " << cases[i].Settings;
      EXPECT_NE(msg.find(cases[i].Says), std::string::npos)
          << host << " " << cases[i].Settings << ": " << msg;
    }
  }
}

TEST_F(AnsibleCollection, DocumentationRendersAndTheExamplesAreTasks) {
  const Result text = Run("ansible-doc " + kModule);
  ASSERT_EQ(text.Status, 0) << text;
  EXPECT_EQ(text.Err, "") << "ansible-doc warned";
  for (const char* piece : {"= path", "= settings", "- keep_date", "- executable", "RETURN VALUES",
                            "EXAMPLES", "check_mode", "diff_mode"})
    EXPECT_NE(text.Out.find(piece), std::string::npos) << piece << " not in\n" << text.Out;

  // ansible-doc --json gives the blocks as parsed from YAML; a block that
  // does not parse would be missing or an error.
  const Result parsed = Run("ansible-doc --json " + kModule);
  ASSERT_EQ(parsed.Status, 0) << parsed;
  const json doc = json::parse(parsed.Out, nullptr, false)[kModule];
  ASSERT_TRUE(doc.is_object()) << parsed.Out;
  std::vector<std::string> options;
  for (const auto& [name, entry] : doc["doc"]["options"].items()) options.push_back(name);
  EXPECT_EQ(options, (std::vector<std::string>{"executable", "keep_date", "path", "settings"}));
  EXPECT_EQ(doc["doc"]["options"]["keep_date"]["default"], false);
  EXPECT_EQ(doc["doc"]["options"]["path"]["elements"], "path");
  const json& returned = doc["return"];
  EXPECT_EQ(returned["changed"]["type"], "bool");
  std::vector<std::string> perTarget;
  for (const auto& [name, entry] : returned["targets"]["contains"].items())
    perTarget.push_back(name);
  EXPECT_EQ(perTarget, (std::vector<std::string>{"changed", "failed", "msg", "path", "settings"}));

  // The examples, as the tasks of a play, must pass ansible-playbook's
  // syntax check, module name and all.
  const std::string examples = doc.value("examples", "");
  ASSERT_NE(examples.find(kModule + ":"), std::string::npos) << examples;
  std::string play = "- hosts: all\n  gather_facts: false\n  tasks:\n";
  std::istringstream lines(examples);
  for (std::string line; std::getline(lines, line);) play += "    " + line + "\n";
  WriteText(dir_.File("examples.yml"), play);
  Inventory({{"alpha", json::object()}});
  const Result check = Run("ansible-playbook -i inventory.yml --syntax-check examples.yml");
  EXPECT_EQ(check.Status, 0) << play << check;

  // So must the README's playbook.
  const std::string readme = ReadText(VELDOX_SOURCE_DIR "/README.md");
  const std::size_t section = readme.find("\n## Many machines\n");
  const std::size_t from = readme.find("```yaml\n", section);
  ASSERT_NE(section, std::string::npos);
  ASSERT_NE(from, std::string::npos);
  const std::size_t to = readme.find("```\n", from + 8);
  WriteText(dir_.File("readme.yml"), readme.substr(from + 8, to - from - 8));
  const Result readmeCheck = Run("ansible-playbook -i inventory.yml --syntax-check readme.yml");
  EXPECT_EQ(readmeCheck.Status, 0) << ReadText(dir_.File("readme.yml")) << readmeCheck;
}

TEST_F(AnsibleCollection, ArchiveAndTreeInstallHoldTheCollectionOnly) {
  const std::string files =
      "FILES.json\nMANIFEST.json\nREADME.md\nmeta/runtime.yml\nplugins/modules/"
      "veldox_settings.py\n";
  const Result archived = Run("tar -tzf dist/veldox-settings-1.0.0.tar.gz | grep -v '/$' | sort");
  ASSERT_EQ(archived.Status, 0) << archived;
  EXPECT_EQ(archived.Out, files);
  const Result listed = Run("ansible-galaxy collection list veldox.settings");
  EXPECT_EQ(listed.Status, 0) << listed;
  EXPECT_NE(listed.Out.find("veldox.settings 1.0.0"), std::string::npos) << listed;

  // Straight from the tree, as the README says (no trailing slash).
  const Result fromTree = Run("ansible-galaxy collection install --offline -p tree-install " +
                              ShellQuote(VELDOX_SOURCE_DIR "/ansible"));
  ASSERT_EQ(fromTree.Status, 0) << fromTree;
  const Result installed = Run(
      "cd tree-install/ansible_collections/veldox/settings && find . -type f | cut -c3- | sort");
  EXPECT_EQ(installed.Out, files) << installed;
}

// What galaxy.yml suggests works with ansible-core 2.14 (no trailing slash),
// and the archive the README builds at the top of the tree is no file git
// would pick up.
TEST_F(AnsibleCollection, TheSuggestedCommandsLeaveTheTreeClean) {
  const std::string galaxy = ReadText(VELDOX_SOURCE_DIR "/ansible/galaxy.yml");
  EXPECT_EQ(galaxy.find("ansible/`"), std::string::npos) << galaxy;
  EXPECT_NE(galaxy.find("collection install ./ansible`"), std::string::npos) << galaxy;
  const std::string git = "git -C " + ShellQuote(VELDOX_SOURCE_DIR);
  if (Run(git + " rev-parse --git-dir").Status != 0) GTEST_SKIP() << "the source is no git tree";
  const Result ignored = Run(git + " check-ignore -q dist/veldox-settings-1.0.0.tar.gz");
  EXPECT_EQ(ignored.Status, 0) << "dist/ is not ignored by git";
}

}  // namespace
