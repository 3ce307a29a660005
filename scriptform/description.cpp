/*
 * Turns the JSON text of a form description into a FormDescription, collecting faults in one
 * shared list instead of stopping at the first. ReadFormDescription parses the text; malformed
 * JSON, a repeated key or a top value that is not an object ends the reading there. Otherwise
 * control passes down by page to ReadLine and ReadField, which wrap their JSON object in a
 * MemberReader that checks kinds and ranges and notes where each problem stands. A page's entry
 * must be in Pages before its title and lines are read, since these index into it. Problems arrive
 * in the order of the checks; InTextOrder sorts them by place.
 */
#include "scriptform/description.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/text.h"
#include "form/form.h"
#include "form/options.h"

// Ordered: the members keep the order they are written in, which is the
// order their faults are told in.
using json = nlohmann::ordered_json;

namespace {

// dump() adds the quotes and escapes, and throws on invalid UTF-8, so pass it strings that came
// out of the parser, which has already checked them.
std::string Quoted(std::string_view s) { return json(std::string(s)).dump(); }

// Takes place by value, so the caller's own place is not lengthened.
TextPlace Below(TextPlace place, std::size_t index) {
  place.push_back(index);
  return place;
}

// Reads one member of an object by its kind, appending a problem when it has
// another kind. Each returns whether the member was there and good.
class MemberReader {
 public:
  // start: where object stands in the text.
  MemberReader(const json& object, std::string where, TextPlace start,
               std::vector<Problem>& problems)
      : object_(object), where_(std::move(where)), problems_(problems) {
    place_.Start = std::move(start);
    // With ordered_json, items() runs in written order, so a member's index in Members is also its
    // index in a TextPlace. A sorted json type would break the places without a compile error.
    for (const auto& [key, value] : object_.items()) place_.Members.push_back(key);
  }

  const ObjectPlace& Place() const { return place_; }

  // Every member not among known is a problem (a misspelt name would
  // otherwise be dropped without a word).
  void RefuseUnknown(std::initializer_list<const char*> known) {
    // The index is needed for the place: a misspelt third member of an object at {4, 0} is
    // reported at {4, 0, 2}.
    for (std::size_t i = 0; i < place_.Members.size(); ++i) {
      const std::string& key = place_.Members[i];
      bool found = false;
      for (const char* k : known) found = found || key == k;
      if (!found) AddAt(Below(place_.Start, i), "unknown key " + Quoted(key));
    }
  }

  // Null means the member is not written. A member written as JSON null is found, so it is
  // reported as the wrong kind and not as missing.
  const json* Find(const char* key) const {
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  // A string, converted to code page 437 (JSON text is UTF-8).
  bool Text(const char* key, std::string& out) {
    // False stands for both absent and faulty, here and in the readers below; a caller that must
    // tell them apart asks Find() as well. On false, out keeps what it held, so defaults survive.
    const json* v = Find(key);
    if (v == nullptr) return false;
    if (!v->is_string()) return Wrong(key, "a string");
    std::string problem;
    const auto bytes = TextToCp437(v->get_ref<const std::string&>(), CliEncoding::Utf8, problem);
    if (!bytes) {
      Add(key, std::string(key) + ": " + problem);
      return false;
    }
    out = *bytes;
    return true;
  }

  // Unlike Text, keeps the UTF-8 bytes as they are, with no conversion to code page 437.
  bool Name(const char* key, std::string& out) {
    const json* v = Find(key);
    if (v == nullptr) return false;
    if (!v->is_string()) return Wrong(key, "a string");
    out = v->get<std::string>();
    return true;
  }

  bool Integer(const char* key, int low, int high, int& out) {
    const json* v = Find(key);
    if (v == nullptr) return false;
    // Goes by how the number is written: 5 passes, 5.0 is stored as floating point and is refused.
    if (!v->is_number_integer()) return Wrong(key, "a whole number");
    const auto n = v->get<long long>();
    // The range is tested on the long long, before narrowing: 4294967297 cast to a 32-bit int
    // first would become 1 and pass for a row.
    if (n < low || n > high) {
      Add(key, std::string(key) + " is " + std::to_string(n) + ", not " + std::to_string(low) +
                   " to " + std::to_string(high));
      return false;
    }
    out = static_cast<int>(n);
    return true;
  }

  bool Boolean(const char* key, bool& out) {
    const json* v = Find(key);
    if (v == nullptr) return false;
    if (!v->is_boolean()) return Wrong(key, "true or false");
    out = v->get<bool>();
    return true;
  }

  // After false, out still tells the two cases apart: null when the member is absent, not null
  // when it has another kind. ReadPage relies on this.
  bool Array(const char* key, const json*& out) {
    out = Find(key);
    if (out == nullptr) return false;
    if (!out->is_array()) return Wrong(key, "an array");
    return true;
  }

  // A problem of member key, or where it would go when it is missing.
  void Add(const char* key, std::string what) { AddAt(place_.Of({key}), std::move(what)); }
  void AddAt(TextPlace at, std::string what) {
    problems_.push_back({where_, std::move(what), std::move(at)});
  }

 private:
  // Returns false so that a reader can report and leave in one statement.
  bool Wrong(const char* key, const char* kind) {
    Add(key, std::string(key) + " must be " + kind);
    return false;
  }

  // Held by reference, like problems_: the parsed document and the problem list must outlive the
  // reader.
  const json& object_;
  std::string where_;
  ObjectPlace place_;
  std::vector<Problem>& problems_;
};

void ReadLine(const json& item, std::size_t index, TextPlace at, std::size_t page,
              FormDescription& description, std::vector<Problem>& problems) {
  const std::string where = PageWhere(description, page, "line " + std::to_string(index + 1));
  if (!item.is_object()) {
    // Nothing is added to Lines here, so an entry's position there can be lower than its index in
    // the text; Place.Start keeps the written index.
    problems.push_back({where, "must be an object", std::move(at)});
    return;
  }
  const std::size_t before = problems.size();
  MemberReader r(item, where, std::move(at), problems);
  r.RefuseUnknown({"row", "column", "text", "attr"});
  LineDescription line;
  // Integer has already reported a row that is there but faulty; the Find() test adds a problem
  // just for the absent one.
  if (!r.Integer("row", 1, 25, line.Row) && r.Find("row") == nullptr)
    r.Add("row", "row is missing");
  if (!r.Integer("column", 1, 80, line.Column) && r.Find("column") == nullptr)
    r.Add("column", "column is missing");
  r.Text("text", line.Text);
  // Integer writes an int, so the value goes through one. It starts from the default, and the
  // range 0 to 255 makes the cast back lossless.
  int attr = line.Attr;
  if (r.Integer("attr", 0, 255, attr)) line.Attr = static_cast<std::uint8_t>(attr);
  // A fault of any kind counts here, an unknown member too; ReadField is more lenient.
  line.Whole = problems.size() == before;
  line.Place = r.Place();
  description.Pages[page].Lines.push_back(line);
}

void ReadOptions(const json& list, FieldDescription& field, MemberReader& r) {
  // Bits are gathered with |=, so a name given twice has no further effect, and a bad item is
  // reported while the rest still count.
  std::uint16_t options = 0;
  std::uint16_t options2 = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& item = list[i];
    const TextPlace at = r.Place().Of("options", i);
    if (!item.is_string()) {
      r.AddAt(at, "options must be an array of option names");
      continue;
    }
    const auto& name = item.get_ref<const std::string&>();
    bool found = false;
    for (const OptionName& o : OptionNames()) {
      if (name != o.Name) continue;
      found = true;
      (o.Second ? options2 : options) |= o.Bit;
    }
    if (!found) r.AddAt(at, "unknown option " + Quoted(name));
  }
  // Set even when the list is empty: "options": [] gives 0, which replaces the library's defaults,
  // while leaving the member out keeps Options absent.
  field.Options = options;
  field.Options2 = options2;
}

// The kind first, since what "value" may be depends on it.
void ReadKind(MemberReader& r, FieldDescription& field) {
  const json* kind = r.Find("kind");
  if (kind == nullptr) return;
  // get<std::string>() throws on another type, so it is called for strings alone; any other value
  // ends at the same message as an unknown kind, and the field stays a text field.
  const std::string name = kind->is_string() ? kind->get<std::string>() : "";
  if (name == "text")
    field.Kind = FieldKind::Text;
  else if (name == "check")
    field.Kind = FieldKind::Check;
  else if (name == "choice")
    field.Kind = FieldKind::Choice;
  else
    r.Add("kind", "kind must be \"text\", \"check\" or \"choice\"");
}

void ReadChoices(MemberReader& r, FieldDescription& field) {
  const json* list = nullptr;
  if (!r.Array("choices", list)) {
    if (field.Kind == FieldKind::Choice && r.Find("choices") == nullptr)
      r.Add("choices", "choices is missing; a choice field needs its list of choices");
    return;
  }
  if (field.Kind != FieldKind::Choice) {
    r.Add("choices", "choices is for choice fields (\"kind\": \"choice\")");
    return;
  }
  // The loop below does not run for an empty list, so this is its one report.
  if (list->empty()) r.Add("choices", "choices is empty; a choice field needs one choice at least");
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& item = (*list)[i];
    const std::string which = "choice " + std::to_string(i + 1);
    const TextPlace at = r.Place().Of("choices", i);
    if (!item.is_string()) {
      r.AddAt(at, which + " must be a string");
      continue;
    }
    std::string problem;
    const auto bytes = TextToCp437(item.get_ref<const std::string&>(), CliEncoding::Utf8, problem);
    // A faulty choice is left out, which moves the later ones up. Its problem also makes the field
    // not whole.
    if (bytes)
      field.Choices.push_back(*bytes);
    else
      r.AddAt(at, which + ": " + problem);
  }
}

void ReadField(const json& item, std::size_t index, TextPlace at, std::size_t page,
               FormDescription& description, std::vector<Problem>& problems) {
  FieldDescription field;
  field.Page = page;
  field.Where = PageWhere(description, page, FieldWhere(field, index));
  if (!item.is_object()) {
    // Copied before the move in the next line, which may leave at empty.
    field.Place.Start = at;
    problems.push_back({field.Where, "must be an object", std::move(at)});
    field.Whole = false;
    // A faulty entry is kept as a placeholder, unlike in ReadLine.
    description.Fields.push_back(field);
    return;
  }
  const std::size_t before = problems.size();
  // The name is looked up ahead, without a report, because MemberReader copies its Where when it
  // is made: messages can then say "field 2 (phone)" from the first one on. The proper check of
  // the name follows below.
  if (const auto it = item.find("name"); it != item.end() && it->is_string())
    field.Name = it->get<std::string>();
  field.Where = PageWhere(description, page, FieldWhere(field, index));
  MemberReader r(item, field.Where, std::move(at), problems);
  // Faults that leave the field's place, picture and value as they were
  // meant (a member unknown, the name, the help, an option unknown) still let
  // those be checked; the others do not.
  std::size_t aside = problems.size();
  r.RefuseUnknown({"name", "kind", "prompt", "prompt_row", "prompt_column", "row", "column",
                   "picture", "width", "value", "choices", "options", "help"});
  if (!r.Name("name", field.Name) && r.Find("name") == nullptr) r.Add("name", "name is missing");
  if (r.Find("name") != nullptr && field.Name.empty()) r.Add("name", "name is empty");
  // The first part of the count of tolerated faults; help and options add theirs further down. A
  // new check must go inside or outside these two stretches according to whether its fault spoils
  // place, picture or value.
  std::size_t setAside = problems.size() - aside;
  ReadKind(r, field);
  r.Text("prompt", field.Prompt);
  // The optional is assigned on success alone, so an absent or faulty prompt position stays
  // without a value.
  int n = 0;
  if (r.Integer("prompt_row", 1, 25, n)) field.PromptRow = n;
  if (r.Integer("prompt_column", 1, 80, n)) field.PromptColumn = n;
  if (!r.Integer("row", 1, 25, field.Row) && r.Find("row") == nullptr)
    r.Add("row", "row is missing");
  if (!r.Integer("column", 1, 80, field.Column) && r.Find("column") == nullptr)
    r.Add("column", "column is missing");
  // True also for a picture that could not be read, so that check and choice fields still refuse
  // it.
  field.HasPicture = r.Text("picture", field.Picture) || r.Find("picture") != nullptr;
  r.Integer("width", 1, 255, field.Width);
  // Needs ReadKind to have run: "value" is a boolean for a check field and a string for the
  // others.
  if (field.Kind == FieldKind::Check) {
    field.HasValue = r.Boolean("value", field.On);
    if (field.HasPicture)
      r.Add("picture", "picture is for text fields; a check field is a box [X]");
    if (r.Find("width") != nullptr)
      r.Add("width", "width is for text and choice fields; a check field is a box [X]");
  } else {
    field.HasValue = r.Text("value", field.Value);
    if (field.Kind == FieldKind::Choice && field.HasPicture)
      r.Add("picture", "picture is for text fields; a choice field shows its choices");
  }
  ReadChoices(r, field);
  aside = problems.size();
  r.Text("help", field.Help);
  const json* options = nullptr;
  if (r.Array("options", options)) ReadOptions(*options, field, r);
  setAside += problems.size() - aside;
  // Whole when the tolerated faults are the only ones. An unknown member and a bad help text give
  // 2 == 2, whole; an unknown member and a missing row give 2 against 1, not whole.
  field.Whole = problems.size() - before == setAside;
  field.Place = r.Place();
  description.Fields.push_back(field);
}

// The members of one page: at the top of the description, or one of its
// "pages".
void ReadPage(MemberReader& r, std::size_t page, FormDescription& description,
              std::vector<Problem>& problems) {
  // The new entry must land at index page, so page has to equal Pages.size() on entry. Pages is
  // indexed by that number from here on.
  description.Pages.emplace_back().Place = r.Place();
  r.Text("title", description.Pages[page].Title);
  const json* list = nullptr;
  if (r.Array("lines", list))
    for (std::size_t i = 0; i < list->size(); ++i)
      ReadLine((*list)[i], i, r.Place().Of("lines", i), page, description, problems);
  list = nullptr;
  if (r.Array("fields", list)) {
    for (std::size_t i = 0; i < list->size(); ++i)
      ReadField((*list)[i], i, r.Place().Of("fields", i), page, description, problems);
    return;
  }
  // Null means absent; for another kind Array has already reported the problem. An empty array
  // does not come here and leaves the page whole.
  if (list == nullptr) r.Add("fields", "fields is missing");
  description.Pages[page].Whole = false;
}

void ReadPages(MemberReader& top, FormDescription& description, std::vector<Problem>& problems) {
  // Set before any page is read, because PageWhere looks at it to put the page into the messages.
  description.Paged = true;
  for (const char* member : {"title", "lines", "fields"})
    if (top.Find(member) != nullptr)
      top.Add(member, std::string(member) + " belongs in a page when the description has pages");
  const json* pages = nullptr;
  if (!top.Array("pages", pages)) return;
  if (pages->empty()) top.Add("pages", "pages is empty; give one page at least");
  for (std::size_t p = 0; p < pages->size(); ++p) {
    const json& page = (*pages)[p];
    const std::string where = "page " + std::to_string(p + 1);
    TextPlace at = top.Place().Of("pages", p);
    if (!page.is_object()) {
      // The placeholder keeps Pages[p] matched to element p of "pages", which ReadPage needs for
      // the pages that follow.
      PageDescription& faulty = description.Pages.emplace_back();
      faulty.Whole = false;
      faulty.Place.Start = at;
      problems.push_back({where, "must be an object", std::move(at)});
      continue;
    }
    MemberReader r(page, where, std::move(at), problems);
    r.RefuseUnknown({"title", "lines", "fields"});
    ReadPage(r, p, description, problems);
  }
}

}  // namespace

const std::vector<OptionName>& OptionNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<OptionName> names = {
      {"fixed-mode", OptFixedMode, false},      {"fixed-overtype", OptFixedOvertype, false},
      {"clear-on-char", OptClearOnChar, false}, {"trim-blanks", OptTrimBlanks, false},
      {"cursor-at-end", OptCursorAtEnd, false}, {"exit-at-end", OptExitAtEnd, false},
      {"exit-at-start", OptExitAtStart, false}, {"hidden", OptHidden, false},
      {"numeric", OptNumeric, false},           {"insert-push-out", OptInsertPushOut, false},
      {"numlock", OptNumLock, false},           {"skip", OptSkip, false},
      {"required", OptRequired, false},         {"exit-field", OptExitField, false},
      {"no-exit-back", Opt2NoExitBack, true},   {"no-exit-forward", Opt2NoExitForward, true},
      {"enter-exits", Opt2EnterExits, true},
  };
  return names;
}

TextPlace ObjectPlace::Of(std::initializer_list<std::string_view> names) const {
  // Searches the written members, not names: with row and text written, Of({"text", "row"}) ends
  // in 0, and Of({"column"}) ends in 2, the count of members.
  const auto written = std::find_if(Members.begin(), Members.end(), [&](const std::string& m) {
    return std::find(names.begin(), names.end(), m) != names.end();
  });
  return Below(Start, static_cast<std::size_t>(written - Members.begin()));
}

TextPlace ObjectPlace::Of(std::string_view name, std::size_t index) const {
  // With title and fields written at the top, Of("fields", 2) is {1, 2}.
  return Below(Of({name}), index);
}

void InTextOrder(std::vector<Problem>& problems) {
  // Vectors compare element by element and a prefix comes first: {} before {1}, {1} before {1, 0},
  // that before {2}. The sort must be stable to keep the order within one place.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem& a, const Problem& b) { return a.At < b.At; });
}

std::string PageWhere(const FormDescription& description, std::size_t page, std::string what) {
  if (!description.Paged) return what;
  return "page " + std::to_string(page + 1) + (what.empty() ? "" : ", " + what);
}

std::string FieldWhere(const FieldDescription& field, std::size_t index) {
  std::string where = "field " + std::to_string(index + 1);
  if (!field.Name.empty()) where += " (" + field.Name + ")";
  return where;
}

bool ReadFormDescription(std::string_view text, FormDescription& description,
                         std::vector<Problem>& problems) {
  // The list may already hold problems, so the result compares counts instead of testing for an
  // empty list.
  const std::size_t before = problems.size();
  json doc;
  // JSON's reader keeps the last of a key given twice; here that is a fault,
  // since one of the two was meant and the other is dropped without a word.
  std::vector<std::set<std::string>> keys;
  // A set, so a key written three times is still reported once.
  std::set<std::string> twice;
  const json::parser_callback_t noKeyTwice = [&](int, json::parse_event_t event, json& parsed) {
    // One set of keys per open object, the innermost last. The same key in an outer and an inner
    // object is therefore no fault, nor in two elements of an array.
    if (event == json::parse_event_t::object_start) keys.emplace_back();
    if (event == json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
    if (event == json::parse_event_t::key && !keys.empty() &&
        !keys.back().insert(parsed.get<std::string>()).second)
      twice.insert(parsed.get<std::string>());
    // False would make the parser drop the value.
    return true;
  };
  try {
    doc = json::parse(text, noKeyTwice);
  } catch (const json::parse_error& e) {
    // The library's words already carry "line L, column C: ..."; its own
    // prefix before them is of no use to a reader.
    std::string what = e.what();
    const std::size_t at = what.find("parse error at ");
    what = at == std::string::npos ? what : what.substr(at + 15);
    const std::size_t colon = what.find(": ");
    if (colon != std::string::npos)
      what = what.substr(0, colon) + ": malformed JSON: " + what.substr(colon + 2);
    problems.push_back({"", what, {}});
    return false;
  } catch (const json::exception& e) {
    // A number past what a double holds (1e999) is refused without a place.
    std::string what = e.what();
    // Cuts off the library's bracketed identifier, up to and including "] ".
    const std::size_t at = what.find("] ");
    problems.push_back(
        {"", "malformed JSON: " + (at == std::string::npos ? what : what.substr(at + 2)), {}});
    return false;
  }
  for (const std::string& key : twice)
    problems.push_back({"", "malformed JSON: the key " + Quoted(key) + " twice in one object", {}});
  // Stops here because doc holds just one of the two values, and checking that one could report
  // faults of the wrong value.
  if (!twice.empty()) return false;
  if (!doc.is_object()) {
    problems.push_back({"", "the description must be a JSON object", {}});
    return false;
  }
  // The top object's place is the empty sequence, so its first member stands at {0}.
  MemberReader r(doc, "", {}, problems);
  description.Place = r.Place();
  r.RefuseUnknown({"title", "lines", "end", "window", "frame", "fields", "pages"});
  // The member's presence decides, whatever its kind: a "pages" that is no array is reported and
  // no page is read.
  if (r.Find("pages") != nullptr)
    ReadPages(r, description, problems);
  else
    ReadPage(r, 0, description, problems);
  if (const json* end = r.Find("end")) {
    const std::string mode = end->is_string() ? end->get<std::string>() : "";
    if (mode == "stay")
      description.EndMode = EndStay;
    else if (mode == "wrap")
      description.EndMode = EndWrap;
    else if (mode == "leave")
      description.EndMode = EndLeave;
    else
      r.Add("end", "end must be \"wrap\", \"stay\" or \"leave\"");
  }
  if (const json* window = r.Find("window")) {
    std::vector<int> corners;
    // The loop runs over an empty array when window is not one. Values outside 1 to 80 are
    // skipped, not reported singly; rows and columns share that range here.
    for (const json& v : window->is_array() ? *window : json::array())
      if (v.is_number_integer() && v.get<long long>() >= 1 && v.get<long long>() <= 80)
        corners.push_back(v.get<int>());
    // Both counts are needed: [1, 2, 3, 0] has four elements but three corners, and [1, 2, 3, 4,
    // "x"] has four corners but five elements.
    if (!window->is_array() || window->size() != 4 || corners.size() != 4)
      r.Add("window", "window must be [left, top, right, bottom], four screen positions");
    else
      description.Window = corners;
  }
  // The result is ignored because an absent frame is no fault and a faulty one is already in
  // problems.
  r.Boolean("frame", description.Framed);
  return problems.size() == before;
}
