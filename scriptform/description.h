// The form description of veldox-form: a JSON object that names the form's
// title, text lines, end mode, window, frame and fields. Reading it checks
// everything that the JSON alone can tell (types, names, option names, the
// characters code page 437 can hold); CheckAndBuild (script_form.h) checks
// the rest against the form library.
//
// Texts are kept as code page 437 bytes, names as the UTF-8 they were given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A place in the description's text: the indices that lead to it from the
// top, member by member (counted in the order they are written) and element
// by element. Compared as sequences, places follow the order of the text.
using TextPlace = std::vector<std::size_t>;

// Where an object of the description stands, and its members as written.
struct ObjectPlace {
  TextPlace Start;
  std::vector<std::string> Members;
  // The place of the first written of names; just past the last member
  // when none of them is written (where a missing one would go).
  TextPlace Of(std::initializer_list<std::string_view> names) const;
  // The place of element index of the array member name.
  TextPlace Of(std::string_view name, std::size_t index) const;
};

struct LineDescription {
  int Row = 0;
  int Column = 0;
  std::string Text;  // code page 437
  std::uint8_t Attr = 0x07;
  bool Whole = true;  // read without a fault: its place can be checked
  ObjectPlace Place;
};

// What a field holds: text typed under a picture, on or off, or one of a
// list of choices.
enum class FieldKind : std::uint8_t { Text, Check, Choice };

struct FieldDescription {
  std::string Name;   // UTF-8
  std::string Where;  // "field 2 (phone)", "page 2, field 1 (phone)"
  std::size_t Page = 0;
  FieldKind Kind = FieldKind::Text;
  std::string Prompt;
  std::optional<int> PromptRow;     // absent: the field's row
  std::optional<int> PromptColumn;  // absent: just left of the field, one blank between
  int Row = 0;
  int Column = 0;
  int Width = 0;  // 0: the picture's length (a choice's: the longest choice)
  std::string Picture;
  bool HasPicture = false;
  std::string Value;  // a text field's text, a choice field's choice
  bool HasValue = false;
  bool On = false;                   // a check field's value
  std::vector<std::string> Choices;  // code page 437
  // Given options replace the library's defaults; absent, the defaults stand.
  std::optional<std::uint16_t> Options;
  std::uint16_t Options2 = 0;
  std::string Help;
  bool Whole = true;  // read without a fault: its place, picture and value can be checked
  ObjectPlace Place;
};

// What one page shows besides its fields.
struct PageDescription {
  std::string Title;
  std::vector<LineDescription> Lines;
  bool Whole = true;  // its fields were read (as an array, if a faulty one)
  ObjectPlace Place;  // the page's object; the description's own without "pages"
};

struct FormDescription {
  // One page, unless the description gives "pages".
  std::vector<PageDescription> Pages;
  bool Paged = false;        // "pages" given: places are named by their page
  std::uint8_t EndMode = 0;  // EndStay, the library's default
  // 1-based screen columns and rows, inclusive: left, top, right, bottom.
  std::optional<std::vector<int>> Window;
  bool Framed = false;
  std::vector<FieldDescription> Fields;  // every page's, in the description's order
  ObjectPlace Place;
};

// Where a problem is: "field 2 (phone)", "line 1", "window", "page 2".
struct Problem {
  std::string Where;  // empty for the description as a whole
  std::string What;
  TextPlace At;  // what it concerns; empty for faults of the text as a whole
};

// The problems in the order of the places they concern in the text;
// problems of one place keep the order they were found in.
void InTextOrder(std::vector<Problem>& problems);

// One option name of the description and the bit it stands for.
struct OptionName {
  const char* Name;
  std::uint16_t Bit;
  bool Second;  // a bit of Options2
};
// Every option name a field may give, in the order of the bits.
const std::vector<OptionName>& OptionNames();

// Reads the description in text (UTF-8 JSON). Appends a problem for every
// fault found and returns false when there is one; description then holds what
// could be read, each line and field marked whether it was read whole, so that
// CheckAndBuild can go on to find the faults the reading cannot see.
bool ReadFormDescription(std::string_view text, FormDescription& description,
                         std::vector<Problem>& problems);

// "field 3 (phone)" (1-based, with the name when there is one).
std::string FieldWhere(const FieldDescription& field, std::size_t index);

// Where a place of a page is: "page 2, line 1", or "line 1" in a
// description of one page; "page 2" (or "") for the page itself (what empty).
std::string PageWhere(const FormDescription& description, std::size_t page, std::string what);
