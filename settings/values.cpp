/*
 * Turns NAME=VALUE text, from command-line words or from a file, into one optional code page 437
 * string per settings member. Both readers split their input and hand each pair to TakeAssignment,
 * which finds the member, refuses repeats, converts the text and checks its length. A fault is
 * reported and reading goes on, so one run can show several; after a false result the output may
 * therefore hold part of the input. Repeats are tracked per call, so a file and the command line
 * may both give a member, and Overlay settles which value wins.
 */
#include "settings/values.h"

#include <cerrno>
#include <iostream>
#include <istream>
#include <sstream>

#include "cli/args.h"
#include "cli/messages.h"
#include "cli/program.h"

// A member given as an empty string still counts as given: "MacroFile=" asks for the setting to be
// cleared.
bool WantedSettings::Empty() const {
  for (const auto& v : Values)
    if (v) return false;
  return true;
}

void WantedSettings::Overlay(const WantedSettings& top) {
  for (std::size_t i = 0; i < Values.size(); ++i)
    if (top.Values[i]) Values[i] = top.Values[i];
}

WantedSettings AllSettingsOf(const SettingsBlock& block) {
  WantedSettings all;
  for (std::size_t i = 0; i < kSettingsMemberCount; ++i)
    all.Values[i] = (block.*(SettingsMembers[i].Member)).Str();
  return all;
}

namespace {

// A file of settings is a few hundred bytes a target; more than this is none.
constexpr std::size_t kSettingsFileLimit = std::size_t{16} << 20;

std::string Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  // Blank input has to leave here, since the length below is worked out from two real positions: "
  // ab " has first 1 and last 2, so 2 characters.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// Where a word or line came from, for the messages: "ListCommand" on the
// command line, "FILE:LINE" in a file.
struct Source {
  std::string Where;  // empty on the command line
  std::string Prefix(std::string_view name) const {
    return Where.empty() ? std::string(name) : Where + ": " + std::string(name);
  }
};

// "ListCommand, ..., TempPath (or list, ..., temp)", from the members' table.
std::string MemberNames() {
  std::string names;
  std::string shortNames;
  for (const SettingsMember& member : SettingsMembers) {
    // Both lists grow together, so testing one before either is appended to serves both.
    const std::string_view comma = names.empty() ? "" : ", ";
    names.append(comma).append(member.Name);
    shortNames.append(comma).append(member.ShortName);
  }
  return names + " (or " + shortNames + ")";
}

// Takes one NAME=VALUE; firstSeen[i] is where member i was given before in
// the same source ("" when not).
bool TakeAssignment(std::string_view name, std::string_view text, const Source& source,
                    CliEncoding encoding, WantedSettings& out,
                    std::array<std::string, kSettingsMemberCount>& firstSeen) {
  const SettingsMember* member = FindSettingsMember(name);
  if (member == nullptr) {
    CliReport(source.Prefix(name), "unknown setting; the names are " + MemberNames());
    return false;
  }
  // The subtraction needs member to point into SettingsMembers itself, not at a copy.
  const auto index = static_cast<std::size_t>(member - SettingsMembers);
  if (!firstSeen[index].empty()) {
    CliReport(source.Prefix(member->Name), "given twice (first " + firstSeen[index] + ")");
    return false;
  }
  // Noted before the value is checked, so a second assignment is reported as a repeat even when
  // the first had a bad value. The index is the key, so "list" and "ListCommand" count as the same
  // setting.
  firstSeen[index] = source.Where.empty() ? "on the command line" : source.Where;
  std::string problem;
  std::optional<std::string> bytes = TextToCp437(text, encoding, problem);
  if (!bytes) {
    CliReport(source.Prefix(member->Name), problem);
    return false;
  }
  constexpr std::size_t kCapacity = decltype(SettingsBlock::ListCommand)::Capacity();
  // Measured after conversion, because the limit is on stored bytes: an é that takes two bytes in
  // UTF-8 takes one here.
  if (bytes->size() > kCapacity) {
    CliReport(source.Prefix(member->Name), "value is " + std::to_string(bytes->size()) +
                                               " characters long; a setting holds at most " +
                                               std::to_string(kCapacity));
    return false;
  }
  out.Values[index] = std::move(*bytes);
  return true;
}

}  // namespace

bool ReadAssignments(const std::vector<std::string>& words, CliEncoding encoding,
                     WantedSettings& out) {
  bool good = true;
  std::array<std::string, kSettingsMemberCount> firstSeen;
  for (const std::string& word : words) {
    auto assignment = CliSplitAssignment(word);
    if (!assignment) {
      CliReport(word, "expected NAME=VALUE before --, and the targets after it");
      good = false;
      continue;
    }
    // Unlike &&, &= still makes the call once good is false, so later words are checked too.
    good &=
        TakeAssignment(assignment->first, assignment->second, Source{}, encoding, out, firstSeen);
  }
  return good;
}

bool ReadSettingsFile(const std::string& path, CliEncoding encoding, WantedSettings& out) {
  const std::string shown = path == "-" ? "standard input" : path;
  std::string text, cause;
  if (!CliReadAll(path, kSettingsFileLimit, text, cause)) {
    CliReport(shown, cause);
    return false;
  }
  // A byte-order mark, as editors put before UTF-8 text, is not part of the
  // first name.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (std::string_view(text).substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.erase(0, kByteOrderMark.size());
  std::istringstream lines(text);
  std::istream* in = &lines;
  bool good = true;
  std::array<std::string, kSettingsMemberCount> firstSeen;
  std::string line;
  // The count also advances over skipped lines, so messages give the line's real place in the
  // file.
  for (std::size_t number = 1; std::getline(*in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The blank test comes first, so line[0] is read only when there is a character. A '#' after
    // leading spaces does not start a comment.
    if (Trimmed(line).empty() || line[0] == '#') continue;
    const Source source{shown + ":" + std::to_string(number)};
    auto assignment = CliSplitAssignment(line);
    if (!assignment) {
      CliReport(source.Where, "expected NAME=VALUE");
      good = false;
      continue;
    }
    // Only the name is trimmed; spaces around the value belong to it and are kept.
    good &= TakeAssignment(Trimmed(assignment->first), assignment->second, source, encoding, out,
                           firstSeen);
  }
  return good;
}
