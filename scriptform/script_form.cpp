#include "scriptform/script_form.h"

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "form/command_keys.h"
#include "form/commands.h"
#include "form/form_run.h"
#include "form/navigation.h"
#include "form/picture.h"
#include "screen/key_words.h"
#include "screen/screen.h"

namespace {

constexpr std::uint8_t kFieldAttr = 0x70;  // fields stand out, as in the installer
constexpr std::uint8_t kPlainAttr = 0x07;
constexpr std::uint8_t kMessageAttr = 0x70;

std::string Utf8(std::string_view cp437) { return Cp437ToText(cp437, CliEncoding::Utf8); }

std::string Quoted(std::string_view cp437) { return nlohmann::json(Utf8(cp437)).dump(); }

std::string Range(int from, int to) {
  return from == to ? std::to_string(from) : std::to_string(from) + " to " + std::to_string(to);
}

// ---- Geometry ----------------------------------------------------------------------

// The window in 1-based screen positions.
struct Window {
  int Left = 1, Top = 1, Right = kScreenColumns, Bottom = kScreenRows;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

bool ReadWindow(const FormDescription& description, Window& w, std::vector<Problem>& problems) {
  if (description.Window) {
    const std::vector<int>& c = *description.Window;
    w = {c[0], c[1], c[2], c[3]};
  } else if (description.Framed) {
    w = {2, 2, kScreenColumns - 1, kScreenRows - 1};
  }
  const int margin = description.Framed ? 1 : 0;  // the frame lies around the window
  if (w.Left > w.Right || w.Top > w.Bottom || w.Left < 1 + margin || w.Top < 1 + margin ||
      w.Right > kScreenColumns - margin || w.Bottom > kScreenRows - margin) {
    problems.push_back(
        {"window", description.Framed
                       ? "must leave a column and a row on every side for the frame, "
                         "within columns 2 to 79 and rows 2 to 24, left before right "
                         "and top above bottom"
                       : "must lie within columns 1 to 80 and rows 1 to 25, left "
                         "before right and top above bottom"});
    return false;
  }
  return true;
}

std::string Count(int n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string OffTheScreen(int row, int column, int last, const Window& w) {
  return "off the screen: row " + std::to_string(row) + ", columns " + Range(column, last) +
         " do not fit in the window's " + Count(w.Height(), "row") + " and " +
         Count(w.Width(), "column");
}

// Who holds each cell of the window, so that overlaps are found and named.
class Layout {
 public:
  explicit Layout(const Window& w) : w_(w) {}

  // Claims the cells of a text at (row, column) in form positions. false,
  // with a problem, when it reaches off the window or onto a cell another
  // item holds (lines may lie over lines: they are only drawn).
  bool Claim(const std::string& who, bool isLine, int row, int column, int length,
             std::vector<Problem>& problems) {
    if (length <= 0) return true;
    const int last = column + length - 1;
    if (row < 1 || row > w_.Height() || column < 1 || last > w_.Width()) {
      problems.push_back({who, OffTheScreen(row, column, last, w_)});
      return false;
    }
    for (int c = column; c <= last; ++c) {
      auto& owner = cells_[{row, c}];
      if (!owner.Who.empty() && !(isLine && owner.IsLine)) {
        problems.push_back({who, "overlaps " + owner.Who + " at row " + std::to_string(row) +
                                     ", column " + std::to_string(c)});
        return false;
      }
      if (owner.Who.empty()) owner = {who, isLine};
    }
    return true;
  }

 private:
  struct Owner {
    std::string Who;
    bool IsLine = false;
  };
  Window w_;
  std::map<std::pair<int, int>, Owner> cells_;
};

// ---- Fields --------------------------------------------------------------------------

// The module-wide defaults a field takes while it is completed and added:
// a field's own options replace the library's defaults only when given.
class FieldDefaults {
 public:
  explicit FieldDefaults(const FieldDescription& field)
      : options_(FormDefaultOptions), options2_(FormDefaultOptions2) {
    if (field.Options) {
      FormDefaultOptions = *field.Options;
      FormDefaultOptions2 = field.Options2;
    }
  }
  ~FieldDefaults() {
    FormDefaultOptions = options_;
    FormDefaultOptions2 = options2_;
  }
  FieldDefaults(const FieldDefaults&) = delete;
  FieldDefaults& operator=(const FieldDefaults&) = delete;

 private:
  std::uint16_t options_;
  std::uint16_t options2_;
};

int PromptColumnOf(const FieldDescription& f) {
  if (f.PromptColumn) return *f.PromptColumn;
  const int promptRow = f.PromptRow.value_or(f.Row);
  if (promptRow != f.Row || f.Prompt.empty()) return f.Column;
  return f.Column - static_cast<int>(f.Prompt.size()) - 1;
}

FormField FieldTemplate(const FieldDescription& f, std::size_t index, ShortString<255>& variable) {
  FormField t;
  t.PromptRow = static_cast<std::uint16_t>(f.PromptRow.value_or(f.Row));
  t.PromptColumn = static_cast<std::uint16_t>(std::max(PromptColumnOf(f), 0));
  t.Row = static_cast<std::uint16_t>(f.Row);
  t.Column = static_cast<std::uint16_t>(f.Column);
  t.Width = static_cast<std::uint8_t>(f.Width);
  t.HelpIndex = static_cast<std::uint16_t>(index);
  t.Convert = StringFieldConvert;
  t.Variable = variable.Ref().Raw();
  t.VariableCapacity = variable.Ref().Capacity();
  return t;
}

// The field's text as the form would load it from value: the library's
// own load (StringFieldConvert) on a scratch copy of the completed field.
ShortString<255> LoadedText(const FormField& completed, std::string_view value) {
  ShortString<255> variable(value);
  ShortString<255> buffer;
  FormField scratch = completed;
  scratch.Buffer = &buffer.Len;
  scratch.Variable = &variable.Len;
  scratch.VariableCapacity = variable.Ref().Capacity();
  StringFieldConvert(scratch, false);
  return buffer;
}

// Pre: completed went through FormCheckField and FormCompleteField.
void CheckPictureAndValue(const FieldDescription& f, const std::string& where,
                          const FormField& completed, std::vector<Problem>& problems) {
  const std::string_view pic = completed.PictureText();
  if (!f.Picture.empty() && pic.size() != f.Picture.size())
    problems.push_back({where, "picture is " + std::to_string(f.Picture.size()) +
                                   " characters long; a picture holds at most " +
                                   std::to_string(pic.size())});
  const EditableMap map = PictureMap(pic);
  bool editable = false;
  for (std::size_t i = 1; i <= pic.size(); ++i) editable = editable || map[i] != 0;
  if (!editable && (completed.Options & OptSkip) == 0)
    problems.push_back({where, "picture " + Quoted(pic) +
                                   " has no position to type in; give it one, or the option "
                                   "\"skip\""});
  if (f.Value.size() > pic.size()) {
    problems.push_back({where, "value " + Quoted(f.Value) + " is " +
                                   std::to_string(f.Value.size()) +
                                   " characters long, longer than its picture " + Quoted(pic)});
    return;
  }
  const ShortString<255> text = LoadedText(completed, f.Value);
  if (const std::uint8_t p = PictureFirstMisfit(pic, text.View()); p != 0)
    problems.push_back({where, "value " + Quoted(f.Value) + " puts " +
                                   Quoted(text.View().substr(p - 1, 1)) + " at position " +
                                   std::to_string(p) + ", where the picture's " +
                                   Quoted(pic.substr(p - 1, 1)) + " does not take it"});
}

// What the library says of a field it cannot add, in words for the author.
std::string LibraryProblem(std::uint8_t code, const FormField& t, const Window& w) {
  switch (code) {
    case 1:
      return "one field more than the " + std::to_string(FormMaxFields) + " a form can hold";
    case 2:
      return OffTheScreen(t.Row, t.Column, t.Column + std::max<int>(t.Width, 1) - 1, w);
    default:
      return "the form library refuses it";
  }
}

// ---- The last row: help and messages --------------------------------------------------

std::array<ScreenCell, kScreenColumns> savedRow;
bool rowCovered = false;
const ScriptForm* running = nullptr;

void ShowOnLastRow(std::string_view text) {
  if (!rowCovered)
    for (int c = 1; c <= kScreenColumns; ++c) savedRow[c - 1] = ScreenCellAt(kMessageRow, c);
  rowCovered = true;
  ScreenWrite(PadRight(text.substr(0, kScreenColumns), kScreenColumns).View(), kMessageRow, 1,
              kMessageAttr);
}

void UncoverLastRow() {
  if (!rowCovered) return;
  rowCovered = false;
  for (int c = 1; c <= kScreenColumns; ++c)
    ScreenFill(1, static_cast<char>(savedRow[c - 1].Ch), kMessageRow, c, savedRow[c - 1].Attr);
}

// The key reader of the form: a message on the last row goes at the next key.
std::uint16_t ReadKeyUncovering() {
  const std::uint16_t key = WaitKeyWord();
  UncoverLastRow();
  return key;
}

void ShowMessage(EntryForm&, std::uint8_t, std::string_view message) { ShowOnLastRow(message); }

void ShowHelp(std::uint8_t, const void*, std::uint16_t helpIndex) {
  if (running == nullptr || helpIndex >= running->Description.Fields.size()) return;
  const std::string& help = running->Description.Fields[helpIndex].Help;
  if (!help.empty()) ShowOnLastRow(help);
}

// The column of a title centred in a window width wide, counted from the
// window's corner (1-based): the one the check claims and the one drawn.
int TitleColumn(int width, const std::string& title) {
  return (width - static_cast<int>(title.size())) / 2 + 1;
}

// The title of a framed form sits in the frame's top edge, which the run
// loop draws when it starts: it is written again before each field.
void DrawFramedTitle(EntryForm& form) {
  if (running == nullptr || running->Description.Title.empty()) return;
  const std::string& title = running->Description.Title;
  const int width = form.WindowRight - form.WindowLeft + 1;
  const int column = form.WindowLeft + TitleColumn(width, title);
  ScreenWrite(title, form.WindowTop, column, form.FrameAttr);
}

std::string ShellQuoted(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

}  // namespace

bool IsShellName(const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool CheckAndBuild(ScriptForm& sf, bool shellNames, std::vector<Problem>& problems) {
  const FormDescription& description = sf.Description;
  const std::size_t before = problems.size();
  Window w;
  if (!ReadWindow(description, w, problems)) return false;

  FormInit(sf.Form);
  EntryForm& form = sf.Form;
  form.WindowLeft = static_cast<std::uint8_t>(w.Left - 1);
  form.WindowTop = static_cast<std::uint8_t>(w.Top - 1);
  form.WindowRight = static_cast<std::uint8_t>(w.Right - 1);
  form.WindowBottom = static_cast<std::uint8_t>(w.Bottom - 1);
  form.EndMode = description.EndMode;
  form.Framed = description.Framed;
  form.FrameAttr = kPlainAttr;
  std::copy(std::begin(FrameCharSet), std::end(FrameCharSet), std::begin(form.FrameChars));

  Layout layout(w);
  if (static_cast<int>(description.Title.size()) > w.Width())
    problems.push_back({"title", "is " + std::to_string(description.Title.size()) +
                                     " characters long; the window is " +
                                     std::to_string(w.Width()) + " wide"});
  else if (!description.Framed)
    layout.Claim("the title", false, 1, TitleColumn(w.Width(), description.Title),
                 static_cast<int>(description.Title.size()), problems);
  for (std::size_t i = 0; i < description.Lines.size(); ++i) {
    const LineDescription& line = description.Lines[i];
    layout.Claim("line " + std::to_string(i + 1), true, line.Row, line.Column,
                 static_cast<int>(line.Text.size()), problems);
  }

  // The fields: each completed by the library's own check, as it would be
  // added, then held to this program's rules.
  FormSetEditAttr(kFieldAttr);
  FormSetTextAttr(kFieldAttr);
  std::map<std::string, std::size_t> names;
  bool enterable = false;
  sf.Values.clear();
  for (std::size_t i = 0; i < description.Fields.size(); ++i) {
    const FieldDescription& f = description.Fields[i];
    const std::string where = FieldWhere(f, i);
    sf.Values.emplace_back(f.Value);
    if (!f.Name.empty()) {
      const auto [it, fresh] = names.emplace(f.Name, i);
      if (!fresh)
        problems.push_back({where, "name " + nlohmann::json(f.Name).dump() + " is taken by " +
                                       FieldWhere(description.Fields[it->second], it->second)});
      if (shellNames && !IsShellName(f.Name))
        problems.push_back({where, "name " + nlohmann::json(f.Name).dump() +
                                       " is no shell variable name (letters, digits and _, "
                                       "not a digit first), as --shell needs"});
    }
    if (f.Picture.size() > 255) {
      problems.push_back({where, "picture is " + std::to_string(f.Picture.size()) +
                                     " characters long; a picture holds at most 254"});
      continue;
    }
    if (f.Picture.empty() && f.Width == 0) {
      problems.push_back({where, "needs a picture or a width"});
      continue;
    }
    if (static_cast<int>(f.Help.size()) > kScreenColumns)
      problems.push_back({where, "help is " + std::to_string(f.Help.size()) +
                                     " characters long; the last row holds " +
                                     std::to_string(kScreenColumns)});

    // Checked as the i-th field of the form, and completed into scratch
    // storage as FormAddField would complete it.
    FieldDefaults defaults(f);
    FormField t = FieldTemplate(f, i, sf.Values.back());
    ShortString<255> picture(f.Picture);
    EntryForm probe = form;
    probe.FieldCount = static_cast<std::uint16_t>(std::min<std::size_t>(i, FormMaxFields));
    if (const std::optional<FormFault> fault = FormCheckField(probe, t, picture)) {
      problems.push_back({where, LibraryProblem(fault->Code, t, w)});
      if (fault->Code == 1) break;  // and so for every field after it
      continue;
    }
    ShortString<255> promptStore, pictureStore, bufferStore;
    FormCompleteField(t, picture.View(), f.Prompt,
                      {&promptStore.Len, &pictureStore.Len, &bufferStore.Len});
    enterable = enterable || (t.Options & OptSkip) == 0;
    if (!f.Prompt.empty() && PromptColumnOf(f) < 1)
      problems.push_back({where, "prompt does not fit left of the field; give prompt_column"});
    else
      layout.Claim(where + "'s prompt", false, t.PromptRow, t.PromptColumn,
                   static_cast<int>(f.Prompt.size()), problems);
    layout.Claim(where, false, t.Row, t.Column, t.Width, problems);
    CheckPictureAndValue(f, where, t, problems);
  }
  if (description.Fields.empty())
    problems.push_back({"", "the form has no fields"});
  else if (!enterable && problems.size() == before)
    problems.push_back({"", "no field can be entered: every field has the option \"skip\""});
  if (problems.size() != before) return false;

  // Everything holds: the fields are added, which cannot fail now.
  for (std::size_t i = 0; i < description.Fields.size(); ++i) {
    FieldDefaults defaults(description.Fields[i]);
    FormField t = FieldTemplate(description.Fields[i], i, sf.Values[i]);
    ShortString<255> picture(description.Fields[i].Picture);
    ShortString<255> prompt(description.Fields[i].Prompt);
    FormAddField(form, t, picture, prompt);
  }
  // Each variable as the run loop leaves it when its field is left, so that
  // a field never entered reads as one entered and left unchanged.
  for (FormField* f = form.FirstField; f != nullptr; f = f->Next) {
    f->Convert(*f, false);
    if ((f->Options & OptTrimBlanks) != 0) TrimFieldText(f->PictureText(), f->BufferRef());
    f->Convert(*f, true);
  }
  return true;
}

std::uint8_t RunScriptForm(ScriptForm& sf) {
  EntryForm& form = sf.Form;
  running = &sf;
  SetForeground(kPlainAttr & 0x0F);
  SetBackground(kPlainAttr >> 4);
  ClearWindow();
  for (const LineDescription& line : sf.Description.Lines)
    ScreenWrite(line.Text, line.Row + form.WindowTop, line.Column + form.WindowLeft, line.Attr);
  const int width = form.WindowRight - form.WindowLeft + 1;
  if (!form.Framed && !sf.Description.Title.empty())
    ScreenWrite(sf.Description.Title, form.WindowTop + 1,
                form.WindowLeft + TitleColumn(width, sf.Description.Title), kPlainAttr);
  form.MessageHook = ShowMessage;
  form.BeforeEditHook = DrawFramedTitle;
  FormHelpHook = ShowHelp;
  FormKeyReader = ReadKeyUncovering;
  // A click on a field's prompt or text moves there, as in the installer.
  FormMouseEnabled = true;
  // Ctrl-C ends the form as SIGINT does, as scripts expect of a program on
  // their terminal (the installer keeps it as a key).
  CtrlCInterrupts = true;
  // PgUp and PgDn would leave the form as an accept or a step back would;
  // here, as in the installer, they do nothing.
  for (std::uint16_t key : {KeyPgUp, KeyPgDn}) FormAddCommand(CmdNone, 1, key, 0);

  for (;;) {
    const std::uint8_t command = FormRun(form, 0, false);
    // Past the last field with the end "leave" (or Enter in a form of one
    // field) the required fields have been checked: an accept. Past the
    // first field there is nowhere to go: the form starts again.
    if (command == CmdPageDown) return CmdAccept;
    if (command == CmdPageUp) continue;
    running = nullptr;
    return command;
  }
}

namespace {

// The fields' values in the description's order, as they are written: a
// numeric field's without the blanks its alignment adds around the number
// (a text field's as the form stores it).
std::vector<std::string_view> WrittenValues(const ScriptForm& sf) {
  std::vector<std::string_view> values;
  const FormField* field = sf.Form.FirstField;
  for (std::size_t i = 0; i < sf.Values.size(); ++i, field = field->Next) {
    std::string_view v = sf.Values[i].View();
    if ((field->Options & OptNumeric) != 0) {
      const std::size_t first = v.find_first_not_of(' ');
      v = first == std::string_view::npos ? std::string_view()
                                          : v.substr(first, v.find_last_not_of(' ') + 1 - first);
    }
    values.push_back(v);
  }
  return values;
}

}  // namespace

std::string ValuesAsJson(const ScriptForm& sf) {
  const std::vector<std::string_view> values = WrittenValues(sf);
  std::string out = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += nlohmann::json(sf.Description.Fields[i].Name).dump() + ": " +
           nlohmann::json(Utf8(values[i])).dump();
  }
  return out + "}\n";
}

std::string ValuesAsShell(const ScriptForm& sf, CliEncoding encoding, std::size_t* lost) {
  std::string out;
  std::size_t unshown = 0;
  const std::vector<std::string_view> values = WrittenValues(sf);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::size_t n = 0;
    out += sf.Description.Fields[i].Name + "=" + ShellQuoted(Cp437ToText(values[i], encoding, &n)) +
           "\n";
    unshown += n;
  }
  if (lost != nullptr) *lost = unshown;
  return out;
}
