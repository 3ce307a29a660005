// Random terminal bytes through the key decoder.
//
// Input: one options byte (bit 0 UTF-8, bit 1 Backspace is ^H, bit 2 mouse
// reports not asked for), one byte giving the size of the reads (1 to 16
// bytes; the escape timeout expires between reads), then the bytes. Checks:
// every key word is one a terminal could mean; a click, and nothing else,
// carries a cell, and comes only when asked for; a timeout with nothing held
// yields nothing; after the timeout the decoder holds nothing, and a
// following key is given at once and alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "screen/key_decoder.h"
#include "screen/key_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  KeyDecoderOptions options;
  options.Utf8 = (data[0] & 1) != 0;
  options.BackspaceIsCtrlH = (data[0] & 2) != 0;
  options.Mouse = (data[0] & 4) == 0;
  const std::size_t chunk = 1 + data[1] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  KeyDecoder whole(options);
  KeyEvents keys;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    whole.Feed(bytes.substr(at, chunk), keys);
    Check(!whole.HoldingReport() || whole.Waiting());
    const bool waiting = whole.Waiting();
    const std::size_t before = keys.size();
    whole.Expire(keys);
    Check(!whole.Waiting());
    Check(waiting || keys.size() == before);
  }
  for (const KeyEvent& key : keys) {
    Check(KeyWordKnown(key.Word));
    // A click, and only a click, has its cell; none comes unless asked for.
    const bool click = key.Word == KeyMouseSelect;
    Check(click == (key.Column >= 1 && key.Row >= 1));
    Check(click || (key.Column == 0 && key.Row == 0));
    Check(!click || options.Mouse);
  }

  if (!whole.InPaste()) {
    std::vector<std::uint16_t> next;
    whole.Feed("\x1b[A", next);
    Check(next.size() == 1 && next[0] == KeyUp && !whole.Waiting());
    next.clear();
    whole.Feed("a", next);
    Check(next.size() == 1 && next[0] == 0x1E61 && !whole.Waiting());
  }
  return 0;
}
