// veldox-form end to end: the built program in tmux, drawing on the pane's
// terminal while its standard output goes into a pipe and its standard
// input is /dev/null, as in vals=$(veldox-form f.json).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/tmux.h"

namespace {

constexpr std::chrono::milliseconds kWait{10000};

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Six fields: a phone number with literals, an upper-case code, a currency
// amount, a required user name, a hidden password and a skipped field.
const char* const kCustomerForm = R"({
  "title": "New customer",
  "lines": [{"row": 20, "column": 2, "text": "Ctrl-Enter saves, Escape leaves"}],
  "end": "wrap",
  "fields": [
    {"name": "phone", "prompt": "Phone:", "row": 3, "column": 12, "picture": "(999) 999-9999",
     "help": "Ten digits; the brackets and the dash are there already"},
    {"name": "code", "prompt": "Code:", "row": 5, "column": 12, "picture": "!!!!"},
    {"name": "amount", "prompt": "Amount:", "row": 7, "column": 12, "picture": "$$,$$9.99"},
    {"name": "user", "prompt": "User:", "row": 9, "column": 12, "width": 20,
     "options": ["required", "trim-blanks", "exit-at-end", "exit-at-start", "insert-push-out"]},
    {"name": "password", "prompt": "Password:", "row": 11, "column": 12, "width": 20,
     "options": ["hidden", "trim-blanks"]},
    {"name": "branch", "prompt": "Branch:", "row": 13, "column": 12, "width": 11,
     "value": "Head office", "options": ["skip"]}
  ]
})";

// One run of veldox-form on a description, in a pipeline that keeps what it
// writes and its status in files.
struct FormInTmux {
  TempDir dir;
  std::unique_ptr<TmuxSession> tmux;

  explicit FormInTmux(const std::string& description, const std::vector<std::string>& options = {},
                      const std::string& after = "") {
    WriteText(dir.File("f.json"), description);
    std::vector<std::string> args = options;
    args.push_back(dir.File("f.json"));
    const std::string script = "{ " + ProgramCommandLine("veldox-form", args) +
                               " </dev/null; echo $? > " + ShellQuote(dir.File("status")) +
                               "; } | cat > " + ShellQuote(dir.File("out")) + after;
    TmuxOptions o;
    o.Rows = 30;
    o.WorkDir = dir.Path();
    tmux = std::make_unique<TmuxSession>(std::vector<std::string>{"sh", "-c", script}, o);
  }
  bool Shows(const std::string& text) { return tmux->WaitForText(text, InstallerTimeout(kWait)); }
  void Keys(const std::vector<std::string>& keys) {
    tmux->SendKeys(keys);
    tmux->WaitStable();
  }
  void Text(const std::string& text) {
    tmux->SendText(text);
    tmux->WaitStable();
  }
  // After the pipeline ended: what the program wrote and its status.
  bool Ended() { return tmux->WaitExit(InstallerTimeout(kWait)); }
  std::string Out() { return ReadText(dir.File("out")); }
  int Status() { return std::stoi('0' + ReadText(dir.File("status"))); }
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(ScriptForm, FillsTheFormAndWritesTheValuesAsJson) {
  FormInTmux f(kCustomerForm);
  ASSERT_TRUE(f.Shows("Branch:"));
  EXPECT_EQ(Trimmed(f.tmux->Line(1)), std::string(34, ' ') + "New customer");
  EXPECT_EQ(Trimmed(f.tmux->Line(13)), "   Branch: Head office");

  // The digits run over the literals; the last one leaves the field.
  f.Text("5551234567");
  EXPECT_EQ(Trimmed(f.tmux->Line(3)), "    Phone: (555) 123-4567");
  // Lower case typed, upper case shown.
  f.Text("ab1z");
  EXPECT_EQ(Trimmed(f.tmux->Line(5)), "     Code: AB1Z");
  // The amount digit by digit: the integer part stays right-aligned at the
  // point, the fraction fills from it.
  f.Text("7");
  EXPECT_EQ(Trimmed(f.tmux->Line(7)), "   Amount:     $7.00");
  f.Text(".2");
  EXPECT_EQ(Trimmed(f.tmux->Line(7)), "   Amount:     $7.20");
  f.Text("5");
  EXPECT_EQ(Trimmed(f.tmux->Line(7)), "   Amount:     $7.25");

  // The user name is required: accepting without it is refused, with the
  // library's message on the last row until the next key.
  f.Keys({"C-j"});
  EXPECT_EQ(Trimmed(f.tmux->Line(25)), "Field is required.");
  EXPECT_EQ(f.tmux->CursorRow(), 9);
  EXPECT_EQ(f.tmux->CursorColumn(), 12);
  f.Text("bob");
  EXPECT_EQ(Trimmed(f.tmux->Line(25)), "");
  EXPECT_EQ(Trimmed(f.tmux->Line(9)), "     User: bob");

  // The password shows as bullets; Enter from it wraps to the first field,
  // passing over the skipped one.
  f.Keys({"Enter"});
  f.Text("s3cret");
  EXPECT_EQ(Trimmed(f.tmux->Line(11)), " Password: ••••••");
  f.Keys({"Enter"});
  EXPECT_EQ(f.tmux->CursorRow(), 3);

  // F1 shows the field's help on the last row; the next key takes it away.
  f.Keys({"F1"});
  EXPECT_EQ(Trimmed(f.tmux->Line(25)), "Ten digits; the brackets and the dash are there already");
  f.Keys({"Right"});
  EXPECT_EQ(Trimmed(f.tmux->Line(25)), "");

  f.Keys({"C-j"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Status(), 0);
  EXPECT_EQ(f.Out(),
            R"({"phone": "(555) 123-4567", "code": "AB1Z", "amount": "$7.25", "user": "bob", )"
            R"("password": "s3cret", "branch": "Head office"})"
            "\n");
}

// A left click on a prompt or a field's text moves there; the field left
// keeps its edit. The click is the terminal's SGR mouse report.
TEST(ScriptForm, AClickMovesToTheField) {
  FormInTmux f(kCustomerForm);
  ASSERT_TRUE(f.Shows("Branch:"));
  f.Text("555");
  f.Text("\x1b[<0;3;11M\x1b[<0;3;11m");  // on "Password:"
  EXPECT_EQ(f.tmux->CursorRow(), 11);
  EXPECT_EQ(f.tmux->CursorColumn(), 12);
  f.Text("pw");
  f.Text("\x1b[<0;15;5M\x1b[<0;15;5m");  // on the code's text
  EXPECT_EQ(f.tmux->CursorRow(), 5);
  f.Text("\x1b[<0;15;13M\x1b[<0;15;13m");  // the skipped field: nothing
  EXPECT_EQ(f.tmux->CursorRow(), 5);
  f.Text("ok");
  f.Keys({"Escape"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Status(), 1);
}

// A window with a frame: positions count from the window's corner, the frame
// lies around it and the title sits in its top edge.
TEST(ScriptForm, AFramedWindowWithItsTitle) {
  FormInTmux f(R"({"title": "Login", "frame": true, "window": [21, 6, 60, 12],
    "lines": [{"row": 6, "column": 2, "text": "Ctrl-J logs in"}],
    "fields": [{"name": "user", "prompt": "User:", "row": 2, "column": 12, "width": 20}]})");
  ASSERT_TRUE(f.Shows("Ctrl-J logs in"));
  EXPECT_EQ(Trimmed(f.tmux->Line(5)),
            std::string(19, ' ') + "╒" + Repeat("═", 17) + "Login" + Repeat("═", 18) + "╕");
  EXPECT_EQ(Trimmed(f.tmux->Line(7)),
            std::string(19, ' ') + "│     User:" + std::string(30, ' ') + "│");
  EXPECT_EQ(Trimmed(f.tmux->Line(11)),
            std::string(19, ' ') + "│ Ctrl-J logs in" + std::string(25, ' ') + "│");
  EXPECT_EQ(Trimmed(f.tmux->Line(13)), std::string(19, ' ') + "╘" + Repeat("═", 40) + "╛");
  EXPECT_EQ(f.tmux->CursorRow(), 7);
  EXPECT_EQ(f.tmux->CursorColumn(), 32);
  f.Text("root");
  f.Keys({"C-j"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Out(), "{\"user\": \"root\"}\n");
}

// The ways out besides accept and Escape. With the end "leave", moving past
// the last field accepts (after the required check) and moving before the
// first stays; a click on an exit-field field (or Enter in it) ends at once
// with status 4 and the values, required or not.
TEST(ScriptForm, LeavingPastTheEndsAndThroughAnExitField) {
  const std::string form = R"({"end": "leave", "fields": [
    {"name": "name", "prompt": "Name:", "row": 2, "column": 8, "width": 10,
     "options": ["required", "trim-blanks", "exit-at-end", "exit-at-start"]},
    {"name": "ok", "row": 4, "column": 8, "picture": "XX", "value": "OK", "options": ["exit-field"]}]})";
  {
    FormInTmux f(form);
    ASSERT_TRUE(f.Shows("Name:"));
    f.Keys({"BTab"});  // before the first field: nowhere to go
    EXPECT_EQ(f.tmux->CursorRow(), 2);
    f.Text("ada");
    f.Keys({"Down"});
    EXPECT_EQ(f.tmux->CursorRow(), 4);
    f.Keys({"Down"});  // past the last field: accepted
    ASSERT_TRUE(f.Ended());
    EXPECT_EQ(f.Status(), 0);
    EXPECT_EQ(f.Out(), "{\"name\": \"ada\", \"ok\": \"OK\"}\n");
  }
  {
    FormInTmux f(form);
    ASSERT_TRUE(f.Shows("Name:"));
    f.Keys({"Down"});  // the required name may not be left blank
    EXPECT_EQ(f.tmux->CursorRow(), 2);
    f.Text("\x1b[<0;9;4M\x1b[<0;9;4m");  // a click on the exit field ends the form
    ASSERT_TRUE(f.Ended());
    EXPECT_EQ(f.Status(), 4);
    EXPECT_EQ(f.Out(), "{\"name\": \"\", \"ok\": \"OK\"}\n");
  }
}

// The idiom the program is for: the form on the terminal, the values in a
// variable of the script.
TEST(ScriptForm, DrawsOnTheTerminalWhileStandardOutputIsAPipe) {
  TempDir dir;
  WriteText(
      dir.File("f.json"),
      R"({"fields": [{"name": "city", "prompt": "City:", "row": 2, "column": 8, "width": 20}]})");
  const std::string script = "vals=$(" + ProgramCommandLine("veldox-form", {dir.File("f.json")}) +
                             "); echo \"$? $vals\" > " + ShellQuote(dir.File("out"));
  TmuxSession tmux({"sh", "-c", script});
  ASSERT_TRUE(tmux.WaitForText("City:", InstallerTimeout(kWait)));
  EXPECT_EQ(tmux.CursorRow(), 2);
  EXPECT_EQ(tmux.CursorColumn(), 8);
  tmux.SendText("Oslo");
  tmux.WaitStable();
  EXPECT_EQ(Trimmed(tmux.Line(2)), " City: Oslo");
  // Enter in a form of one field leaves it forwards: an accept.
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitExit(InstallerTimeout(kWait)));
  EXPECT_EQ(ReadText(dir.File("out")), "0 {\"city\": \"Oslo\"}\n");
}

// Two pages: a text field, a check field and a choice on the first; a
// required text field and a check field on the second.
const char* const kBackupForm = R"({"end": "wrap", "pages": [
  {"title": "Backup: what", "fields": [
    {"name": "name", "prompt": "Name:", "row": 3, "column": 12, "width": 20},
    {"name": "compress", "kind": "check", "prompt": "Compress", "row": 5, "column": 12,
     "value": true},
    {"name": "archiver", "kind": "choice", "prompt": "Archiver:", "row": 7, "column": 12,
     "choices": ["ZIP", "ARC", "LZH", "ARJ"]}]},
  {"title": "Backup: where", "lines": [{"row": 9, "column": 2, "text": "PgUp goes back"}],
   "fields": [
    {"name": "target", "prompt": "Target:", "row": 3, "column": 12, "width": 20,
     "options": ["required", "trim-blanks", "exit-at-end", "exit-at-start"]},
    {"name": "verify", "kind": "check", "prompt": "Verify", "row": 5, "column": 12}]}]})";

std::string Click(int column, int row) {
  const std::string at = std::to_string(column) + ";" + std::to_string(row);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

TEST(ScriptForm, ChecksChoicesAndPages) {
  FormInTmux f(kBackupForm);
  ASSERT_TRUE(f.Shows("Archiver:"));
  EXPECT_EQ(Trimmed(f.tmux->Line(1)), std::string(34, ' ') + "Backup: what");
  EXPECT_EQ(Trimmed(f.tmux->Line(5)), std::string(11, ' ') + "[X] Compress");
  EXPECT_EQ(Trimmed(f.tmux->Line(7)), " Archiver: ZIP");
  EXPECT_EQ(Trimmed(f.tmux->Line(25)), std::string(69, ' ') + "page 1 of 2");

  // Space takes the check off; in the choice a letter, then '-', choose.
  f.Text("docs");
  f.Keys({"Enter"});
  EXPECT_EQ(f.tmux->CursorRow(), 5);
  EXPECT_EQ(f.tmux->CursorColumn(), 13);
  f.Text(" ");
  EXPECT_EQ(Trimmed(f.tmux->Line(5)), std::string(11, ' ') + "[ ] Compress");
  f.Keys({"Enter"});
  f.Text("l");
  EXPECT_EQ(Trimmed(f.tmux->Line(7)), " Archiver: LZH");
  f.Text("-");
  EXPECT_EQ(Trimmed(f.tmux->Line(7)), " Archiver: ARC");

  // Accepting with the second page's required field blank goes there.
  f.Keys({"C-j"});
  ASSERT_TRUE(f.Shows("PgUp goes back"));
  EXPECT_EQ(Trimmed(f.tmux->Line(1)), std::string(33, ' ') + "Backup: where");
  EXPECT_EQ(Trimmed(f.tmux->Line(25)), "Field is required.");
  EXPECT_EQ(f.tmux->CursorRow(), 3);
  EXPECT_EQ(f.tmux->CursorColumn(), 12);
  f.Text("/srv");
  EXPECT_EQ(Trimmed(f.tmux->Line(25)), std::string(69, ' ') + "page 2 of 2");

  // A click on the check field's prompt goes there, a click on its box
  // while it is edited ticks it.
  f.Text(Click(17, 5));
  EXPECT_EQ(f.tmux->CursorRow(), 5);
  EXPECT_EQ(Trimmed(f.tmux->Line(5)), std::string(11, ' ') + "[ ] Verify");
  f.Text(Click(12, 5));
  EXPECT_EQ(Trimmed(f.tmux->Line(5)), std::string(11, ' ') + "[X] Verify");

  // PgUp shows the first page as it was left, PgDn the second.
  f.Keys({"PPage"});
  ASSERT_TRUE(f.Shows("page 1 of 2"));
  EXPECT_EQ(Trimmed(f.tmux->Line(3)), "     Name: docs");
  EXPECT_EQ(Trimmed(f.tmux->Line(5)), std::string(11, ' ') + "[ ] Compress");
  EXPECT_EQ(Trimmed(f.tmux->Line(7)), " Archiver: ARC");
  EXPECT_EQ(f.tmux->CursorRow(), 7);
  f.Keys({"NPage"});
  ASSERT_TRUE(f.Shows("page 2 of 2"));
  EXPECT_EQ(Trimmed(f.tmux->Line(3)), "   Target: /srv");
  f.Keys({"C-j"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Status(), 0);
  EXPECT_EQ(f.Out(), R"({"name": "docs", "compress": false, "archiver": "ARC", "target": "/srv", )"
                     R"("verify": true})"
                     "\n");
}

// In a frame, the page indicator sits in the bottom edge and each page's
// title in the top edge.
TEST(ScriptForm, PagesInAFrame) {
  FormInTmux f(R"({"frame": true, "window": [21, 6, 60, 12], "pages": [
    {"title": "One", "fields": [{"name": "a", "prompt": "A:", "row": 2, "column": 12, "width": 5}]},
    {"title": "Two", "fields": [{"name": "b", "kind": "check", "prompt": "B", "row": 2,
                                 "column": 12}]}]})");
  ASSERT_TRUE(f.Shows("page 1 of 2"));
  EXPECT_EQ(Trimmed(f.tmux->Line(5)),
            std::string(19, ' ') + "╒" + Repeat("═", 18) + "One" + Repeat("═", 19) + "╕");
  EXPECT_EQ(Trimmed(f.tmux->Line(13)),
            std::string(19, ' ') + "╘" + Repeat("═", 28) + "page 1 of 2═╛");
  f.Keys({"NPage"});
  ASSERT_TRUE(f.Shows("page 2 of 2"));
  EXPECT_EQ(Trimmed(f.tmux->Line(5)),
            std::string(19, ' ') + "╒" + Repeat("═", 18) + "Two" + Repeat("═", 19) + "╕");
  EXPECT_EQ(Trimmed(f.tmux->Line(7)), std::string(19, ' ') + "│" + std::string(11, ' ') + "[ ] B" +
                                          std::string(24, ' ') + "│");
  f.Keys({"Space", "C-j"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Out(), "{\"a\": \"\", \"b\": true}\n");
}

TEST(ScriptForm, ChecksAndChoicesForTheShell) {
  FormInTmux f(kBackupForm, {"--shell"});
  ASSERT_TRUE(f.Shows("Archiver:"));
  f.Keys({"Enter", "Enter", "End"});
  EXPECT_EQ(Trimmed(f.tmux->Line(7)), " Archiver: ARJ");
  f.Keys({"NPage"});
  ASSERT_TRUE(f.Shows("page 2 of 2"));
  f.Text("it's");
  f.Keys({"C-j"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Status(), 0);
  EXPECT_EQ(f.Out(), "name=''\ncompress=1\narchiver='ARJ'\ntarget='it'\\''s'\nverify=0\n");
  int status = -1;
  const std::string shown = RunCapture("cd " + ShellQuote(f.dir.Path()) +
                                           " && eval \"$(cat out)\" && echo \"$compress "
                                           "$archiver $target $verify\"",
                                       &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown, "1 ARJ it's 0\n");
}

TEST(ScriptForm, EscapeOnTheSecondPageWritesNothing) {
  FormInTmux f(kBackupForm);
  ASSERT_TRUE(f.Shows("Archiver:"));
  f.Text("docs");
  f.Keys({"NPage"});
  ASSERT_TRUE(f.Shows("page 2 of 2"));
  f.Text("/srv");
  f.Keys({"Escape"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Status(), 1);
  EXPECT_EQ(f.Out(), "");
}

TEST(ScriptForm, EscapeWritesNothingAndEndsWithStatus1) {
  FormInTmux f(kCustomerForm);
  ASSERT_TRUE(f.Shows("Branch:"));
  f.Text("555");
  f.Keys({"Escape"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Status(), 1);
  EXPECT_EQ(f.Out(), "");
}

// A numeric field's value is the number without the blanks its alignment
// puts before it (or after); a text field's keeps its blanks.
TEST(ScriptForm, NumericValuesComeWithoutTheirAlignmentBlanks) {
  FormInTmux f(R"({"fields": [
    {"name": "price", "row": 2, "column": 5, "picture": "9999.99", "value": "56"},
    {"name": "count", "row": 3, "column": 5, "width": 6, "options": ["numeric"]},
    {"name": "text", "row": 4, "column": 5, "width": 8, "value": "  a  ", "options": []}]})",
               {"--shell"});
  ASSERT_TRUE(f.Shows("56.00"));
  EXPECT_EQ(Trimmed(f.tmux->Line(2)), "      56.00");
  f.Keys({"Enter"});
  f.Text("12");
  f.Keys({"C-j"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Status(), 0);
  EXPECT_EQ(f.Out(), "price='56.00'\ncount='12'\ntext='  a     '\n");
}

// Whether the pane, as tmux shows it with its escape sequences, has a
// foreground or background colour anywhere.
bool ShowsColour(TmuxSession& tmux) {
  const std::string pane = tmux.Tmux({"capture-pane", "-p", "-e"});
  static const std::regex colour("\x1b\\[([0-9]+;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]");
  return std::regex_search(pane, colour);
}

// NO_COLOR set and not empty: a line in yellow on blue is drawn bold and in
// reverse video (it has a background), the fields in reverse video, and no
// colour is sent; empty, it counts as unset.
TEST(ScriptForm, NoColorDrawsWithAttributesOnly) {
  TempDir dir;
  WriteText(dir.File("f.json"), R"({"lines": [{"row": 1, "column": 1, "text": "Note", "attr": 30}],
    "fields": [{"name": "v", "row": 3, "column": 5, "width": 10, "value": "abc"}]})");
  for (const std::string noColor : {"", "1"}) {
    SCOPED_TRACE("NO_COLOR=" + noColor);
    TmuxOptions o;
    o.Env = {"NO_COLOR=" + noColor};
    TmuxSession tmux(ProgramCommand("veldox-form", {dir.File("f.json")}), o);
    ASSERT_TRUE(tmux.WaitForText("abc", InstallerTimeout(kWait)));
    tmux.WaitStable();
    EXPECT_EQ(ShowsColour(tmux), noColor.empty());
    if (!noColor.empty()) {
      const std::string pane = tmux.Tmux({"capture-pane", "-p", "-e"});
      EXPECT_NE(pane.find("\x1b[1;7mNote"), std::string::npos) << pane;
      EXPECT_NE(pane.find("\x1b[7mabc"), std::string::npos) << pane;
    }
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitExit(InstallerTimeout(kWait)));
  }
}

// Values that would run commands or end the quoting if eval met them bare.
TEST(ScriptForm, ShellOutputIsSafeForEval) {
  const std::string hostile[] = {"it's", "$(touch pwned)", "`touch pwned`", "a\"b\\c $HOME ;|&"};
  std::string fields;
  for (int i = 0; i < 4; ++i) {
    std::string value;
    for (char c : hostile[i]) {
      if (c == '"' || c == '\\') value += '\\';
      value += c;
    }
    fields += std::string(i ? ", " : "") + R"({"name": "v)" + std::to_string(i) + R"(", "row": )" +
              std::to_string(2 * i + 2) + R"(, "column": 5, "width": 30, )" + R"("value": ")" +
              value + R"("})";
  }
  // The pipeline's output becomes the eval's input; the variables are then
  // written one per line.
  FormInTmux f(R"({"fields": [)" + fields + "]}", {"--shell"});
  ASSERT_TRUE(f.Shows("$(touch pwned)"));
  f.Keys({"C-j"});
  ASSERT_TRUE(f.Ended());
  EXPECT_EQ(f.Status(), 0);
  EXPECT_EQ(f.Out(),
            "v0='it'\\''s'\n"
            "v1='$(touch pwned)'\n"
            "v2='`touch pwned`'\n"
            "v3='a\"b\\c $HOME ;|&'\n");
  int status = -1;
  const std::string shown =
      RunCapture("cd " + ShellQuote(f.dir.Path()) +
                     " && eval \"$(cat out)\" && printf '%s\\n' \"$v0\" \"$v1\" "
                     "\"$v2\" \"$v3\"",
                 &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown, hostile[0] + "\n" + hostile[1] + "\n" + hostile[2] + "\n" + hostile[3] + "\n");
  EXPECT_EQ(FolderEntries(f.dir.Path()), (std::vector<std::string>{"f.json", "out", "status"}));
}

// In a Latin-1 locale --shell writes Latin-1: what it has as its own bytes,
// the rest as '?' with a warning (JSON stays whole, in UTF-8).
TEST(ScriptForm, ShellOutputInTheLocalesEncoding) {
  TempDir dir;
  const std::string locales = dir.File("locales");
  const std::string charmap = RunCapture(
      "mkdir -p " + ShellQuote(locales) + " && localedef -i en_US -f ISO-8859-1 " +
      ShellQuote(locales + "/en_US.ISO-8859-1") + " 2>/dev/null; LOCPATH=" + ShellQuote(locales) +
      " LC_ALL=en_US.ISO-8859-1 locale charmap");
  ASSERT_EQ(charmap, "ISO-8859-1\n") << "no Latin-1 locale could be made";
  WriteText(
      dir.File("f.json"),
      R"({"fields": [{"name": "v", "row": 2, "column": 5, "width": 10, "value": "Größe ╬"}]})");
  const std::string script = ProgramCommandLine("veldox-form", {"--shell", dir.File("f.json")}) +
                             " </dev/null >" + ShellQuote(dir.File("out")) + " 2>" +
                             ShellQuote(dir.File("err"));
  TmuxOptions o;
  o.Env = {"LOCPATH=" + locales, "LC_ALL=en_US.ISO-8859-1"};
  TmuxSession tmux({"sh", "-c", script}, o);
  ASSERT_TRUE(tmux.WaitForText("Gr", InstallerTimeout(kWait)));
  tmux.SendKeys({"C-j"});
  ASSERT_TRUE(tmux.WaitExit(InstallerTimeout(kWait)));
  EXPECT_EQ(tmux.ExitStatus(), 0);
  EXPECT_EQ(ReadText(dir.File("out")),
            "v='Gr\xF6\xDF"
            "e ?'\n");
  EXPECT_EQ(ReadText(dir.File("err")),
            "veldox-form: --shell: values written with 1 '?' for characters the locale's "
            "encoding lacks; --json writes them whole\n");
}

// Here the program is the pane's own process, its output the terminal.
TEST(ScriptForm, ASignalEndsWith128PlusItsNumberAndWritesNothing) {
  TempDir dir;
  WriteText(dir.File("f.json"), kCustomerForm);
  TmuxOptions o;
  o.Rows = 30;
  TmuxSession tmux(ProgramCommand("veldox-form", {dir.File("f.json")}), o);
  ASSERT_TRUE(tmux.WaitForText("Branch:", InstallerTimeout(kWait)));
  tmux.SendText("555");
  tmux.WaitStable();
  tmux.Signal(SIGTERM);
  ASSERT_TRUE(tmux.WaitExit(InstallerTimeout(kWait)));
  EXPECT_EQ(tmux.ExitStatus(), 128 + SIGTERM);
  for (const std::string& line : tmux.Lines()) EXPECT_EQ(line.find('{'), std::string::npos) << line;
}

}  // namespace
