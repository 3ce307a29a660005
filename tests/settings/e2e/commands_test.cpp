// veldox-settings end to end: the built program on real files, its output,
// its statuses, and the bytes and dates of the targets afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "record/settings_block.h"
#include "tests/support/date_checks.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

// Runs the built veldox-settings program on sample target files and checks its status, output and
// error text, and the bytes and date it leaves behind. Each test makes its targets through
// Fixture, which gives them a fixed old date, and may then plant raw bytes in a setting with
// PutSlot. After the run, Slot and Value read the settings straight from the file, so the
// program's writing is not judged by its own reading. These helpers look for the block at one
// fixed offset, so they fit only targets built without another offset.
constexpr std::size_t kBlockAt = 8192;          // make-target's default offset
// Being far in the past, it makes a write visible: a target that was rewritten without its date
// being put back no longer has this time.
constexpr std::int64_t kOldMtime = 1000000000;  // 2001-09-09, an even second

// The member slot (length byte and 79 characters) of name in a target's bytes.
std::vector<std::uint8_t> Slot(const std::vector<std::uint8_t>& bytes, std::string_view name) {
  // The result is used at once, so name has to be one the lookup knows; the tests pass both short
  // names such as "list" and canonical ones such as "MacroFile".
  const SettingsMember* m = FindSettingsMember(name);
  // An empty block serves only to measure where the member lies: its address less the block's
  // address is its offset. A member 160 bytes into the block is thus read from file byte 8192 +
  // 160 = 8352.
  SettingsBlock probe{};
  const auto offset = static_cast<std::size_t>(
      reinterpret_cast<const char*>(&(probe.*(m->Member))) - reinterpret_cast<const char*>(&probe));
  auto first = bytes.begin() + static_cast<std::ptrdiff_t>(kBlockAt + offset);
  // The whole slot is returned, with the bytes past the value's length, so that tests can also
  // compare what lies in the tail.
  return {first, first + 80};
}

// The value as the length byte counts it, without the tail. The length is capped at 79 so that a
// larger byte cannot read past the slot: a length byte of 200 gives the 79 characters that are
// there.
std::string Value(const std::vector<std::uint8_t>& bytes, std::string_view name) {
  auto slot = Slot(bytes, name);
  return std::string(slot.begin() + 1, slot.begin() + 1 + std::min<int>(slot[0], 79));
}

// Puts raw bytes into a member's slot: length byte then characters.
void PutSlot(const std::string& path, std::string_view name, const std::string& value,
             int fillTail = -1) {
  // The file is read whole, patched in memory and written back whole, so bytes outside this slot
  // stay as they were.
  auto bytes = ReadBytes(path);
  const SettingsMember* m = FindSettingsMember(name);
  SettingsBlock probe{};
  const auto offset = static_cast<std::size_t>(
      reinterpret_cast<const char*>(&(probe.*(m->Member))) - reinterpret_cast<const char*>(&probe));
  std::uint8_t* slot = bytes.data() + kBlockAt + offset;
  // The value may hold at most 79 characters, as a longer one would run into the bytes after the
  // slot. Its size comes from the string, so NUL bytes inside it count like others.
  slot[0] = static_cast<std::uint8_t>(value.size());
  std::copy(value.begin(), value.end(), slot + 1);
  // With the default of -1 the old bytes past the new value stay. Otherwise the rest of the slot
  // is filled: "short" with 0xAB puts that byte in the 79 - 5 = 74 places after it.
  if (fillTail >= 0) std::memset(slot + 1 + value.size(), fillTail, 79 - value.size());
  WriteBytes(path, bytes);
  // Writing gave the file the present time; the old date is put back so that a later date check
  // sees only what the program did.
  SetFileMtime(path, kOldMtime);
}

// A sample target dated kOldMtime. The options go to SampleTarget unchanged, and the date is set
// last, once the file exists.
struct Fixture {
  SampleTarget target;
  explicit Fixture(const std::vector<std::string>& options = {}) : target(options) {
    SetFileMtime(target.path, kOldMtime);
  }
};

TEST(SettingsShow, PrintsTheCanonicalNamesInTheFormsOrderAsGlyphs) {
  Fixture f({"--set", "list=ls -l", "--set", "temp=D:\\TMP"});
  // The length of 8 is given because the literal holds a NUL, at which a plain C string would end
  // after six characters. In the output below, byte 0x01 becomes a smiley, 0x7f a house, 0xff a
  // no-break space, 0x81 a u with diaeresis, and the NUL its own visible symbol.
  PutSlot(f.target.path, "arc", std::string("\x01\x7f\xff\x81 x\0y", 8));
  const ProgramRun run = RunSettingsProgram({"show", f.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "ListCommand=ls -l\n"
            "ArcCommand=\u263a\u2302\u00a0\u00fc x\u2400y\n"
            "LzhCommand=C:\\UTIL\\LHARC.EXE X\n"
            "ZipCommand=C:\\UTIL\\PKUNZIP.EXE\n"
            "ZooCommand=C:\\UTIL\\ZOO.EXE x\n"
            "PakCommand=C:\\UTIL\\PAK.EXE E\n"
            "MacroFile=C:\\UTIL\\VELDOX.MAC\n"
            "TempPath=D:\\TMP\n");
  EXPECT_EQ(run.Err, "");
  // Showing only reads, so the date must not move.
  EXPECT_EQ(FileMtime(f.target.path), kOldMtime);
}

TEST(SettingsShow, SeveralTargetsAndJsonAndAFailureAmongThem) {
  Fixture a({"--set", "zip=unzip -o"});
  // This block lies away from the default offset, so the program has to find it; the position of
  // 20000 in the JSON below confirms that it did.
  Fixture b({"--offset", "20000"});
  const std::string missing = b.target.dir.File("missing.exe");

  // The missing file stands between two good ones: the second good target must still be printed
  // after the failure, while the status reports it.
  ProgramRun run = RunSettingsProgram({"show", a.target.path, missing, b.target.path});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "veldox-settings: " + missing + ": no such file\n");
  // Position 0 means the output begins with this heading. With several targets each has its path
  // in a "# " line, which the single-target output above does not have.
  EXPECT_EQ(run.Out.find("# " + a.target.path + "\nListCommand="), 0u) << run.Out;
  EXPECT_NE(run.Out.find("ZipCommand=unzip -o\n"), std::string::npos);
  EXPECT_NE(run.Out.find("\n# " + b.target.path + "\nListCommand="), std::string::npos);

  run = RunSettingsProgram({"show", "--json", a.target.path, b.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The ordered variant keeps keys as they stand in the text. Plain nlohmann::json sorts them by
  // name, and the check of the settings' order below would then fail.
  const auto json = nlohmann::ordered_json::parse(run.Out);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["target"], a.target.path);
  EXPECT_EQ(json[0]["position"], 8192);
  EXPECT_EQ(json[1]["position"], 20000);
  EXPECT_EQ(json[0]["settings"]["ZipCommand"], "unzip -o");
  std::vector<std::string> names;
  for (auto& [name, value] : json[0]["settings"].items()) names.push_back(name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"ListCommand", "ArcCommand", "LzhCommand", "ZipCommand",
                                      "ZooCommand", "PakCommand", "MacroFile", "TempPath"}));
}

TEST(SettingsShow, OutputThatCannotBeWrittenIsAFailure) {
  Fixture f;
  int status = -1;
  // The order of the redirections matters: standard error is first joined to the captured output,
  // and only then is standard output sent to /dev/full, where writes fail for lack of space. The
  // other way round, the message would be lost there too.
  const std::string err = RunCapture(ShellQuote(VELDOX_BINARY_DIR "/veldox-settings") + " show " +
                                         ShellQuote(f.target.path) + " 2>&1 >/dev/full",
                                     &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "veldox-settings: standard output: write failed: no space left on device\n");
}

// In a Latin-1 locale the glyphs Latin-1 has are its own bytes; the others
// are shown as '?' with a warning, and typed Latin-1 is read back.
TEST(SettingsShow, ALocaleWithoutEveryGlyphSaysWhatItCouldNotShow) {
  TempDir dir;
  const std::string locales = dir.File("locales");
  int status = -1;
  // The locale is built in the temporary directory and found through LOCPATH, so none need be
  // installed. The semicolon lets the last command run whatever localedef returns; what locale
  // charmap prints decides whether the locale works.
  const std::string charmap =
      RunCapture("mkdir -p " + ShellQuote(locales) + " && localedef -i en_US -f ISO-8859-1 " +
                     ShellQuote(locales + "/en_US.ISO-8859-1") + " 2>/dev/null; LOCPATH=" +
                     ShellQuote(locales) + " LC_ALL=en_US.ISO-8859-1 locale charmap",
                 &status);
  ASSERT_EQ(charmap, "ISO-8859-1\n") << "no Latin-1 locale could be made";
  const std::vector<std::string> env = {"LOCPATH=" + locales, "LC_ALL=en_US.ISO-8859-1"};
  Fixture f;
  // Byte 0x82 has a Latin-1 form and comes out as 0xe9. The two line bytes and the smiley have
  // none, which makes the three '?' and the "3 bytes" of the warning.
  PutSlot(f.target.path, "list", "caf\x82 \xc4\xc4 \x01");  // e acute, box lines, a smiley
  ProgramRun run = RunSettingsProgram({"show", f.target.path}, "", env);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), "ListCommand=caf\xe9 ?? ?");
  EXPECT_EQ(run.Err, "veldox-settings: " + f.target.path +
                         ": 3 bytes have no character in this locale and are shown as '?', so "
                         "this output does not read back unchanged (use a UTF-8 locale or --json "
                         "for the exact values)\n");
  // Now just one byte has no form, which checks the singular wording of the warning.
  PutSlot(f.target.path, "list", "caf\x82 \x01");
  run = RunSettingsProgram({"show", f.target.path}, "", env);
  EXPECT_EQ(run.Err, "veldox-settings: " + f.target.path +
                         ": 1 byte has no character in this locale and is shown as '?', so "
                         "this output does not read back unchanged (use a UTF-8 locale or --json "
                         "for the exact values)\n");
  // The words are given as Latin-1 bytes and must be stored in code page 437: 0xe9 becomes 0x82,
  // 0xe0 becomes 0x85 and 0xb5 becomes 0xe6.
  run = RunSettingsProgram({"set", "zip=d\xe9j\xe0 \xb5", "--", f.target.path}, "", env);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Value(ReadBytes(f.target.path), "zip"), "d\x82j\x85 \xe6");
  // Latin-1 has this character but code page 437 does not, so the value is refused as bad usage.
  run = RunSettingsProgram({"set", "zip=\xa4", "--", f.target.path}, "", env);  // currency sign
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("character U+00A4"), std::string::npos) << run.Err;
}

// show | set --from - changes no byte and leaves the date alone, whatever the
// values hold.
TEST(SettingsRoundTrip, ShowThenSetFromItChangesNothing) {
  // FillTail is handed to PutSlot: -1 leaves the bytes past the value alone, another number fills
  // them.
  struct Case {
    const char* Name;
    std::string Value;
    int FillTail;
  };
  std::string spread;  // 79 bytes from 3 to 237
  for (int b = 1; b < 80; ++b) spread.push_back(static_cast<char>(b * 3));
  // Values holding a NUL are built with an explicit length, as the literal alone would be cut at
  // the first one. The 79-character values leave no tail to fill.
  const std::vector<Case> cases = {
      {"empty", "", 0},
      {"79 characters", std::string(79, 'w'), -1},
      {"control bytes as glyphs", std::string("\x01\x02\x0a\x0d\x1b\x1f\x7f", 7), 0},
      {"NUL and blanks at the ends", std::string(" \0a \0", 5), 0},
      {"bytes above 127", "\x80\xb3\xdb\xe1\xfe\xff", 0},
      {"a spread of bytes", spread, -1},
      {"bytes beyond the length", "short", 0xAB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fixture f({"--fill-tail", "0x5A"});
    PutSlot(f.target.path, "macro", c.Value, c.FillTail);
    // The same value goes into a second setting without a tail fill, so there the remains of the
    // default value and the 0x5A bytes lie behind it.
    PutSlot(f.target.path, "list", c.Value);
    // Taken after both slots are planted, so the comparison below covers the odd values and their
    // tails.
    const auto before = ReadBytes(f.target.path);
    const ProgramRun show = RunSettingsProgram({"show", f.target.path});
    ASSERT_EQ(show.Status, 0) << show.Err;
    // What show printed is given to set as its standard input, which is what "--from -" reads.
    const ProgramRun set =
        RunSettingsProgram({"set", "--from", "-", "--", f.target.path}, show.Out);
    EXPECT_EQ(set.Status, 0) << set.Err;
    EXPECT_EQ(set.Out, f.target.path + ": unchanged\n");
    EXPECT_EQ(ReadBytes(f.target.path), before);
    // An unchanged target is not rewritten, so its date stays although --keep-date is not given.
    EXPECT_EQ(FileMtime(f.target.path), kOldMtime);
    // The text names the value exactly: written to a fresh target it gives the same bytes.
    Fixture fresh;
    const ProgramRun copy =
        RunSettingsProgram({"set", "--from", "-", "--", fresh.target.path}, show.Out);
    EXPECT_EQ(copy.Status, 0) << copy.Err;
    EXPECT_EQ(Value(ReadBytes(fresh.target.path), "MacroFile"), c.Value);
  }
}

TEST(SettingsSet, WritesTheChangedMembersOnlyKeepingTheirTailsAndDatesTheFile) {
  Fixture f({"--fill-tail", "0x77"});
  const auto before = ReadBytes(f.target.path);
  // Names are accepted short or canonical and in any case. The arc value is the one the target
  // already has, so three settings are given but only two count as changed.
  const ProgramRun run = RunSettingsProgram(
      {"set", "list=ls", "ZIPCOMMAND=unzip", "arc=C:\\UTIL\\PKXARC.EXE", "--", f.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, f.target.path + ": changed 2 settings\n");
  const auto after = ReadBytes(f.target.path);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Bytes 8192 to 8837 are skipped as the block itself; everything before and after it must be
    // identical.
    if (i >= kBlockAt && i < kBlockAt + 646) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i << " outside the block";
  }
  auto list = Slot(after, "list");
  EXPECT_EQ(list[0], 2);
  EXPECT_EQ(std::string(list.begin() + 1, list.begin() + 3), "ls");
  // "C:\UTIL\ML.EXE" beyond the new length stays, and so does the tail.
  EXPECT_EQ(std::string(list.begin() + 3, list.begin() + 15), "\\UTIL\\ML.EXE");
  // The old value filled slot bytes 1 to 14, so byte 20 was never part of it and must still hold
  // the tail fill.
  EXPECT_EQ(list[20], 0x77);
  EXPECT_EQ(Value(after, "zip"), "unzip");
  // Whole slots are compared here, so a setting given its present value must keep its tail as
  // well.
  EXPECT_EQ(Slot(after, "arc"), Slot(before, "arc"));
  // A changed target gets today's date but keeps its old time of day.
  ExpectTodayAtTimeOf(f.target.path, kOldMtime);
}

// A date the DOS stamp cannot hold (before 1980) still gives its time of day
// to today's date.
TEST(SettingsSet, AFileDatedBefore1980KeepsItsTimeOfDay) {
  Fixture f;
  // Local time 4 March 1975, 15:04:06: tm_year counts from 1900 and tm_mon from 0.
  std::tm local{};
  local.tm_year = 75;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 15;
  local.tm_min = 4;
  local.tm_sec = 6;
  // A negative value lets mktime work out whether summer time applied on that date.
  local.tm_isdst = -1;
  const std::int64_t old = std::mktime(&local);
  SetFileMtime(f.target.path, old);
  const ProgramRun run = RunSettingsProgram({"set", "temp=E:\\", "--", f.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  ExpectTodayAtTimeOf(f.target.path, old);
}

TEST(SettingsSet, KeepDateKeepsTheExactTimeAndAnUnchangedTargetIsNotWritten) {
  Fixture f;
  SetFileMtime(f.target.path, kOldMtime + 1);  // an odd second, which a DOS stamp cannot hold
  ProgramRun run = RunSettingsProgram({"set", "--keep-date", "temp=E:\\", "--", f.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Value(ReadBytes(f.target.path), "temp"), "E:\\");
  // The odd second survives, which shows that the date was not passed through a stamp with
  // two-second steps.
  EXPECT_EQ(FileMtime(f.target.path), kOldMtime + 1);

  // The first run already stored this value. Without --keep-date a write would bring today's date,
  // so the old one staying proves that nothing was written.
  run = RunSettingsProgram({"set", "temp=E:\\", "--", f.target.path});
  EXPECT_EQ(run.Out, f.target.path + ": unchanged\n");
  EXPECT_EQ(FileMtime(f.target.path), kOldMtime + 1);
}

TEST(SettingsSet, DryRunWritesNothingAndSaysWhatWouldChange) {
  Fixture f;
  const auto before = ReadBytes(f.target.path);
  // The target is named twice on purpose: had the first pass written anything, the second would
  // report it as unchanged. The temp value equals the default, so only one setting is counted.
  ProgramRun run = RunSettingsProgram(
      {"set", "--dry-run", "list=a -> b", "temp=C:\\", "--", f.target.path, f.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The new value itself contains an arrow, and the text form prints it as it is; the JSON form
  // keeps old and new apart.
  const std::string one = f.target.path +
                          ": would change 1 setting\n"
                          "ListCommand: C:\\UTIL\\ML.EXE -> a -> b\n";
  EXPECT_EQ(run.Out, one + one);

  run = RunSettingsProgram(
      {"set", "--dry-run", "--json", "list=a -> b", "temp=C:\\", "--", f.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Both sides are parsed, so spacing and line breaks do not matter. The path is pasted into the
  // JSON as it stands and so must hold no character that JSON escapes.
  EXPECT_EQ(nlohmann::json::parse(run.Out),
            nlohmann::json::parse(R"([{"target": ")" + f.target.path + R"(", "changes":
               {"ListCommand": {"old": "C:\\UTIL\\ML.EXE", "new": "a -> b"}}}])"));
  EXPECT_EQ(ReadBytes(f.target.path), before);
  EXPECT_EQ(FileMtime(f.target.path), kOldMtime);

  run = RunSettingsProgram({"set", "--json", "list=x", "--", f.target.path});
  EXPECT_EQ(run.Status, 2);  // --json goes with --dry-run
}

// Every bad value or name: status 2, a message naming it, no target touched.
TEST(SettingsSet, BadValuesAndNamesWriteNothingAnywhere) {
  // Two targets are used so that a refusal is seen to come before either of them is written.
  Fixture a, b;
  const auto beforeA = ReadBytes(a.target.path), beforeB = ReadBytes(b.target.path);
  TempDir dir;
  const std::string from = dir.File("from.txt");
  // Rewrites the one settings file that the --from cases share.
  auto file = [&](const std::string& text) {
    WriteBytes(from, std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  struct Case {
    std::vector<std::string> Words;  // before --
    std::string FromFile;            // used when the words name --from
    std::string Message;             // part of standard error
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"colour=red"}, "", "colour: unknown setting; the names are ListCommand, ArcCommand, LzhCommand, ZipCommand, ZooCommand, PakCommand, MacroFile, TempPath (or list, arc, lzh, zip, zoo, pak, macro, temp)\n"},
      {{"list"}, "", "list: expected NAME=VALUE"},
      {{"list=" + std::string(80, 'x')}, "", "ListCommand: value is 80 characters long; a setting holds at most 79"},
      {{"zip=5 \u20ac"}, "", "ZipCommand: character U+20AC '\u20ac' at character 3 has no code page 437 form"},
      {{"zip=a\tb"}, "", "ZipCommand: control character U+0009 at character 2; give the byte as its glyph \u25cb"},
      {{"zip=a\x7f"}, "", "control character U+007F"},
      {{"zip=\xc3("}, "", "byte 0xC3 at character 1 is not a character"},
      {{"list=a", "ListCommand=b"}, "", "ListCommand: given twice"},
      {{"--from", from}, "list=a\n# note\n\nLIST=b\n", from + ":4: ListCommand: given twice (first " + from + ":1)"},
      {{"--from", from}, "list=a\nnonsense\n", from + ":2: expected NAME=VALUE"},
      {{"--from", from, "list=ok"}, "zip=\t\n", from + ":1: ZipCommand: control character"},
      {{"--from", dir.File("none")}, "", dir.File("none") + ": no such file or directory"},
      {{"--from", dir.Path()}, "", dir.Path() + ": is a directory"},
      {{"list=ok", "--bogus"}, "", "--bogus"},
      {{}, "", "set: no settings given"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    // Done for every case, also those without --from, so no text is left over from the case
    // before.
    file(c.FromFile);
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.Words.begin(), c.Words.end());
    args.insert(args.end(), {"--", a.target.path, b.target.path});
    const ProgramRun run = RunSettingsProgram(args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadBytes(a.target.path), beforeA);
    EXPECT_EQ(ReadBytes(b.target.path), beforeB);
  }
  // No target after --: a usage error too, so that scripts use xargs -r.
  const ProgramRun none = RunSettingsProgram({"set", "list=x", "--"});
  EXPECT_EQ(none.Status, 2);
  EXPECT_NE(none.Err.find("no TARGET given after --"), std::string::npos) << none.Err;
  // Without the dashes the path cannot be told from a setting, so the command is refused and the
  // target stays as it was.
  const ProgramRun noDashes = RunSettingsProgram({"set", "list=x", a.target.path});
  EXPECT_EQ(noDashes.Status, 2);
  EXPECT_NE(noDashes.Err.find("the targets after it"), std::string::npos) << noDashes.Err;
  EXPECT_EQ(ReadBytes(a.target.path), beforeA);
}

// The file as an editor may save it: a UTF-8 byte-order mark before the
// first name, which is no part of it.
TEST(SettingsSet, TheCommandLineWinsOverTheFile) {
  Fixture f;
  TempDir dir;
  const std::string text = "\xEF\xBB\xBFlist=from file\nzip=also from file\n";
  WriteBytes(dir.File("s"), std::vector<std::uint8_t>(text.begin(), text.end()));
  // The list setting comes from both sources. That is allowed, and the word wins, whereas the same
  // name twice within one source is an error. If the byte-order mark were taken as part of the
  // first name, that name would be unknown and the status 2.
  const ProgramRun run =
      RunSettingsProgram({"set", "--from", dir.File("s"), "list=from words", "--", f.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  const auto bytes = ReadBytes(f.target.path);
  EXPECT_EQ(Value(bytes, "list"), "from words");
  EXPECT_EQ(Value(bytes, "zip"), "also from file");
}

TEST(SettingsDiff, StatusesTellSameDifferentBadValueAndBadFile) {
  // The three targets differ in what diff can make of them: one to compare, one with two other
  // values for --against, and one without a settings block.
  Fixture f({"--set", "list=ls"});
  Fixture other({"--set", "list=dir", "--set", "pak=p"});
  Fixture noBlock({"--no-block"});
  // Status 0 means no difference, 1 a difference, 2 a wrong command line or name, and 3 a target
  // that is missing or has no block. Among the cases, a setting given as a word replaces the
  // --against value: list=ls hides the other target's "dir", and only PakCommand is left to
  // differ.
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Out;
  };
  const std::string t = f.target.path;
  // clang-format off
  const std::vector<Case> cases = {
      {{"diff", "list=ls", "--", t}, 0, ""},
      {{"diff", "LIST=ls -> x", "zip=C:\\UTIL\\PKUNZIP.EXE", "--", t}, 1, "ListCommand: ls -> ls -> x\n"},
      {{"diff", "--against", other.target.path, "--", t}, 1, "ListCommand: ls -> dir\nPakCommand: C:\\UTIL\\PAK.EXE E -> p\n"},
      {{"diff", "--against", other.target.path, "list=ls", "--", t}, 1, "PakCommand: C:\\UTIL\\PAK.EXE E -> p\n"},
      {{"diff", "--against", t, "--", t}, 0, ""},
      {{"diff", "nolist=ls", "--", t}, 2, ""},
      {{"diff", "--from", "x", "--against", t, "--", t}, 2, ""},
      {{"diff", "list=a", "--", t, t}, 2, ""},
      {{"diff", "list=a", "--", noBlock.target.path}, 3, ""},
      {{"diff", "--against", noBlock.target.path, "--", t}, 3, ""},
      {{"diff", "list=a", "--", f.target.dir.File("gone")}, 3, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    const ProgramRun run = RunSettingsProgram(c.Args);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_EQ(run.Out, c.Out);
  }
  const ProgramRun run = RunSettingsProgram({"diff", "--json", "list=a -> b", "--", t});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(nlohmann::json::parse(run.Out),
            nlohmann::json::parse(R"([{"target": ")" + t + R"(", "changes":
               {"ListCommand": {"old": "ls", "new": "a -> b"}}}])"));
  // Without differences the target is still listed, with empty changes, so a reader of the JSON
  // gets an entry for it either way.
  const ProgramRun same = RunSettingsProgram({"diff", "--json", "list=ls", "--", t});
  EXPECT_EQ(same.Status, 0);
  EXPECT_EQ(nlohmann::json::parse(same.Out),
            nlohmann::json::parse(R"([{"target": ")" + t + R"(", "changes": {}}])"));
}

TEST(SettingsCopy, GivesEveryTargetTheEightSettingsOfTheGoldenCopy) {
  // The second target starts with the same settings as the golden one and must come out unchanged;
  // the first differs in list, macro and temp, which gives the three changes. The empty macro
  // checks that an empty value is copied too.
  Fixture golden({"--set", "list=ls -la", "--set", "temp=/tmp", "--set", "macro="});
  Fixture a, b({"--set", "list=ls -la", "--set", "temp=/tmp", "--set", "macro="});
  // A dry run first, for programs too: --json as for set.
  const auto beforeA = ReadBytes(a.target.path);
  ProgramRun run = RunSettingsProgram(
      {"copy", "--dry-run", "--json", golden.target.path, a.target.path, b.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The JSON is compared as exact text here, which also fixes the order of the keys and the layout
  // of one target per line.
  EXPECT_EQ(run.Out, "[\n{\"target\":\"" + a.target.path +
                         "\",\"changes\":{\"ListCommand\":{\"old\":\"C:\\\\UTIL\\\\ML.EXE\","
                         "\"new\":\"ls -la\"},\"MacroFile\":{\"old\":\"C:\\\\UTIL\\\\VELDOX.MAC\","
                         "\"new\":\"\"},\"TempPath\":{\"old\":\"C:\\\\\",\"new\":\"/tmp\"}}},\n"
                         "{\"target\":\"" +
                         b.target.path + "\",\"changes\":{}}\n]\n");
  EXPECT_EQ(ReadBytes(a.target.path), beforeA);
  run = RunSettingsProgram({"copy", golden.target.path, a.target.path, b.target.path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, a.target.path + ": changed 3 settings\n" + b.target.path + ": unchanged\n");
  // The five settings that did not differ are checked too, so copying must not have disturbed
  // them.
  for (const char* name : {"list", "arc", "lzh", "zip", "zoo", "pak", "macro", "temp"})
    EXPECT_EQ(Value(ReadBytes(a.target.path), name), Value(ReadBytes(golden.target.path), name));
  // Neither the target that already matched nor the source may have been written.
  EXPECT_EQ(FileMtime(b.target.path), kOldMtime);
  EXPECT_EQ(FileMtime(golden.target.path), kOldMtime);

  // A FROM that cannot be read: nothing is written, status 1.
  Fixture c;
  const auto before = ReadBytes(c.target.path);
  // An unreadable source gives status 1 here, while diff answers an unusable --against target with
  // 3.
  run = RunSettingsProgram({"copy", c.target.dir.File("none"), c.target.path});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "veldox-settings: " + c.target.dir.File("none") + ": no such file\n");
  EXPECT_EQ(ReadBytes(c.target.path), before);
}

}  // namespace
