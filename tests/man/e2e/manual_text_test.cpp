// What the four manual pages say, as man(1) shows it: JSON examples with
// their quotes, the installer's whole key table, an ENVIRONMENT section on
// every page, one footer and one date from the version header, pipes safe
// for names with blanks, and each program's --help pointing at its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "cli/version.h"
#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace {

const std::string kSource = VELDOX_SOURCE_DIR;
const std::vector<std::string> kPrograms = {"veldox-install", "veldox-settings", "veldox-keys",
                                            "veldox-form"};

// The page as man shows it at 80 columns, in plain text.
std::string Rendered(const std::string& program) {
  int status = -1;
  std::string text = RunCapture("LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l " +
                                    ShellQuote(kSource + "/man/" + program + ".1") + " 2>/dev/null",
                                &status);
  EXPECT_EQ(status, 0) << program;
  return text;
}

// Lines joined as a reader reads them: a word man hyphenated at a line end
// made whole, every run of blanks and line ends one blank.
std::string Joined(const std::string& text) {
  std::string out;
  const std::string hyphen = "\u2010";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, hyphen.size() + 1, hyphen + "\n") == 0) {
      i += hyphen.size();
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    const char c = text[i] == '\n' ? ' ' : text[i];
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// The section of a rendered page from its heading to the next one.
std::string Section(const std::string& text, const std::string& heading) {
  const std::size_t at = text.find("\n" + heading + "\n");
  if (at == std::string::npos) return "";
  static const std::regex next("\n[A-Z]");
  std::smatch m;
  const std::string rest = text.substr(at + heading.size() + 2);
  return std::regex_search(rest, m, next) ? rest.substr(0, m.position(0)) : rest;
}

TEST(ManualText, JsonExamplesKeepTheirQuotes) {
  // A member name without its quotes, after an opening brace or a comma.
  static const std::regex bare("[{,] ?[A-Za-z_][A-Za-z0-9_]* ?:");
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    const std::string text = Joined(Rendered(program));
    int examples = 0;
    for (std::size_t open = text.find('{'); open != std::string::npos;
         open = text.find('{', open + 1)) {
      int depth = 0;
      std::size_t close = open;
      for (; close < text.size(); ++close) {
        if (text[close] == '{') ++depth;
        if (text[close] == '}' && --depth == 0) break;
      }
      if (close == text.size() || (open > 0 && text[open - 1] == '{')) continue;
      const std::string json = text.substr(open, close + 1 - open);
      if (json.find(':') == std::string::npos) continue;
      ++examples;
      EXPECT_FALSE(std::regex_search(json, bare)) << json;
      EXPECT_EQ(std::count(json.begin(), json.end(), '"') % 2, 0) << json;
    }
    if (program != "veldox-install") {
      EXPECT_GT(examples, 0) << "no JSON example found";
    }
  }
}

// Every row of the README's key table, key and meaning, in veldox-install(1).
TEST(ManualText, TheInstallersKeysAreTheReadmesWholeTable) {
  const std::string readme = ReadText(kSource + "/README.md");
  const std::size_t from = readme.find("## Keys\n");
  const std::size_t to = readme.find("\n\n", readme.find("|---|", from));
  ASSERT_NE(from, std::string::npos);
  const std::string keys = Joined(Section(Rendered("veldox-install"), "KEYS"));
  ASSERT_NE(keys, "");
  static const std::regex row("\n\\| (.+?) \\| (.+?) \\|");
  const std::string table = readme.substr(from, to - from);
  int rows = 0;
  for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it) {
    if ((*it)[1] == "Key") continue;
    std::string meaning = (*it)[2];
    meaning.erase(std::remove(meaning.begin(), meaning.end(), '`'), meaning.end());
    ++rows;
    EXPECT_NE(keys.find(std::string((*it)[1]) + " " + meaning), std::string::npos)
        << (*it)[1] << " | " << meaning << "\nnot in\n"
        << keys;
  }
  EXPECT_GE(rows, 19);
}

TEST(ManualText, EveryPageHasItsEnvironment) {
  const std::vector<std::string> screen = {"TERM", "VELDOX_MOUSE", "LANG", "LC_ALL", "NO_COLOR"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> pages = {
      {"veldox-install", screen},
      {"veldox-form", screen},
      {"veldox-settings", {"LANG", "LC_ALL"}},
      {"veldox-keys", {"LANG", "LC_ALL"}},
  };
  for (const auto& [program, names] : pages) {
    const std::string environment = Section(Rendered(program), "ENVIRONMENT");
    EXPECT_NE(environment, "") << program << " has no ENVIRONMENT";
    for (const std::string& name : names)
      EXPECT_NE(environment.find(name), std::string::npos) << program << ": " << name;
  }
}

TEST(ManualText, OneFooterAndOneDateFromTheVersionHeader) {
  for (const std::string& program : kPrograms) {
    std::string name = program;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string page = ReadText(kSource + "/man/" + program + ".1");
    EXPECT_EQ(page.substr(0, page.find('\n')),
              ".TH " + name +
                  " 1 " VELDOX_DATE " \"veldox-install " VELDOX_VERSION "\" \"User Commands\"");
  }
}

TEST(ManualText, HelpEndsWithThePage) {
  for (const std::string& program : kPrograms) {
    int status = -1;
    const std::string help =
        RunCapture(ShellQuote(std::string(VELDOX_BINARY_DIR) + "/" + program) + " --help", &status);
    EXPECT_EQ(status, 0) << program;
    const std::string end = "See " + program + "(1).\n";
    EXPECT_TRUE(help.size() >= end.size() &&
                help.compare(help.size() - end.size(), end.size(), end) == 0)
        << program << ":\n"
        << help;
  }
}

// find and xargs split names at blanks unless both speak NUL.
TEST(ManualText, FindPipesIntoXargsWithNulSeparatedNames) {
  std::vector<std::string> texts = {ReadText(kSource + "/README.md")};
  for (const std::string& program : kPrograms) texts.push_back(Joined(Rendered(program)));
  int pipes = 0;
  for (const std::string& raw : texts) {
    const std::string text = Joined(raw);
    for (std::size_t at = text.find("xargs"); at != std::string::npos;
         at = text.find("xargs", at + 1)) {
      ++pipes;
      const std::string before = text.substr(at >= 12 ? at - 12 : 0, at >= 12 ? 12 : at);
      EXPECT_NE(before.find("-print0 |"), std::string::npos) << text.substr(at, 60);
      EXPECT_EQ(text.compare(at, 9, "xargs -0 "), 0) << text.substr(at, 60);
    }
  }
  EXPECT_GE(pipes, 3);
}

}  // namespace
