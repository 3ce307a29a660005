#include "clone/clone.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "clone/window_scan.h"

std::uint16_t CloneError = 0;
std::uint8_t CloneDateMode = CloneDateToday;

namespace {

std::uint8_t* AllocateNothrow(std::size_t size) {
  return new (std::align_val_t{CloneBufferAlignment}, std::nothrow) std::uint8_t[size];
}

struct ReleaseBuffer {
  void operator()(std::uint8_t* buffer) const {
    ::operator delete[](buffer, std::align_val_t{CloneBufferAlignment});
  }
};

// Where the first window starts: size - skip - 4096, or 0 below 0, with no
// overflow for any skip. A window that lies wholly past the end of the file
// (a skip of -4096 or less) reads nothing and carries nothing into the next,
// so the search starts at the first window of that same series, step S, that
// reaches into the file; walking the gap one window at a time could take
// forever for a large negative skip.
std::int64_t FirstWindowStart(std::int64_t size, std::int64_t skip, std::int64_t step) {
  constexpr std::int64_t kWindow = static_cast<std::int64_t>(CloneWindowSize);
  if (skip >= size - kWindow) return 0;
  if (skip > -kWindow) return (size - kWindow) - skip;
  // The first start lies past bytes beyond the end; -(skip + 4096) cannot overflow.
  const auto past = static_cast<std::uint64_t>(-(skip + kWindow));
  const auto into = static_cast<std::int64_t>(past % static_cast<std::uint64_t>(step));
  return std::max<std::int64_t>(size - step + into, 0);
}

}  // namespace

CloneBufferAllocator CloneAllocateBuffer = AllocateNothrow;

void CloneOpen(std::string_view name, CloneFile& file, DosAccess access) {
  CloneError = DosOpen(name, file.File, access);
  if (CloneError != 0) return;
  file.Name = name;
  file.Stamp = 0;
  if (DosGetStamp(file.File, file.Stamp) != DosOk) file.Stamp = 0;  // not reported
}

std::int64_t CloneFindTag(CloneFile& file, const void* tag, std::uint16_t tagLength,
                          std::int64_t skip) {
  const auto* pattern = static_cast<const std::uint8_t*>(tag);
  const std::size_t L = tagLength;
  constexpr std::int64_t kWindow = static_cast<std::int64_t>(CloneWindowSize);
  if (L >= CloneWindowSize) {
    CloneError = DosErrInvalidFunction;
    return 0;
  }
  const std::int64_t S = kWindow - static_cast<std::int64_t>(L);

  std::int64_t result = 0;
  std::unique_ptr<std::uint8_t[], ReleaseBuffer> owned(CloneAllocateBuffer(CloneWindowSize));
  if (!owned) {
    CloneError = CloneErrNoMemory;
    return 0;
  }
  std::uint8_t* buffer = owned.get();

  std::int64_t size = 0;
  CloneError = DosFileSize(file.File, size);
  if (CloneError != 0) return 0;
  std::int64_t start = FirstWindowStart(size, skip, S);

  std::size_t got = 0;
  CloneError = DosSeek(file.File, start);
  if (CloneError == 0) CloneError = DosRead(file.File, buffer, CloneWindowSize, got);
  if (CloneError != 0) return 0;

  // Invariant: buffer[0, held) are the file's bytes from start on. held is
  // got + L in every window after the first, except where an earlier window
  // held fewer than L bytes (a skip past the end): then only what it held
  // is carried over, so no byte that is not the file's is ever matched.
  std::size_t held = got;
  std::ptrdiff_t found = CloneFindInWindow(CloneScanInUse, buffer, held, pattern, L);
  while (found < 0 && start > 0) {
    const std::size_t overlap = std::min(L, held);
    std::memmove(buffer + S, buffer, overlap);
    const std::int64_t newStart = std::max<std::int64_t>(start - S, 0);
    const auto count = static_cast<std::size_t>(start - newStart);
    start = newStart;
    CloneError = DosSeek(file.File, start);
    if (CloneError == 0) CloneError = DosRead(file.File, buffer, count, got);
    if (CloneError != 0) return 0;
    if (got < static_cast<std::size_t>(S)) std::memmove(buffer + got, buffer + S, overlap);
    held = got + overlap;
    if (got > 0) found = CloneFindInWindow(CloneScanInUse, buffer, held, pattern, L);
  }
  if (found >= 0) result = start + found;
  return result;
}

std::int64_t CloneLocate(std::string_view name, CloneFile& file, const void* tag,
                         std::uint16_t tagLength, DosAccess access) {
  CloneOpen(name, file, access);
  if (CloneError != 0) return 0;
  return CloneFindTag(file, tag, tagLength, 0);
}

void CloneLoad(CloneFile& file, std::int64_t position, void* block, std::uint16_t length) {
  CloneError = DosSeek(file.File, position);
  if (CloneError != 0) return;
  std::size_t done = 0;
  CloneError = DosRead(file.File, block, length, done);
  if (CloneError != 0) return;
  if (done != length) CloneError = CloneErrShortRead;
}

void CloneStore(CloneFile& file, std::int64_t position, const void* block, std::uint16_t length) {
  CloneError = DosSeek(file.File, position);
  if (CloneError != 0) return;
  std::size_t done = 0;
  CloneError = DosWrite(file.File, block, length, done);
  if (CloneError != 0) return;
  if (done != length) CloneError = CloneErrShortWrite;
}

void CloneStoreChecked(CloneFile& file, std::int64_t position, const void* block,
                       std::uint16_t length, const void* loaded) {
  if (!DosStillNamed(file.File, file.Name)) {
    CloneError = CloneErrBlockGone;
    return;
  }
  std::int64_t size = 0;
  CloneError = DosFileSize(file.File, size);
  if (CloneError != 0) return;
  if (position < 0 || size - position < length) {
    CloneError = CloneErrBlockGone;
    return;
  }
  std::vector<std::uint8_t> there(length);
  CloneLoad(file, position, there.data(), length);
  if (CloneError == CloneErrShortRead ||
      (CloneError == 0 && std::memcmp(there.data(), loaded, length) != 0))
    CloneError = CloneErrBlockGone;
  if (CloneError != 0) return;
  CloneError = DosReserve(file.File, position, length);
  if (CloneError != 0) return;
  CloneStore(file, position, block, length);
}

void CloneClose(CloneFile& file) {
  switch (CloneDateMode) {
    case CloneDateKeep:
      DosSetStamp(file.File, file.Stamp);  // outcome not reported
      break;
    case CloneDateToday: {
      // Today's date over the time of day the file had at open, taken from
      // its exact time: the stamp at open holds none for a date before 1980.
      const std::uint32_t today = DosNowStamp() & 0xFFFF0000u;
      std::tm local{};
      const std::time_t opened = file.File.OpenMtime.tv_sec;
      if (::localtime_r(&opened, &local) != nullptr) {
        local.tm_year = 80;  // any year the packed form holds, for its time of day
        file.Stamp = today | (DosPackStamp(local) & 0x0000FFFFu);
      } else {
        file.Stamp = today | (file.Stamp & 0x0000FFFFu);
      }
      DosSetStamp(file.File, file.Stamp);  // outcome not reported
      break;
    }
    default:
      break;  // the file system's own rule applies
  }
  CloneError = DosClose(file.File);
}

void CloneCloseUntouched(CloneFile& file) {
  const std::uint8_t saved = CloneDateMode;
  CloneDateMode = CloneDateSystem;
  CloneClose(file);
  CloneDateMode = saved;
}
