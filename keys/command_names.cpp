/*
 * Translates command codes to names and back through one table, kNames. The table is indexed by
 * code, so code to name is a direct lookup, while name to code is a linear search that also takes
 * decimal codes. The listing walks the same table, so a name added there reaches all three
 * functions.
 */
#include "keys/command_names.h"

#include <cctype>

#include "form/commands.h"

namespace {

struct Named {
  std::uint8_t Code;
  std::string_view Name;
};

// In code order: kNames[code].Code == code, checked below.
constexpr Named kNames[] = {
    {CmdNone, "none"},
    {CmdChar, "char"},
    {CmdLiteral, "literal"},
    {CmdRestore, "restore"},
    {CmdFieldStart, "field-start"},
    {CmdFieldEnd, "field-end"},
    {CmdLeft, "left"},
    {CmdRight, "right"},
    {CmdWordLeft, "word-left"},
    {CmdWordRight, "word-right"},
    {CmdBackspace, "backspace"},
    {CmdDeleteChar, "delete-char"},
    {CmdDeleteLine, "delete-line"},
    {CmdDeleteToEnd, "delete-to-end"},
    {CmdDeleteToStart, "delete-to-start"},
    {CmdDeleteWord, "delete-word"},
    {CmdInsertToggle, "insert-toggle"},
    {CmdHelp, "help"},
    {CmdTab, "tab"},
    {CmdBackTab, "back-tab"},
    {CmdIncrement, "increment"},
    {CmdDecrement, "decrement"},
    {CmdEnter, "next-field"},
    {CmdPrevField, "previous-field"},
    {CmdFieldDown, "field-down"},
    {CmdFieldUp, "field-up"},
    {CmdPageDown, "page-down"},
    {CmdPageUp, "page-up"},
    {CmdFirstField, "first-field"},
    {CmdLastField, "last-field"},
    {CmdFormPageUp, "form-page-up"},
    {CmdFormPageDown, "form-page-down"},
    {CmdExitField, "exit-field"},
    {CmdExit1, "exit-1"},
    {CmdExit2, "exit-2"},
    {CmdExit3, "exit-3"},
    {CmdExit4, "exit-4"},
    {CmdExit5, "exit-5"},
    {CmdExit6, "exit-6"},
    {CmdExit7, "exit-7"},
    {CmdExit8, "exit-8"},
    {CmdExit9, "exit-9"},
    {CmdExit10, "exit-10"},
    {CmdAccept, "save"},
    {CmdAbandon, "abandon"},
    {CmdToggle, "toggle"},
    {CmdMouseSelect, "mouse-select"},
};
constexpr std::size_t kCount = sizeof kNames / sizeof kNames[0];

constexpr bool InCodeOrder() {
  for (std::size_t i = 0; i < kCount; ++i)
    if (kNames[i].Code != i) return false;
  return true;
}
// Order alone would pass a table that stops early, so the count is tested too. CommandName relies
// on both when it indexes by code.
static_assert(InCodeOrder() && kCount == CmdMouseSelect + 1, "one name per command, in order");

}  // namespace

// A code past the table comes back as its decimal digits, which ParseCommand refuses: 200 gives
// "200".
std::string CommandName(std::uint8_t code) {
  return code < kCount ? std::string(kNames[code].Name) : std::to_string(code);
}

std::optional<std::uint8_t> ParseCommand(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values other than EOF, which a plain char above 127 can
  // be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& n : kNames)
    if (lower == n.Name) return n.Code;
  // Three digits at most keep std::stoi from throwing on overflow. Leading zeros count: "046" is
  // 46, but "0046" is refused.
  if (!text.empty() && text.size() <= 3 &&
      text.find_first_not_of("0123456789") == std::string_view::npos) {
    const int code = std::stoi(std::string(text));
    if (code < static_cast<int>(kCount)) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

std::string CommandNameList() {
  std::string out, line;
  for (const Named& n : kNames) {
    // The 1 is the joining blank: after 70 characters a five-letter name just fits at 76, a
    // six-letter one wraps.
    if (!line.empty() && line.size() + 1 + n.Name.size() > 76) {
      out += line + '\n';
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += n.Name;
  }
  // The last line carries no line end.
  return out + line;
}
