#include "scriptform/script_form.h"

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "form/command_keys.h"
#include "form/commands.h"
#include "form/form_pages.h"
#include "form/form_run.h"
#include "form/navigation.h"
#include "form/picture.h"
#include "form/value_fields.h"
#include "screen/key_words.h"
#include "screen/screen.h"

namespace {

constexpr std::uint8_t kFieldAttr = kAttrInverse;  // fields stand out, as in the installer
constexpr std::uint8_t kPlainAttr = kAttrPlain;
constexpr std::uint8_t kMessageAttr = kAttrInverse;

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
    problems.push_back({"window",
                        description.Framed
                            ? "must leave a column and a row on every side for the frame, "
                              "within columns 2 to 79 and rows 2 to 24, left before right "
                              "and top above bottom"
                            : "must lie within columns 1 to 80 and rows 1 to 25, left "
                              "before right and top above bottom",
                        description.Place.Of({"window", "frame"})});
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
  // with a problem (at at), when it reaches off the window or onto a cell
  // another item holds (lines may lie over lines: they are only drawn).
  bool Claim(const std::string& who, const TextPlace& at, bool isLine, int row, int column,
             int length, std::vector<Problem>& problems) {
    if (length <= 0) return true;
    const int last = column + length - 1;
    if (row < 1 || row > w_.Height() || column < 1 || last > w_.Width()) {
      problems.push_back({who, OffTheScreen(row, column, last, w_), at});
      return false;
    }
    for (int c = column; c <= last; ++c) {
      auto& owner = cells_[{row, c}];
      if (!owner.Who.empty() && !(isLine && owner.IsLine)) {
        problems.push_back({who,
                            "overlaps " + owner.Who + " at row " + std::to_string(row) +
                                ", column " + std::to_string(c),
                            at});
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

// Columns of a check field's box: [, the mark, ].
constexpr int kCheckBoxWidth = static_cast<int>(kCheckFieldPicture.size());

// By default a prompt ends one blank left of its field; a check field's
// stands one blank right of its box, as a check box's label does.
int PromptColumnOf(const FieldDescription& f) {
  if (f.PromptColumn) return *f.PromptColumn;
  const int promptRow = f.PromptRow.value_or(f.Row);
  if (promptRow != f.Row || f.Prompt.empty()) return f.Column;
  if (f.Kind == FieldKind::Check) return f.Column + kCheckBoxWidth + 1;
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
    problems.push_back({where,
                        "picture is " + std::to_string(f.Picture.size()) +
                            " characters long; a picture holds at most " +
                            std::to_string(pic.size()),
                        f.Place.Of({"picture"})});
  const EditableMap map = PictureMap(pic);
  bool editable = false;
  for (std::size_t i = 1; i <= pic.size(); ++i) editable = editable || map[i] != 0;
  if (!editable && (completed.Options & OptSkip) == 0)
    problems.push_back({where,
                        "picture " + Quoted(pic) +
                            " has no position to type in; give it one, or the option "
                            "\"skip\"",
                        f.Place.Of({"picture", "width"})});
  if (f.Value.size() > pic.size()) {
    problems.push_back({where,
                        "value " + Quoted(f.Value) + " is " + std::to_string(f.Value.size()) +
                            " characters long, longer than its picture " + Quoted(pic),
                        f.Place.Of({"value"})});
    return;
  }
  const ShortString<255> text = LoadedText(completed, f.Value);
  if (const std::uint8_t p = PictureFirstMisfit(pic, text.View()); p != 0)
    problems.push_back({where,
                        "value " + Quoted(f.Value) + " puts " +
                            Quoted(text.View().substr(p - 1, 1)) + " at position " +
                            std::to_string(p) + ", where the picture's " +
                            Quoted(pic.substr(p - 1, 1)) + " does not take it",
                        f.Place.Of({"value"})});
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

std::size_t runningPage = 0;

// "page 2 of 3" where the form has pages: at the right end of the last row,
// or of the frame's bottom edge (when it is wide enough); the screen row
// and column it starts at.
struct PageIndicator {
  std::string Text;
  int Row = 0, Column = 0;
};

std::optional<PageIndicator> PageIndicatorAt(std::size_t page, std::size_t pages, bool framed,
                                             int left, int right, int bottom) {
  if (pages < 2) return std::nullopt;
  PageIndicator p;
  p.Text = "page " + std::to_string(page + 1) + " of " + std::to_string(pages);
  const int length = static_cast<int>(p.Text.size());
  if (!framed) {
    p.Row = kMessageRow;
    p.Column = kScreenColumns - length + 1;
    return p;
  }
  // Ends one frame character before the bottom right corner.
  p.Row = bottom + 1;
  p.Column = right - length;
  if (p.Column <= left) return std::nullopt;
  return p;
}

std::optional<PageIndicator> RunningIndicator(const EntryForm& form) {
  return PageIndicatorAt(runningPage, running->Pages.size(), form.Framed, form.WindowLeft + 1,
                         form.WindowRight + 1, form.WindowBottom + 1);
}

// A framed form's title and page indicator sit in the frame, which the run
// loop draws when it starts: they are written again before each field.
void DrawFrameTexts(EntryForm& form) {
  if (running == nullptr || !form.Framed) return;
  const std::string& title = running->Description.Pages[runningPage].Title;
  if (!title.empty()) {
    const int width = form.WindowRight - form.WindowLeft + 1;
    ScreenWrite(title, form.WindowTop, form.WindowLeft + TitleColumn(width, title), form.FrameAttr);
  }
  if (const std::optional<PageIndicator> p = RunningIndicator(form))
    ScreenWrite(p->Text, p->Row, p->Column, form.FrameAttr);
}

// Before each page: the screen cleared, the page's lines, its title where
// there is no frame, and the page indicator on the last row.
void DrawPage(std::size_t page) {
  runningPage = page;
  const EntryForm& form = running->Pages[page];
  const PageDescription& d = running->Description.Pages[page];
  UncoverLastRow();
  SetForeground(kPlainAttr & 0x0F);
  SetBackground(kPlainAttr >> 4);
  ClearWindow();
  for (const LineDescription& line : d.Lines)
    ScreenWrite(line.Text, line.Row + form.WindowTop, line.Column + form.WindowLeft, line.Attr);
  const int width = form.WindowRight - form.WindowLeft + 1;
  if (!form.Framed && !d.Title.empty())
    ScreenWrite(d.Title, form.WindowTop + 1, form.WindowLeft + TitleColumn(width, d.Title),
                kPlainAttr);
  if (const std::optional<PageIndicator> p = RunningIndicator(form); p && !form.Framed)
    ScreenWrite(p->Text, p->Row, p->Column, kPlainAttr);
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

namespace {

// ---- Checking the description ---------------------------------------------------------

// A page's form: the window, end mode and frame every page shares.
void SetUpPage(EntryForm& form, const FormDescription& description, const Window& w) {
  FormInit(form);
  form.WindowLeft = static_cast<std::uint8_t>(w.Left - 1);
  form.WindowTop = static_cast<std::uint8_t>(w.Top - 1);
  form.WindowRight = static_cast<std::uint8_t>(w.Right - 1);
  form.WindowBottom = static_cast<std::uint8_t>(w.Bottom - 1);
  form.EndMode = description.EndMode;
  form.Framed = description.Framed;
  form.FrameAttr = kPlainAttr;
  std::copy(std::begin(FrameCharSet), std::end(FrameCharSet), std::begin(form.FrameChars));
}

// The title, the lines and the page indicator of a page claim their cells.
void CheckPageTexts(const FormDescription& description, std::size_t page, const Window& w,
                    Layout& layout, std::vector<Problem>& problems) {
  const PageDescription& d = description.Pages[page];
  if (static_cast<int>(d.Title.size()) > w.Width())
    problems.push_back({PageWhere(description, page, "title"),
                        "is " + std::to_string(d.Title.size()) +
                            " characters long; the window is " + std::to_string(w.Width()) +
                            " wide",
                        d.Place.Of({"title"})});
  else if (!description.Framed)
    layout.Claim(PageWhere(description, page, "the title"), d.Place.Of({"title"}), false, 1,
                 TitleColumn(w.Width(), d.Title), static_cast<int>(d.Title.size()), problems);
  for (std::size_t i = 0; i < d.Lines.size(); ++i) {
    const LineDescription& line = d.Lines[i];
    if (!line.Whole) continue;  // its fault is told; its place may be a default
    layout.Claim(PageWhere(description, page, "line " + std::to_string(i + 1)),
                 line.Place.Of({"row", "column"}), true, line.Row, line.Column,
                 static_cast<int>(line.Text.size()), problems);
  }
  // The indicator on the last row, where the window reaches it.
  const std::optional<PageIndicator> p = PageIndicatorAt(
      page, description.Pages.size(), description.Framed, w.Left, w.Right, w.Bottom);
  if (!p || description.Framed || p->Row > w.Bottom) return;
  const TextPlace pageEnd = d.Place.Of({});  // it stands for the page as a whole
  for (int c = std::max(p->Column, w.Left); c < p->Column + static_cast<int>(p->Text.size()); ++c)
    if (c <= w.Right && !layout.Claim("the page indicator", pageEnd, false, p->Row - w.Top + 1,
                                      c - w.Left + 1, 1, problems))
      return;
}

// A check field's start: on or off; a choice field's: the index of its
// value, the first choice when it has none.
std::uint8_t StartState(const FieldDescription& f) {
  if (f.Kind == FieldKind::Check) return f.On ? 1 : 0;
  for (std::size_t i = 0; i < f.Choices.size() && i < FormMaxChoices; ++i)
    if (f.Choices[i] == f.Value) return static_cast<std::uint8_t>(i);
  return 0;
}

// The choices' own faults; the field's width (the longest choice unless
// given) in width. false when the field cannot be checked further.
bool CheckChoices(const FieldDescription& f, const std::string& where, int& width,
                  std::vector<Problem>& problems) {
  if (f.Choices.empty()) return false;  // told when read
  if (f.Choices.size() > FormMaxChoices) {
    problems.push_back({where,
                        "choices holds " + std::to_string(f.Choices.size()) +
                            "; a choice field holds at most " + std::to_string(FormMaxChoices),
                        f.Place.Of({"choices"})});
    return false;
  }
  std::size_t longest = 0;
  for (const std::string& c : f.Choices) longest = std::max(longest, c.size());
  width = f.Width != 0 ? f.Width : static_cast<int>(std::min<std::size_t>(longest, 255));
  if (width == 0) {
    problems.push_back(
        {where, "every choice is empty; give the field a width", f.Place.Of({"choices"})});
    return false;
  }
  bool fits = true;
  for (std::size_t i = 0; i < f.Choices.size(); ++i) {
    if (static_cast<int>(f.Choices[i].size()) <= std::min(width, 254)) continue;
    problems.push_back({where,
                        "choice " + std::to_string(i + 1) + " " + Quoted(f.Choices[i]) + " is " +
                            std::to_string(f.Choices[i].size()) +
                            " characters long; the field is " +
                            std::to_string(std::min(width, 254)) + " wide",
                        f.Place.Of("choices", i)});
    fits = false;
  }
  // The field tells its choices apart by the text it shows, padded to its width.
  const auto shown = [](std::string_view c) { return c.substr(0, c.find_last_not_of(' ') + 1); };
  for (std::size_t i = 0; i < f.Choices.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (shown(f.Choices[i]) != shown(f.Choices[j])) continue;
      problems.push_back({where,
                          "choice " + std::to_string(i + 1) + " " + Quoted(f.Choices[i]) +
                              " shows as choice " + std::to_string(j + 1) + " " +
                              Quoted(f.Choices[j]) + " does",
                          f.Place.Of("choices", i)});
      break;
    }
  }
  if (f.HasValue && std::find(f.Choices.begin(), f.Choices.end(), f.Value) == f.Choices.end())
    problems.push_back(
        {where, "value " + Quoted(f.Value) + " is not one of the choices", f.Place.Of({"value"})});
  return fits;
}

// The picture a field of its kind gets, and its width; false when there is
// none to give (the problem told).
bool PictureOf(const FieldDescription& f, const std::string& where, ShortString<255>& picture,
               int& width, std::vector<Problem>& problems) {
  switch (f.Kind) {
    case FieldKind::Check:
      picture = kCheckFieldPicture;
      width = 0;
      return true;
    case FieldKind::Choice:
      if (!CheckChoices(f, where, width, problems)) return false;
      picture = RepeatChar('X', width);
      return true;
    case FieldKind::Text:
      break;
  }
  if (f.Picture.size() > 255) {
    problems.push_back({where,
                        "picture is " + std::to_string(f.Picture.size()) +
                            " characters long; a picture holds at most 254",
                        f.Place.Of({"picture"})});
    return false;
  }
  if (f.Picture.empty() && f.Width == 0) {
    problems.push_back({where, "needs a picture or a width", f.Place.Of({"picture", "width"})});
    return false;
  }
  picture.Assign(f.Picture);
  width = f.Width;
  return true;
}

// A name is the field's own, and one the shell can take when it must.
void CheckName(const FormDescription& description, std::size_t i, bool shellNames,
               std::map<std::string, std::size_t>& names, std::vector<Problem>& problems) {
  const FieldDescription& f = description.Fields[i];
  if (f.Name.empty()) return;
  const auto [it, fresh] = names.emplace(f.Name, i);
  if (!fresh)
    problems.push_back({f.Where,
                        "name " + nlohmann::json(f.Name).dump() + " is taken by " +
                            description.Fields[it->second].Where,
                        f.Place.Of({"name"})});
  if (shellNames && !IsShellName(f.Name))
    problems.push_back({f.Where,
                        "name " + nlohmann::json(f.Name).dump() +
                            " is no shell variable name (letters, digits and _, "
                            "not a digit first), as --shell needs",
                        f.Place.Of({"name"})});
}

void CheckHelp(const FieldDescription& f, std::vector<Problem>& problems) {
  if (static_cast<int>(f.Help.size()) > kScreenColumns)
    problems.push_back({f.Where,
                        "help is " + std::to_string(f.Help.size()) +
                            " characters long; the last row holds " +
                            std::to_string(kScreenColumns),
                        f.Place.Of({"help"})});
}

// What the fields checked so far tell of each page.
struct PageTally {
  explicit PageTally(std::size_t pages)
      : Fields(pages, 0), Enterable(pages, false), Untold(pages, false) {}
  std::vector<std::size_t> Fields;  // how many the page has
  std::vector<bool> Enterable;      // one of them can be entered
  std::vector<bool> Untold;         // one of them was too faulty to tell
};

enum class FieldChecked : std::uint8_t { Next, Stop };

// Field i, checked as the field of its page it will be (by the library's own
// check, completed into scratch storage as FormAddField would complete it),
// then held to this program's rules: its place on the page, its picture and
// value. Stop when no field after it can be checked either.
FieldChecked CheckField(ScriptForm& sf, std::size_t i, const Window& w,
                        std::vector<Layout>& layouts, PageTally& tally,
                        std::vector<Problem>& problems) {
  const FieldDescription& f = sf.Description.Fields[i];
  const std::string& where = f.Where;
  const std::size_t number = tally.Fields[f.Page]++;
  ShortString<255> picture;
  int width = 0;
  const bool untoldBefore = tally.Untold[f.Page];
  tally.Untold[f.Page] = true;  // until the field is completed
  if (!PictureOf(f, where, picture, width, problems)) return FieldChecked::Next;

  FieldDefaults defaults(f);
  FormField t = FieldTemplate(f, i, sf.Values[i]);
  t.Width = static_cast<std::uint8_t>(width);
  EntryForm probe = sf.Pages[f.Page];
  probe.FieldCount = static_cast<std::uint16_t>(std::min<std::size_t>(number, FormMaxFields));
  if (const std::optional<FormFault> fault = FormCheckField(probe, t, picture)) {
    problems.push_back({where, LibraryProblem(fault->Code, t, w),
                        fault->Code == 1 ? f.Place.Start : f.Place.Of({"row", "column"})});
    return fault->Code == 1 ? FieldChecked::Stop
                            : FieldChecked::Next;  // 1: so for every field after it
  }
  ShortString<255> promptStore, pictureStore, bufferStore;
  FormCompleteField(t, picture.View(), f.Prompt,
                    {&promptStore.Len, &pictureStore.Len, &bufferStore.Len});
  tally.Untold[f.Page] = untoldBefore;
  tally.Enterable[f.Page] = tally.Enterable[f.Page] || (t.Options & OptSkip) == 0;
  Layout& layout = layouts[f.Page];
  if (!f.Prompt.empty() && PromptColumnOf(f) < 1)
    problems.push_back({where, "prompt does not fit left of the field; give prompt_column",
                        f.Place.Of({"prompt"})});
  else
    layout.Claim(where + "'s prompt", f.Place.Of({"prompt"}), false, t.PromptRow, t.PromptColumn,
                 static_cast<int>(f.Prompt.size()), problems);
  layout.Claim(where, f.Place.Of({"row", "column"}), false, t.Row, t.Column, t.Width, problems);
  if (f.Kind == FieldKind::Text) CheckPictureAndValue(f, where, t, problems);
  return FieldChecked::Next;
}

// Every page has a field, and one that can be entered.
void CheckPagesHaveFields(const FormDescription& description, const PageTally& tally,
                          std::vector<Problem>& problems) {
  for (std::size_t p = 0; p < description.Pages.size(); ++p) {
    if (!description.Pages[p].Whole) continue;  // what is wrong with it is told
    if (tally.Fields[p] == 0)
      problems.push_back({PageWhere(description, p, ""),
                          description.Paged ? "has no fields" : "the form has no fields",
                          description.Pages[p].Place.Of({"fields"})});
    else if (!tally.Enterable[p] && !tally.Untold[p])
      problems.push_back({PageWhere(description, p, ""),
                          "no field can be entered: every field has the option \"skip\"",
                          description.Pages[p].Place.Of({"fields"})});
  }
}

// Adds every field to its page. Pre: every check held, so no add can fail.
void AddFields(ScriptForm& sf) {
  const FormDescription& description = sf.Description;
  for (std::size_t i = 0; i < description.Fields.size(); ++i) {
    const FieldDescription& f = description.Fields[i];
    FieldDefaults defaults(f);
    EntryForm& form = sf.Pages[f.Page];
    const FormField t = FieldTemplate(f, i, sf.Values[i]);
    if (f.Kind == FieldKind::Check) {
      FormAddCheckField(form, f.Prompt, t.PromptRow, t.PromptColumn, t.Row, t.Column, t.HelpIndex,
                        nullptr, sf.States[i]);
    } else if (f.Kind == FieldKind::Choice) {
      const std::vector<std::string_view> choices(f.Choices.begin(), f.Choices.end());
      FormAddChoiceField(form, f.Prompt, t.PromptRow, t.PromptColumn, t.Row, t.Column, t.Width,
                         t.HelpIndex, nullptr, choices, sf.States[i]);
    } else {
      FormField text = t;
      ShortString<255> picture(f.Picture);
      ShortString<255> prompt(f.Prompt);
      FormAddField(form, text, picture, prompt);
    }
  }
}

// Each variable as the run loop leaves it when its field is left, so that
// a field never entered reads as one entered and left unchanged.
void SettleValues(ScriptForm& sf) {
  for (EntryForm& form : sf.Pages) {
    for (FormField* f = form.FirstField; f != nullptr; f = f->Next) {
      f->Convert(*f, false);
      if ((f->Options & OptTrimBlanks) != 0) TrimFieldText(f->PictureText(), f->BufferRef());
      f->Convert(*f, true);
    }
  }
}

}  // namespace

bool CheckAndBuild(ScriptForm& sf, bool shellNames, std::vector<Problem>& problems) {
  const FormDescription& description = sf.Description;
  const std::size_t before = problems.size();
  Window w;
  if (!ReadWindow(description, w, problems)) {
    InTextOrder(problems);
    return false;
  }

  sf.Pages.clear();
  std::vector<Layout> layouts;
  for (std::size_t p = 0; p < description.Pages.size(); ++p) {
    SetUpPage(sf.Pages.emplace_back(), description, w);
    layouts.emplace_back(w);
    CheckPageTexts(description, p, w, layouts.back(), problems);
  }

  FormSetEditAttr(kFieldAttr);
  FormSetTextAttr(kFieldAttr);
  sf.Values.clear();
  sf.States.clear();
  for (const FieldDescription& f : description.Fields) {
    sf.Values.emplace_back(f.Kind == FieldKind::Text ? std::string_view(f.Value) : "");
    sf.States.push_back(StartState(f));
  }
  std::map<std::string, std::size_t> names;
  PageTally tally(description.Pages.size());
  for (std::size_t i = 0; i < description.Fields.size(); ++i) {
    CheckName(description, i, shellNames, names, problems);
    CheckHelp(description.Fields[i], problems);
    const FieldDescription& f = description.Fields[i];
    if (!f.Whole) {
      // Its faults are told; what was not read cannot be checked further.
      ++tally.Fields[f.Page];
      tally.Untold[f.Page] = true;
      continue;
    }
    if (CheckField(sf, i, w, layouts, tally, problems) == FieldChecked::Stop) break;
  }
  CheckPagesHaveFields(description, tally, problems);
  InTextOrder(problems);
  if (problems.size() != before || before != 0) return false;

  AddFields(sf);
  SettleValues(sf);
  return true;
}

std::uint8_t RunScriptForm(ScriptForm& sf) {
  running = &sf;
  for (EntryForm& page : sf.Pages) {
    page.MessageHook = ShowMessage;
    page.BeforeEditHook = DrawFrameTexts;
  }
  FormHelpHook = ShowHelp;
  FormKeyReader = ReadKeyUncovering;
  // A click on a field's prompt or text moves there, as in the installer.
  FormMouseEnabled = true;
  // Ctrl-C ends the form as SIGINT does, as scripts expect of a program on
  // their terminal (the installer keeps it as a key).
  CtrlCInterrupts = true;
  // In a form of one page PgUp and PgDn would leave the form as an accept
  // or a step back would; there, as in the installer, they do nothing.
  const bool paged = sf.Pages.size() > 1;
  if (!paged)
    for (std::uint16_t key : {KeyPgUp, KeyPgDn}) FormAddCommand(CmdNone, 1, key, 0);
  std::vector<EntryForm*> pages;
  for (EntryForm& page : sf.Pages) pages.push_back(&page);
  // Past the last and before the first page the pages stop, unless the end
  // is "leave" (which a form of one page always has).
  const std::uint8_t ends = !paged || sf.Description.EndMode == EndLeave ? EndLeave : EndStay;

  std::size_t page = 0;
  for (;;) {
    const std::uint8_t command = FormRunPages(pages.data(), pages.size(), page, ends, DrawPage);
    // Past the last field of the last page with the end "leave" (or Enter
    // in a page of one field) the required fields have been checked: an
    // accept. Before the first there is nowhere to go: the form starts again.
    if (command == CmdPageDown) {
      running = nullptr;
      return CmdAccept;
    }
    if (command == CmdPageUp) continue;
    running = nullptr;
    return command;
  }
}

namespace {

// The fields' values in the description's order (every page's), as they
// are written: a text field's as the form stores it, a numeric one's
// without the blanks its alignment adds around the number; a choice
// field's chosen text. (A check field is written as its state.)
std::vector<std::string_view> WrittenValues(const ScriptForm& sf) {
  std::vector<std::string_view> values;
  std::size_t i = 0;
  for (const EntryForm& page : sf.Pages) {
    for (const FormField* field = page.FirstField; field != nullptr; field = field->Next, ++i) {
      const FieldDescription& f = sf.Description.Fields[i];
      std::string_view v = f.Kind == FieldKind::Choice ? std::string_view(f.Choices[sf.States[i]])
                                                       : sf.Values[i].View();
      if (f.Kind == FieldKind::Text && (field->Options & OptNumeric) != 0) {
        const std::size_t first = v.find_first_not_of(' ');
        v = first == std::string_view::npos ? std::string_view()
                                            : v.substr(first, v.find_last_not_of(' ') + 1 - first);
      }
      values.push_back(v);
    }
  }
  return values;
}

}  // namespace

std::string ValuesAsJson(const ScriptForm& sf) {
  const std::vector<std::string_view> values = WrittenValues(sf);
  std::string out = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    const bool check = sf.Description.Fields[i].Kind == FieldKind::Check;
    out += nlohmann::json(sf.Description.Fields[i].Name).dump() + ": " +
           (check ? std::string(sf.States[i] != 0 ? "true" : "false")
                  : nlohmann::json(Utf8(values[i])).dump());
  }
  return out + "}\n";
}

std::string ValuesAsShell(const ScriptForm& sf, CliEncoding encoding, std::size_t* lost) {
  std::string out;
  std::size_t unshown = 0;
  const std::vector<std::string_view> values = WrittenValues(sf);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::size_t n = 0;
    out += sf.Description.Fields[i].Name + "=";
    if (sf.Description.Fields[i].Kind == FieldKind::Check)
      out += sf.States[i] != 0 ? "1" : "0";
    else
      out += ShellQuoted(Cp437ToText(values[i], encoding, &n));
    out += "\n";
    unshown += n;
  }
  if (lost != nullptr) *lost = unshown;
  return out;
}
