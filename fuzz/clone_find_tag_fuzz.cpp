// CloneFindTag against a plain reference of the window rule, on files built
// from the input: the position found must be the reference's, every time,
// under each scan of a window the processor can run.
//
// Input: byte 0 picks the tag length (mostly short, sometimes long enough
// that the window overlaps overlap themselves), bytes 1-2 a signed skip, then
// the tag, then one op per byte that appends to the file: the whole tag, a
// prefix of it, a run of the tag's first byte (false starts), or filler.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clone/clone.h"
#include "clone/window_scan.h"

namespace {

constexpr std::size_t kMaxFile = 96 * 1024;

// The rule, on the file's bytes in memory: windows of 4096 bytes from
// size - skip - 4096 down to 0, each the previous start's S bytes earlier,
// each holding the first L bytes of the window before it; in the first
// window that holds the tag, its lowest position.
std::int64_t Reference(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& tag,
                       std::int64_t skip) {
  const auto L = static_cast<std::int64_t>(tag.size());
  const auto size = static_cast<std::int64_t>(file.size());
  if (L == 0) return 0;
  const std::int64_t S = 4096 - L;
  std::int64_t start = std::max<std::int64_t>(size - skip - 4096, 0);
  std::int64_t end = std::max(start, std::min(start + 4096, size));  // window is [start, end)
  for (;;) {
    for (std::int64_t k = start; k + L <= std::min(end, size); ++k)
      if (std::equal(tag.begin(), tag.end(), file.begin() + k)) return k;
    if (start == 0) return 0;
    end = std::min(start + L, end);
    start = std::max<std::int64_t>(start - S, 0);
  }
}

int MemFd() {
  static int fd = memfd_create("clone_find_tag_fuzz", 0);
  if (fd < 0) std::abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::size_t tagLength = data[0] & 0x80 ? (data[0] & 0x3F) * 40u : data[0] % 12u;
  auto skip = static_cast<std::int16_t>(data[1] | data[2] << 8);
  std::size_t at = 3;
  std::vector<std::uint8_t> tag(tagLength);
  for (std::size_t i = 0; i < tagLength; ++i) tag[i] = at < size ? data[at++] : 'T';

  std::vector<std::uint8_t> file;
  for (; at < size && file.size() < kMaxFile; ++at) {
    const std::uint8_t op = data[at];
    const std::size_t arg = op >> 2;
    switch (op & 3) {
      case 0:
        file.insert(file.end(), tag.begin(), tag.end());
        break;
      case 1:
        if (!tag.empty()) file.insert(file.end(), tag.begin(), tag.begin() + arg % tag.size());
        break;
      case 2:
        file.insert(file.end(), (arg + 1) * 17, tag.empty() ? 'K' : tag[0]);
        break;
      default:
        for (std::size_t i = 0; i < (arg + 1) * 61; ++i)
          file.push_back(static_cast<std::uint8_t>(i * 7 + arg));
        break;
    }
  }
  if (file.size() > kMaxFile) file.resize(kMaxFile);

  const int fd = MemFd();
  if (ftruncate(fd, 0) != 0) std::abort();
  if (!file.empty() && pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
    std::abort();

  const std::int64_t expected = Reference(file, tag, skip);
  // Every scan of a window the processor can run, each forced in turn.
  for (CloneScan scan : {CloneScan::Plain, CloneScan::Sse2, CloneScan::Avx2}) {
    if (!CloneScanAvailable(scan)) continue;
    CloneScanInUse = scan;
    CloneFile target;
    CloneOpen("/proc/self/fd/" + std::to_string(fd), target);
    if (CloneError != 0) std::abort();
    const std::int64_t found =
        CloneFindTag(target, tag.data(), static_cast<std::uint16_t>(tagLength), skip);
    const std::uint16_t error = CloneError;
    CloneDateMode = CloneDateSystem;
    CloneClose(target);
    if (found != expected || error != 0) {
      std::fprintf(
          stderr, "scan %d: file %zu bytes, tag %zu, skip %d: found %lld error %u, expected %lld\n",
          static_cast<int>(scan), file.size(), tagLength, skip, static_cast<long long>(found),
          error, static_cast<long long>(expected));
      std::abort();
    }
  }
  return 0;
}
