// veldox-form refuses a faulty description before it draws anything: each
// fault named on standard error with the field and the problem, status 2,
// nothing on standard output. The program runs without a controlling
// terminal here, so a fault found only after the terminal was opened would
// end with status 3 instead.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/tmux.h"

namespace {

// What one run of the program left behind. The streams are kept apart so that a test can check
// that the message went to standard error and that standard output stayed empty.
struct Outcome {
  // Starts at -1, which no test expects, so a status that was never filled in cannot pass for a 2
  // or a 3.
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Writes the description to f.json in a new temporary directory, runs the program on it there and
// reads back status and streams. The options go ahead of the file name, as in "veldox-form --shell
// f.json".
Outcome RunDetached(const std::string& description, const std::vector<std::string>& options = {}) {
  TempDir dir;
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the program reads it.
  std::ofstream(dir.File("f.json")) << description;
  std::vector<std::string> args = options;
  args.push_back("f.json");
  Outcome o;
  // The cd lets the file be named plainly f.json, and the messages repeat the name as given; a
  // path into the temporary directory would make the expected texts differ from run to run. setsid
  // starts the program in a new session, which has no controlling terminal, so /dev/tty cannot be
  // opened. Its -w waits for the program and hands on its exit status; without it setsid may fork
  // and return at once, before the files are complete.
  RunCapture("cd " + ShellQuote(dir.Path()) + " && setsid -w " +
                 ProgramCommandLine("veldox-form", args) + " </dev/null >out 2>err",
             &o.Status);
  o.Out = ReadText(dir.File("out"));
  o.Err = ReadText(dir.File("err"));
  return o;
}

// One field on row 2 at column 10, with extra members.
std::string Field(const std::string& name, const std::string& members) {
  // The members are pasted in as raw JSON after the fixed ones: Field("a", "\"width\": 5") gives
  // {"name": "a", "row": 2, "column": 10, "width": 5}. Nothing is escaped or checked, which lets a
  // case repeat "row" to get a key twice. With no members the comma is left out as well, or the
  // JSON itself would be malformed. Two fields made here share one place, so a form holding both
  // has an overlap.
  return R"({"name": ")" + name + R"(", "row": 2, "column": 10)" +
         (members.empty() ? "" : ", " + members) + "}";
}

// Puts the form's own members ahead of "fields". The place matters, because faults are told in the
// order of the file. Form({Field("a", w)}, "\"end\": \"loop\"") gives {"end": "loop", "fields":
// [...]}; without members the object starts with "fields".
std::string Form(const std::vector<std::string>& fields, const std::string& members = "") {
  std::string list;
  // The comma depends on what is in the list so far, so it comes between fields and not before the
  // first; a comma too many would be reported as malformed JSON in place of the fault under test.
  for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + f;
  return "{" + members + (members.empty() ? "" : ", ") + R"("fields": [)" + list + "]}";
}

// One faulty description and the exact text it must bring. The description should hold a single
// fault, since a second one would add a line to standard error and break the comparison.
struct BadCase {
  // Names the case in a failure; it is not given to the program.
  const char* Name;
  std::string Description;
  // Given on the command line ahead of f.json. "--shell" is what makes a fault of the name
  // first-name.
  std::vector<std::string> Options;
  std::string Message;  // the whole of standard error
};

// Runs a table of descriptions, one process for each, through RunDetached. A new fault needs a new
// row only; its message must be whole, from the program's name to the newline.
TEST(ScriptFormErrors, EachFaultIsNamedBeforeAnythingIsDrawn) {
  // The least a field from Field() needs besides its name and place, as it must have a picture or
  // a width. It makes the field cover columns 10 to 14 of row 2: a second field from column 12
  // meets it at column 12, and a prompt from column 14 still hits its last column.
  const std::string w = R"("width": 5)";
  std::string twoThousand;
  // Lays 2000 fields of width 1 side by side, 80 to a row, so that their number is the only fault.
  // Field 0 is at row 1, column 1; field 80 at row 2, column 1; field 1999 at row 1999 / 80 + 1 =
  // 25, column 1999 % 80 + 1 = 80. They fill the 25 rows and 80 columns exactly, with no overlap
  // and none off the screen.
  for (int i = 0; i < 2000; ++i)
    twoThousand += std::string(i ? ", " : "") + R"({"name": "f)" + std::to_string(i) +
                   R"(", "row": )" + std::to_string(i / 80 + 1) + R"(, "column": )" +
                   std::to_string(i % 80 + 1) + R"(, "width": 1})";
  // The start of every message in the table: the program, then the file as named on the command
  // line.
  const std::string p = "veldox-form: f.json: ";
  // Positions in the messages count from 1, in characters and not bytes: in "Größe €:" the euro
  // sign is character 7. Literals of a picture are passed over but counted: in "(999) 999-9999"
  // the value 555x fills positions 2 to 4, and its x lands on 7. Width 75 from column 10 ends at
  // 10 + 75 - 1 = 84. The window [10, 10, 40, 10] has 40 - 10 + 1 = 31 columns and 1 row, so row 2
  // is outside. The 14 characters of "A long prompt:" do not fit in the 9 columns left of column
  // 10.
  const std::vector<BadCase> cases = {
      // clang-format off
      {"malformed JSON", "{\n  \"fields\": [\n    {\"name\": \"a\",}\n  ]\n}", {},
       p + "line 3, column 18: malformed JSON: syntax error while parsing object key - unexpected '}'; expected string literal\n"},
      {"a number past a double", Form({Field("a", R"("width": 1e999)")}), {},
       p + "malformed JSON: number overflow parsing '1e999'\n"},
      {"a key twice", Form({Field("a", R"("width": 5, "row": 3)")}), {},
       p + "malformed JSON: the key \"row\" twice in one object\n"},
      {"not an object", "[1]", {}, p + "the description must be a JSON object\n"},
      {"no fields", "{}", {}, p + "fields is missing\n"},
      {"unknown key", Form({Field("a", w)}, R"("titel": "x")"), {}, p + "unknown key \"titel\"\n"},
      {"unknown field key", Form({Field("a", w + R"(, "pictur": "99")")}), {},
       p + "field 1 (a): unknown key \"pictur\"\n"},
      {"unknown option", Form({Field("a", w + R"(, "options": ["hidden", "fixd-mode"])")}), {},
       p + "field 1 (a): unknown option \"fixd-mode\"\n"},
      {"wrong kind", Form({Field("a", R"("width": "5")")}), {},
       p + "field 1 (a): width must be a whole number\n"},
      {"no name", Form({R"({"row": 2, "column": 10, "width": 5})"}), {}, p + "field 1: name is missing\n"},
      {"a name twice", Form({Field("a", w), R"({"name": "a", "row": 3, "column": 10, "width": 5})"}), {},
       p + "field 2 (a): name \"a\" is taken by field 1 (a)\n"},
      {"no shell name", Form({Field("first-name", w)}), {"--shell"},
       p + "field 1 (first-name): name \"first-name\" is no shell variable name (letters, digits and _, not a digit first), as --shell needs\n"},
      {"no editable position", Form({Field("a", R"("picture": "--/--")")}), {},
       p + "field 1 (a): picture \"--/--\" has no position to type in; give it one, or the option \"skip\"\n"},
      {"value longer than the picture", Form({Field("a", R"("picture": "999", "value": "1234")")}), {},
       p + "field 1 (a): value \"1234\" is 4 characters long, longer than its picture \"999\"\n"},
      {"value the picture refuses", Form({Field("a", R"("picture": "(999) 999-9999", "value": "555x")")}), {},
       p + "field 1 (a): value \"555x\" puts \"x\" at position 7, where the picture's \"9\" does not take it\n"},
      {"a character code page 437 lacks", Form({Field("a", w + R"(, "prompt": "Größe €:")")}), {},
       p + "field 1 (a): prompt: character U+20AC '€' at character 7 has no code page 437 form\n"},
      {"a control character", Form({Field("a", w + R"(, "value": "a\tb")")}), {},
       p + "field 1 (a): value: control character U+0009 at character 2; give the byte as its glyph ○\n"},
      {"overlapping fields", Form({Field("a", w), R"({"name": "b", "row": 2, "column": 12, "width": 5})"}), {},
       p + "field 2 (b): overlaps field 1 (a) at row 2, column 12\n"},
      {"a prompt over a field", Form({Field("a", w), R"({"name": "b", "row": 3, "column": 20, "width": 5, "prompt": "B:", "prompt_row": 2, "prompt_column": 14})"}), {},
       p + "field 2 (b)'s prompt: overlaps field 1 (a) at row 2, column 14\n"},
      {"a prompt with no room", Form({Field("a", w + R"(, "prompt": "A long prompt:")")}), {},
       p + "field 1 (a): prompt does not fit left of the field; give prompt_column\n"},
      {"a field off the screen", Form({Field("a", R"("width": 75)")}), {},
       p + "field 1 (a): off the screen: row 2, columns 10 to 84 do not fit in the window's 25 rows and 80 columns\n"},
      {"a field off the window", Form({Field("a", w)}, R"("window": [10, 10, 40, 10])"), {},
       p + "field 1 (a): off the screen: row 2, columns 10 to 14 do not fit in the window's 1 row and 31 columns\n"},
      {"a row past the screen", Form({R"({"name": "a", "row": 26, "column": 1, "width": 5})"}), {},
       p + "field 1 (a): row is 26, not 1 to 25\n"},
      {"a frame off the screen", Form({Field("a", w)}, R"("frame": true, "window": [1, 1, 80, 25])"), {},
       p + "window: must leave a column and a row on every side for the frame, within columns 2 to 79 and rows 2 to 24, left before right and top above bottom\n"},
      {"more fields than a form holds", "{\"fields\": [" + twoThousand + "]}", {},
       p + "field 2000 (f1999): one field more than the 1999 a form can hold\n"},
      {"only skipped fields", Form({Field("a", w + R"(, "options": ["skip"])")}), {},
       p + "no field can be entered: every field has the option \"skip\"\n"},
      {"end", Form({Field("a", w)}, R"("end": "loop")"), {}, p + "end must be \"wrap\", \"stay\" or \"leave\"\n"},
      {"unknown kind", Form({Field("a", w + R"(, "kind": "toggle")")}), {},
       p + "field 1 (a): kind must be \"text\", \"check\" or \"choice\"\n"},
      {"a choice too wide", Form({Field("a", R"("kind": "choice", "width": 3, "choices": ["ZIP", "GZIP"])")}), {},
       p + "field 1 (a): choice 2 \"GZIP\" is 4 characters long; the field is 3 wide\n"},
      {"choices alike once padded", Form({Field("a", R"("kind": "choice", "choices": ["ZIP", "ARC", "ZIP "])")}), {},
       p + "field 1 (a): choice 3 \"ZIP \" shows as choice 1 \"ZIP\" does\n"},
      {"no choices", Form({Field("a", R"("kind": "choice", "choices": [])")}), {},
       p + "field 1 (a): choices is empty; a choice field needs one choice at least\n"},
      {"choices missing", Form({Field("a", R"("kind": "choice")")}), {},
       p + "field 1 (a): choices is missing; a choice field needs its list of choices\n"},
      {"a value not among the choices", Form({Field("a", R"("kind": "choice", "choices": ["ZIP"], "value": "RAR")")}), {},
       p + "field 1 (a): value \"RAR\" is not one of the choices\n"},
      {"a picture on a check field", Form({Field("a", R"("kind": "check", "picture": "X")")}), {},
       p + "field 1 (a): picture is for text fields; a check field is a box [X]\n"},
      {"a picture on a choice field", Form({Field("a", R"("kind": "choice", "choices": ["A"], "picture": "X")")}), {},
       p + "field 1 (a): picture is for text fields; a choice field shows its choices\n"},
      {"a check field's value", Form({Field("a", R"("kind": "check", "value": "yes")")}), {},
       p + "field 1 (a): value must be true or false\n"},
      {"choices on a text field", Form({Field("a", w + R"(, "choices": ["A"])")}), {},
       p + "field 1 (a): choices is for choice fields (\"kind\": \"choice\")\n"},
      {"fields beside pages", "{\"fields\": [], \"pages\": [{\"fields\": [" + Field("a", w) + "]}]}", {},
       p + "fields belongs in a page when the description has pages\n"},
      {"a page without fields", "{\"pages\": [{\"fields\": [" + Field("a", w) + "]}, {\"fields\": []}]}", {},
       p + "page 2: has no fields\n"},
      {"a page with no field to enter", "{\"pages\": [{\"fields\": [" + Field("a", w) + "]}, {\"fields\": [" + Field("b", w + R"(, "options": ["skip"])") + "]}]}", {},
       p + "page 2: no field can be entered: every field has the option \"skip\"\n"},
      {"a name taken on another page", "{\"pages\": [{\"fields\": [" + Field("a", w) + "]}, {\"fields\": [" + Field("a", w) + "]}]}", {},
       p + "page 2, field 1 (a): name \"a\" is taken by page 1, field 1 (a)\n"},
      {"a field over the page indicator", "{\"pages\": [{\"fields\": [" + Field("a", w) + R"(, {"name": "b", "row": 25, "column": 68, "width": 5}]}, {"fields": [)" + Field("c", w) + "]}]}", {},
       p + "page 1, field 2 (b): overlaps the page indicator at row 25, column 70\n"},
      // clang-format on
  };
  // The checks do not stop the loop, so one run of the test shows every case that fails, each
  // under its name.
  for (const BadCase& c : cases) {
    const Outcome o = RunDetached(c.Description, c.Options);
    EXPECT_EQ(o.Status, 2) << c.Name;
    // Compares the whole text, so a further message after the right one fails the case too.
    EXPECT_EQ(o.Err, c.Message) << c.Name;
    EXPECT_EQ(o.Out, "") << c.Name;
  }
}

// Every problem of a description is told at once, in the order met.
TEST(ScriptFormErrors, AllFaultsAreToldTogether) {
  // Field() puts both fields at row 2, column 10, so the overlap comes from the helper. The
  // picture "99" covers columns 10 and 11, which b meets at its first column. The refused value
  // does not take field a out of the overlap check.
  const Outcome o = RunDetached(
      Form({Field("a", R"("picture": "99", "value": "abc")"), Field("b", R"("width": 5)")}));
  EXPECT_EQ(o.Status, 2);
  EXPECT_EQ(o.Err,
            "veldox-form: f.json: field 1 (a): value \"abc\" is 3 characters long, longer than its "
            "picture \"99\"\n"
            "veldox-form: f.json: field 2 (b): overlaps field 1 (a) at row 2, column 10\n");
}

// Faults the reading finds (an unknown option, a row out of range, an
// unknown member) do not hide those the checks find after it (a value the
// picture refuses, a name taken, a name --shell cannot take, a field with
// neither picture nor width, an overlap): all are told in one run, in the
// order of the file.
TEST(ScriptFormErrors, FaultsOfReadingAndOfCheckingAreToldTogether) {
  // The picture of the first field is 14 characters wide and covers columns 12 to 25 of row 3, so
  // "ok" at column 20 runs into it. "--shell" is needed for the fault of the name my-var.
  const Outcome o = RunDetached(
      R"({"end": "around", "fields": [
        {"name": "phone", "row": 3, "column": 12, "picture": "(999) 999-9999", "value": "555x",
         "options": ["required", "sparkle"]},
        {"name": "phone", "row": 30, "column": 12, "width": 10},
        {"name": "my-var", "row": 5, "column": 12},
        {"name": "ok", "row": 3, "column": 20, "width": 10, "colour": 3}]})",
      {"--shell"});
  const std::string p = "veldox-form: f.json: ";
  EXPECT_EQ(o.Status, 2);
  // Within a field the faults follow its members: for field 1 the value comes before the options,
  // for field 2 the name before the row, and for field 4 the place, with its overlap, before
  // "colour". Field 3 lacks both picture and width, which is told after its name because a missing
  // member counts as standing at the end.
  EXPECT_EQ(o.Err, p + "end must be \"wrap\", \"stay\" or \"leave\"\n" + p +
                       "field 1 (phone): value \"555x\" puts \"x\" at position 7, where the "
                       "picture's \"9\" does not take it\n" +
                       p + "field 1 (phone): unknown option \"sparkle\"\n" + p +
                       "field 2 (phone): name \"phone\" is taken by field 1 (phone)\n" + p +
                       "field 2 (phone): row is 30, not 1 to 25\n" + p +
                       "field 3 (my-var): name \"my-var\" is no shell variable name (letters, "
                       "digits and _, not a digit first), as --shell needs\n" +
                       p + "field 3 (my-var): needs a picture or a width\n" + p +
                       "field 4 (ok): overlaps field 1 (phone) at row 3, column 20\n" + p +
                       "field 4 (ok): unknown key \"colour\"\n");
}

// Faults are told in the order of what they concern in the file, however
// the members are ordered there: the faults the reading finds and those the
// checks find, of the form's own members, of pages, lines, fields and of
// the members of a field, each at the member it concerns (a missing one
// where it would go, at the end of its object).
TEST(ScriptFormErrors, FaultsAreToldInTheOrderOfTheFile) {
  const std::string p = "veldox-form: f.json: ";
  // The descriptions are written out in full here, not built with Field() and Form(), because
  // those fix the order of the members and the order is what is tested. In the case of the
  // choices, "zip" is not taken for "ZIP", so only choice 4 repeats choice 1, and its width is
  // told before the repetition. A member of the wrong kind is told once: the picture 7 does not
  // also bring the message that a picture or a width is needed.
  const struct {
    const char* Name;
    std::string Description;
    std::vector<std::string> Faults;  // each told after "veldox-form: f.json: "
  } cases[] = {
      // clang-format off
      {"the form's own members after its fields",
       R"({"fields": [{"name": "a", "row": 2, "column": 10, "picture": "99", "value": "abc"}],
           "end": "around", "title": 5, "window": [1, 2]})",
       {"field 1 (a): value \"abc\" is 3 characters long, longer than its picture \"99\"",
        "end must be \"wrap\", \"stay\" or \"leave\"", "title must be a string",
        "window must be [left, top, right, bottom], four screen positions"}},
      {"lines after the fields",
       R"({"fields": [{"name": "a", "row": 2, "column": 10, "width": 5, "colour": 1}],
           "lines": [{"row": 2, "column": 12, "text": "x"}, {"column": 1, "text": "y"}]})",
       {"field 1 (a): overlaps line 1 at row 2, column 12", "field 1 (a): unknown key \"colour\"",
        "line 2: row is missing"}},
      {"a value read before its picture",
       R"({"fields": [{"value": 5, "picture": 7, "name": "a", "row": 2, "column": 10}]})",
       {"field 1 (a): value must be a string", "field 1 (a): picture must be a string"}},
      {"a value checked before its picture and its place, a missing row after all",
       R"({"fields": [{"name": "a", "row": 2, "column": 10, "width": 5},
                      {"value": "abc", "picture": "--", "name": "b", "row": 2, "column": 12},
                      {"name": "c", "column": 10, "width": 5, "value": 7}]})",
       {"field 2 (b): value \"abc\" is 3 characters long, longer than its picture \"--\"",
        "field 2 (b): picture \"--\" has no position to type in; give it one, or the option \"skip\"",
        "field 2 (b): overlaps field 1 (a) at row 2, column 12",
        "field 3 (c): value must be a string", "field 3 (c): row is missing"}},
      {"a choice's value before its choices",
       R"({"fields": [{"name": "c", "kind": "choice", "value": "RAR", "row": 2, "column": 10,
                       "choices": ["ZIP", "ARC", "zip", "ZIP"], "width": 2}]})",
       {"field 1 (c): value \"RAR\" is not one of the choices",
        "field 1 (c): choice 1 \"ZIP\" is 3 characters long; the field is 2 wide",
        "field 1 (c): choice 2 \"ARC\" is 3 characters long; the field is 2 wide",
        "field 1 (c): choice 3 \"zip\" is 3 characters long; the field is 2 wide",
        "field 1 (c): choice 4 \"ZIP\" is 3 characters long; the field is 2 wide",
        "field 1 (c): choice 4 \"ZIP\" shows as choice 1 \"ZIP\" does"}},
      {"faults on several pages, before the form's own members",
       R"({"pages": [
             {"fields": [{"name": "a", "row": 2, "column": 10, "width": 5, "help": 1}]},
             {"fields": [{"name": "a", "row": 2, "column": 10, "width": 5}], "title": 5,
              "lines": [{"row": 1, "column": 1, "text": "x", "attr": 300}]}],
           "end": "around", "title": "T"})",
       {"page 1, field 1 (a): help must be a string",
        "page 2, field 1 (a): name \"a\" is taken by page 1, field 1 (a)",
        "page 2: title must be a string", "page 2, line 1: attr is 300, not 0 to 255",
        "end must be \"wrap\", \"stay\" or \"leave\"",
        "title belongs in a page when the description has pages"}},
      // clang-format on
  };
  for (const auto& c : cases) {
    std::string expected;
    // Joins the faults into the full text of standard error, one line each, so that a missing,
    // additional or misplaced fault shows as a difference.
    for (const std::string& f : c.Faults) expected += p + f + "\n";
    const Outcome o = RunDetached(c.Description);
    EXPECT_EQ(o.Status, 2) << c.Name;
    EXPECT_EQ(o.Err, expected) << c.Name;
  }
}

// The faults of fields of every kind on every page, at once.
TEST(ScriptFormErrors, AllFaultsOfEveryPageAreToldTogether) {
  // The choices stand before the value here, so their faults come first, the reverse of the choice
  // case in the test before. Names must differ over all pages, hence the fault of the second "a".
  // A check field is drawn as a box three columns wide, so from column 79 it would reach column
  // 81.
  const Outcome o = RunDetached(R"({"pages": [
    {"fields": [{"name": "a", "kind": "choice", "row": 2, "column": 10, "width": 2,
                 "choices": ["ZIP", "ARC"], "value": "RAR"}]},
    {"fields": [{"name": "a", "kind": "check", "row": 2, "column": 79, "options": ["skip"]}]}]})");
  EXPECT_EQ(o.Status, 2);
  EXPECT_EQ(o.Err,
            "veldox-form: f.json: page 1, field 1 (a): choice 1 \"ZIP\" is 3 characters long; the "
            "field is 2 wide\n"
            "veldox-form: f.json: page 1, field 1 (a): choice 2 \"ARC\" is 3 characters long; the "
            "field is 2 wide\n"
            "veldox-form: f.json: page 1, field 1 (a): value \"RAR\" is not one of the choices\n"
            "veldox-form: f.json: page 2, field 1 (a): name \"a\" is taken by page 1, field 1 (a)\n"
            "veldox-form: f.json: page 2, field 1 (a): off the screen: row 2, columns 79 to 81 do "
            "not fit in the window's 25 rows and 80 columns\n");
}

// Faults of the command line itself. RunDetached cannot be used, because it adds f.json to the
// arguments, and the case without a file would be lost.
TEST(ScriptFormErrors, UsageErrorsEndWithStatus2) {
  const struct {
    std::vector<std::string> Args;
    // The start of standard error, not the whole of it.
    std::string Message;
  } cases[] = {
      {{}, "veldox-form: no FORMFILE given\n"},
      {{"a.json", "b.json"}, "veldox-form: one FORMFILE only\n"},
      {{"--shell", "--json", "a.json"}, "veldox-form: --shell excludes --json\n"},
      {{"--colour", "a.json"}, "veldox-form: The following argument was not expected: --colour\n"},
      {{"missing.json"}, "veldox-form: missing.json: no such file or directory\n"},
  };
  for (const auto& c : cases) {
    // No description is written into the directory, so a.json and b.json are missing just as
    // missing.json is. The first four cases thus also show that the arguments are judged before
    // the file is opened; otherwise the message would be the one about a missing file.
    TempDir dir;
    int status = -1;
    // There is no setsid here, so the program may have a controlling terminal; status 2 has to
    // come from the arguments alone.
    RunCapture("cd " + ShellQuote(dir.Path()) + " && " + ProgramCommandLine("veldox-form", c.Args) +
                   " </dev/null >out 2>err",
               &status);
    EXPECT_EQ(status, 2) << c.Message;
    // Only as many characters as the message has are compared, so more text may follow it. If
    // standard error is shorter, substr returns what there is and the comparison fails.
    EXPECT_EQ(ReadText(dir.File("err")).substr(0, c.Message.size()), c.Message);
    EXPECT_EQ(ReadText(dir.File("out")), "") << c.Message;
  }
}

// A correct description under the same conditions as the faulty ones. It passes the checks and
// fails only on opening the terminal, which shows that status 2 in the other tests does mean a
// refusal before that point.
TEST(ScriptFormErrors, WithoutATerminalItSaysSoAndEndsWithStatus3) {
  const Outcome o = RunDetached(Form({Field("a", R"("width": 5)")}));
  EXPECT_EQ(o.Status, 3);
  // Opening /dev/tty without a controlling terminal fails with ENXIO, whose text stands in the
  // middle of the message.
  EXPECT_EQ(o.Err,
            "veldox-form: /dev/tty: no such device or address; the form needs a terminal to be "
            "drawn on\n");
  EXPECT_EQ(o.Out, "");
}

// A bad description in a real terminal: the message and nothing else.
TEST(ScriptFormErrors, NothingIsDrawnForABadDescription) {
  // The program has a terminal here and could draw, so the test looks at the screen itself and not
  // at captured streams.
  TempDir dir;
  std::ofstream(dir.File("f.json")) << Form({Field("a", R"("picture": "999", "value": "x")")});
  TmuxOptions o;
  o.ThroughShell = true;
  // The message is 108 characters long. In 80 columns it would wrap onto a second row, and the
  // comparison with the first row would fail.
  o.Columns = 200;
  // Lets the program find f.json by its bare name, which is also the name the message must show.
  o.WorkDir = dir.Path();
  TmuxSession tmux(ProgramCommand("veldox-form", {"f.json"}), o);
  // The prompt is the sign that the program has ended; rows read earlier might lack the message.
  // Without it the rest has nothing to look at, hence an ASSERT.
  ASSERT_TRUE(tmux.WaitForText("PROMPT$", InstallerTimeout(std::chrono::seconds(10))));
  const std::vector<std::string> lines = tmux.Lines();
  // Guards the access to the first two rows below.
  ASSERT_GE(lines.size(), 2u);
  // The message must be on the very first row, so nothing was written above it.
  EXPECT_EQ(lines[0],
            "veldox-form: f.json: field 1 (a): value \"x\" puts \"x\" at position 1, where the "
            "picture's \"9\" does not take it");
  // Only the seven characters of the prompt are compared; what may follow them on the row is left
  // open.
  EXPECT_EQ(lines[1].substr(0, 7), "PROMPT$");
  // Every row below the prompt must be empty or hold only blanks, so any part of a form left on
  // the screen, such as a field, fails the test.
  for (std::size_t i = 2; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].find_first_not_of(' '), std::string::npos);
}

}  // namespace
