// The form description of veldox-form: a JSON object that names the form's
// title, text lines, end mode, window, frame and fields. Reading it checks
// everything that the JSON alone can tell (types, names, option names, the
// characters code page 437 can hold); CheckAndBuild (script_form.h) checks
// the rest against the form library.
//
// Texts are kept as code page 437 bytes, names as the UTF-8 they were given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LineDescription {
  int Row = 0;
  int Column = 0;
  std::string Text;  // code page 437
  std::uint8_t Attr = 0x07;
};

struct FieldDescription {
  std::string Name;  // UTF-8
  std::string Prompt;
  std::optional<int> PromptRow;     // absent: the field's row
  std::optional<int> PromptColumn;  // absent: just left of the field, one blank between
  int Row = 0;
  int Column = 0;
  int Width = 0;  // 0: the picture's length
  std::string Picture;
  std::string Value;
  // Given options replace the library's defaults; absent, the defaults stand.
  std::optional<std::uint16_t> Options;
  std::uint16_t Options2 = 0;
  std::string Help;
};

struct FormDescription {
  std::string Title;
  std::vector<LineDescription> Lines;
  std::uint8_t EndMode = 0;  // EndStay, the library's default
  // 1-based screen columns and rows, inclusive: left, top, right, bottom.
  std::optional<std::vector<int>> Window;
  bool Framed = false;
  std::vector<FieldDescription> Fields;
};

// Where a problem is: "field 2 (phone)", "line 1", "window".
struct Problem {
  std::string Where;  // empty for the description as a whole
  std::string What;
};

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
// could be read.
bool ReadFormDescription(std::string_view text, FormDescription& description,
                         std::vector<Problem>& problems);

// "field 3 (phone)" (1-based, with the name when there is one).
std::string FieldWhere(const FieldDescription& field, std::size_t index);
