/*
 * Finds a key table by scanning an open executable for its identification string, then replaces
 * the table in place or in a copy. OpenTableFile fills a TableFile whose Position and open
 * descriptor the later calls rely on, so it must succeed first. StoreTable and CloseTableFile each
 * end the use of that file, while WritePatchedCopy leaves it open for the caller to close.
 * Failures come back as a cause in words, mostly built from the shared CloneError, which every
 * step sets anew.
 */
#include "keys/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "cli/messages.h"

namespace {

constexpr std::size_t kIdLength = 18;
constexpr std::size_t kChunk = 64 * 1024;

// The positions of the first two copies of id in the file (count 0, 1 or 2),
// read from the start in chunks that overlap by the string's length less one.
int FindId(CloneFile& file, const std::array<std::uint8_t, kIdLength>& id, std::int64_t& at,
           std::string& cause) {
  // Room for one full chunk behind the longest carry-over, 17 bytes.
  std::vector<std::uint8_t> buffer(kChunk + kIdLength - 1);
  std::size_t kept = 0;       // bytes carried over from the chunk before
  std::int64_t bufferAt = 0;  // file position of buffer[0]
  int found = 0;
  for (;;) {
    std::size_t n = 0;
    CloneError = DosSeek(file.File, bufferAt + static_cast<std::int64_t>(kept));
    if (CloneError == 0) CloneError = DosRead(file.File, buffer.data() + kept, kChunk, n);
    if (CloneError != 0) {
      cause = CliCloneCause("", CliCloneStep::Load);
      return -1;
    }
    const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(kept + n);
    // Stepping on by one byte, not by the whole string, also finds a copy that overlaps the one
    // before.
    for (auto it = buffer.begin(); (it = std::search(it, end, id.begin(), id.end())) != end; ++it) {
      if (found++ == 0) at = bufferAt + (it - buffer.begin());
      if (found == 2) return found;
    }
    // A short read is taken as the end of the file.
    if (n < kChunk) return found;
    // Seventeen bytes cannot hold a whole string, so no match is counted twice, yet one split
    // across chunks is still seen. After a first full chunk, kept is 17 and bufferAt 65536 - 17 =
    // 65519, so the next read starts at 65536.
    kept = std::min(kept + n, kIdLength - 1);
    std::copy(end - static_cast<std::ptrdiff_t>(kept), end, buffer.begin());
    bufferAt += static_cast<std::int64_t>(end - buffer.begin()) - static_cast<std::int64_t>(kept);
  }
}

std::array<std::uint8_t, kIdLength + FormKeyTableSize> BlockOf(const KeyTable& table) {
  std::array<std::uint8_t, kIdLength + FormKeyTableSize> block;
  const auto id = KeyTableId();
  std::copy(id.begin(), id.end(), block.begin());
  std::copy(table.begin(), table.end(), block.begin() + kIdLength);
  return block;
}

// Writes all of bytes to fd; false with errno set.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, and callers build their message from it.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a" gives "/", "b/a" gives "b", and a bare name gives the current folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool OpenTableFile(const std::string& path, DosAccess access, TableFile& file, std::string& cause) {
  file.Path = path;
  CloneOpen(path, file.File, access);
  if (CloneError != 0) {
    cause = CliCloneCause(path, CliCloneStep::Open);
    return false;
  }
  const int count = FindId(file.File, KeyTableId(), file.Position, cause);
  // On -1 FindId has already set cause, so only 0 and 2 get a text here.
  if (count != 1) {
    if (count == 0) cause = "no key table found (no identification string \"rorovod keys-5.04\")";
    if (count == 2)
      cause =
          "the identification string \"rorovod keys-5.04\" is there more than once; which "
          "key table is meant cannot be told";
    CloseTableFile(file);
    return false;
  }
  CloneLoad(file.File, file.Position + static_cast<std::int64_t>(kIdLength), file.Table.data(),
            FormKeyTableSize);
  if (CloneError != 0) {
    cause = CloneError == CloneErrShortRead ? "key table cut short by the end of the file"
                                            : CliCloneCause(path, CliCloneStep::Load);
    CloseTableFile(file);
    return false;
  }
  return true;
}

bool StoreTable(TableFile& file, const KeyTable& table, std::string& cause) {
  const auto block = BlockOf(table);
  // The block repeats the string in front of the table, so its first 18 bytes can be compared with
  // the file before the write.
  CloneStoreChecked(file.File, file.Position, block.data(), block.size(), kIdLength);
  if (CloneError != 0) {
    cause = CloneError == CloneErrBlockGone
                ? "the key table is no longer where it was found (file changed); nothing written"
                : CliCloneCause(file.Path, CliCloneStep::Store);
    CloseTableFile(file);
    return false;
  }
  CloneDateMode = CloneDateSystem;
  CloneClose(file.File);
  if (CloneError != 0) {
    cause = CliCloneCause(file.Path, CliCloneStep::Store);
    return false;
  }
  return true;
}

void CloseTableFile(TableFile& file) {
  // A negative descriptor means nothing is open, which lets failure paths call this without
  // checking.
  if (file.File.File.Fd < 0) return;
  // Closing may change CloneError; the caller should still see the error that came first.
  const std::uint16_t error = CloneError;
  CloneCloseUntouched(file.File);  // nothing was written: the date stays
  CloneError = error;
}

bool WritePatchedCopy(TableFile& file, const KeyTable& table, const std::string& output,
                      std::string& cause) {
  struct stat st;
  if (::fstat(file.File.File.Fd, &st) != 0) {
    cause = "cannot read the mode of " + file.Path + ": " + CliErrnoText(errno);
    return false;
  }
  // The temporary file lies in output's own folder because rename cannot cross file systems.
  std::string temp = output + ".veldox-keys-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    cause = "cannot create a file in " + FolderOf(output) + ": " + CliErrnoText(errno);
    return false;
  }
  // The message is built before the call, so close and unlink cannot disturb the errno it reports.
  auto fail = [&](const std::string& why) {
    ::close(fd);
    ::unlink(temp.c_str());
    cause = why;
    return false;
  };
  // mkostemp creates the file with mode 0600, whatever the original has.
  if (::fchmod(fd, st.st_mode & 07777) != 0) return fail("write failed: " + CliErrnoText(errno));

  // The copy, byte for byte.
  std::vector<std::uint8_t> buffer(kChunk);
  std::int64_t at = 0;
  for (;;) {
    std::size_t n = 0;
    CloneError = DosSeek(file.File.File, at);
    if (CloneError == 0) CloneError = DosRead(file.File.File, buffer.data(), kChunk, n);
    if (CloneError != 0)
      return fail(file.Path + ": " + CliCloneCause(file.Path, CliCloneStep::Load));
    if (n == 0) break;
    if (!WriteAll(fd, buffer.data(), n)) return fail("write failed: " + CliErrnoText(errno));
    at += static_cast<std::int64_t>(n);
  }
  // From here fail must not be used: it would close fd a second time.
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    cause = "write failed: " + CliErrnoText(errno);
    return false;
  }

  // The new table goes in with the same checked store and commit as in place.
  TableFile copy;
  copy.Path = temp;
  // The bytes are identical so far, so the string sits at the same position and needs no second
  // search.
  copy.Position = file.Position;
  CloneOpen(temp, copy.File, DosAccess::ReadWrite);
  if (CloneError != 0 || !StoreTable(copy, table, cause)) {
    if (CloneError != 0 && cause.empty()) cause = CliCloneCause(temp, CliCloneStep::Open);
    CloseTableFile(copy);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), output.c_str()) != 0) {
    cause = "cannot put the copy in place: " + CliErrnoText(errno);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is committed with the folder.
  const int dir = ::open(FolderOf(output).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Output is already replaced by now, so a folder that cannot be opened does not make the call
  // fail.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}
