// Lays random values into random pictures and checks random texts against
// them: no access out of bounds, the result has the picture's length (cut
// to the result's capacity), and a misfit position really is one.
//
// Input: byte 0 options and settings switches, byte 1 the picture length,
// byte 2 the result capacity, then the picture, then the value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "form/options.h"
#include "form/picture.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t wanted = data[1];
  const std::uint8_t capacity = data[2] == 0 ? 1 : data[2];
  data += 3;
  size -= 3;
  const std::size_t picLen = std::min(wanted, size);
  const std::string_view picture(reinterpret_cast<const char*>(data), picLen);
  // Values are length-prefixed strings: at most 255 characters.
  const std::string_view value(reinterpret_cast<const char*>(data) + picLen,
                               std::min<std::size_t>(size - picLen, 255));
  const std::uint16_t options = (flags & 1) ? OptNumeric : 0;

  // Other currency strings and separators, restored below.
  if (flags & 2) {
    PictureCurrency = "EUR";
    PictureCurrencyAfter = "kr";
  }
  if (flags & 4) PictureDecimalChar = ',';

  // A result of the given capacity with a guard behind it.
  std::vector<std::uint8_t> storage(1u + capacity + 16u, 0xA5);
  storage[0] = static_cast<std::uint8_t>(flags);  // a length byte that lies
  StrRef result(storage.data(), capacity);
  PictureMerge(picture, value, result, options);
  Check(result.Raw()[0] == std::min<std::size_t>(picLen, capacity));
  for (std::size_t i = 1u + capacity; i < storage.size(); ++i) Check(storage[i] == 0xA5);

  // The same merge with value and result being one string.
  ShortString<255> same(value);
  PictureMerge(picture, same.View(), same.Ref(), options);
  Check(same.Length() == picLen);
  Check(std::memcmp(same.Data, result.Chars(), result.Length()) == 0);

  const std::uint8_t misfit = PictureFirstMisfit(picture, same.View());
  const EditableMap map = PictureMap(picture);
  Check(map[0] == 0);
  for (std::size_t i = picLen + 1; i < map.size(); ++i) Check(map[i] == 0);
  if (misfit != 0) {
    Check(misfit <= picLen && map[misfit] == 1);
    char ch = same.At(misfit);
    Check(!PictureCharFits(picture[misfit - 1], ch, false));
  }
  // A text of another length than the picture is still read in bounds.
  (void)PictureFirstMisfit(picture, value);

  TrimBlanks(same.Ref());
  Check(same.Length() == 0 || (same.At(1) != ' ' && same.At(same.Length()) != ' '));

  PictureSettingsReset();
  return 0;
}
