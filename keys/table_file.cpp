#include "keys/table_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "cli/messages.h"
#include "cli/program.h"

namespace {

constexpr std::size_t kIdLength = 18;
constexpr std::size_t kChunk = 64 * 1024;

// The positions of the first two copies of id in the file (count 0, 1 or 2),
// read from the start in chunks that overlap by the string's length less one.
// Holes are passed over: they hold only zeros, which id has none of, so no
// copy lies in or across one.
int FindId(CloneFile& file, const std::array<std::uint8_t, kIdLength>& id, std::int64_t& at,
           std::string& cause) {
  std::vector<std::uint8_t> buffer(kChunk + kIdLength - 1);
  std::size_t kept = 0;       // bytes carried over from the chunk before
  std::int64_t bufferAt = 0;  // file position of buffer[0]
  int found = 0;
  for (;;) {
    const auto next = static_cast<off_t>(bufferAt + static_cast<std::int64_t>(kept));
    const off_t data = ::lseek(file.File.Fd, next, SEEK_DATA);
    if (data < 0 && errno == ENXIO) return found;  // a hole to the end
    if (data > next) {
      bufferAt = data;
      kept = 0;
    }
    std::size_t n = 0;
    CloneError = DosSeek(file.File, bufferAt + static_cast<std::int64_t>(kept));
    if (CloneError == 0) CloneError = DosRead(file.File, buffer.data() + kept, kChunk, n);
    if (CloneError != 0) {
      cause = CliCloneCause("", CliCloneStep::Load);
      return -1;
    }
    const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(kept + n);
    for (auto it = buffer.begin(); (it = std::search(it, end, id.begin(), id.end())) != end; ++it) {
      if (found++ == 0) at = bufferAt + (it - buffer.begin());
      if (found == 2) return found;
    }
    if (n < kChunk) return found;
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

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a" gives "/", "b/a" gives "b", and a bare name gives the current folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

using TableBlock = std::array<std::uint8_t, kIdLength + FormKeyTableSize>;

bool OpenTableFile(const std::string& path, DosAccess access, TableFile& file, std::string& cause) {
  CliTarget& target = file.Session;
  if (!target.Open(path, access)) {
    cause = target.Cause;
    return false;
  }
  std::int64_t at = 0;
  const int count = FindId(target.File, KeyTableId(), at, cause);
  if (count != 1) {
    if (count == 0) cause = "no key table found (no identification string \"rorovod keys-5.04\")";
    if (count == 2)
      cause =
          "the identification string \"rorovod keys-5.04\" is there more than once; which "
          "key table is meant cannot be told";
    CloseTableFile(file);
    return false;
  }
  TableBlock block;
  if (!target.LoadAt(at, block.data(), block.size())) {
    cause = CloneError == CloneErrShortRead ? "key table cut short by the end of the file"
                                            : target.Cause;
    CloseTableFile(file);
    return false;
  }
  std::copy(block.begin() + kIdLength, block.end(), file.Table.begin());
  return true;
}

bool StoreTable(TableFile& file, const KeyTable& table, std::string& cause) {
  const TableBlock block = BlockOf(table);
  // The file's date becomes that of the write.
  if (!file.Session.Store(block.data()) || !file.Session.Close(CliDate::Untouched)) {
    cause = file.Session.Cause;
    CloseTableFile(file);
    return false;
  }
  return true;
}

void CloseTableFile(TableFile& file) {
  if (file.Session.IsOpen()) file.Session.CloseUntouched();  // nothing was written: the date stays
}

namespace {

// The new file beside output while it is written: removed by the destructor
// unless it was put in place, and by SIGINT, SIGTERM or SIGHUP, which then
// end the program as they would have.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (active_ != 0) ::unlink(pathForSignals);
    active_ = 0;
    Release();
  }

  // Creates the file in output's folder, mode 0600; false with errno set.
  bool Create(const std::string& output) {
    Path = FolderOf(output) + "/.veldox-keys-XXXXXX";
    if (Path.size() >= sizeof pathForSignals) {
      errno = ENAMETOOLONG;
      return false;
    }
    struct sigaction action = {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &saved_[i]);
    armed_ = true;
    // The name is complete before a signal can see it.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old);
    fd_ = ::mkostemp(Path.data(), O_CLOEXEC);
    const int err = errno;
    if (fd_ >= 0) {
      std::copy(Path.c_str(), Path.c_str() + Path.size() + 1, pathForSignals);  // with its '\0'
      active_ = 1;
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return fd_ >= 0;
  }
  int Fd() const { return fd_; }
  // Closes the descriptor; false with errno set when the close fails.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  // The file was renamed into place: nothing to remove any more.
  void Kept() {
    active_ = 0;
    Release();
  }

  std::string Path;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
  static char pathForSignals[4096];
  static volatile sig_atomic_t active_;

  static void RemoveAndEnd(int signo) {
    if (active_ != 0) ::unlink(pathForSignals);
    ::signal(signo, SIG_DFL);
    ::raise(signo);
  }
  void Release() {
    if (!armed_) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
    armed_ = false;
  }

  int fd_ = -1;
  bool armed_ = false;
  std::array<struct sigaction, 3> saved_{};
};

char TempFile::pathForSignals[4096];
volatile sig_atomic_t TempFile::active_ = 0;

// The mode bits of the open original; false with the cause.
bool ModeOf(TableFile& file, mode_t& mode, std::string& cause) {
  struct stat st;
  if (::fstat(file.Session.File.File.Fd, &st) != 0) {
    cause = "cannot read the mode of " + file.Session.Name + ": " + CliErrnoText(errno);
    return false;
  }
  mode = st.st_mode & 07777;
  return true;
}

// Copies the bytes of [from, to) of the original to the same place in fd.
bool CopyRange(TableFile& file, int fd, std::int64_t from, std::int64_t to, std::string& cause) {
  std::vector<std::uint8_t> buffer(kChunk);
  DosFile& source = file.Session.File.File;
  for (std::int64_t at = from; at < to;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, to - at));
    std::size_t n = 0;
    CloneError = DosSeek(source, at);
    if (CloneError == 0) CloneError = DosRead(source, buffer.data(), want, n);
    if (CloneError != 0) {
      cause = file.Session.Name + ": " + CliCloneCause(file.Session.Name, CliCloneStep::Load);
      return false;
    }
    if (n == 0) break;  // cut meanwhile: the size below tells
    if (::lseek(fd, static_cast<off_t>(at), SEEK_SET) < 0 || !CliWriteAll(fd, buffer.data(), n)) {
      cause = "write failed: " + CliErrnoText(errno);
      return false;
    }
    at += static_cast<std::int64_t>(n);
  }
  return true;
}

// The original's content into fd, byte for byte; the stretches the original
// holds as holes stay holes (where the file system tells them).
bool CopyContent(TableFile& file, int fd, std::string& cause) {
  std::int64_t size = 0;
  CloneError = DosFileSize(file.Session.File.File, size);
  if (CloneError != 0) {
    cause = file.Session.Name + ": " + CliCloneCause(file.Session.Name, CliCloneStep::Load);
    return false;
  }
  const int source = file.Session.File.File.Fd;
  for (std::int64_t at = 0; at < size;) {
    off_t data = ::lseek(source, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;        // a hole to the end
    if (data < 0) data = static_cast<off_t>(at);  // no holes told: all of it
    off_t hole = ::lseek(source, data, SEEK_HOLE);
    if (hole < 0) hole = static_cast<off_t>(size);
    if (!CopyRange(file, fd, data, std::min<std::int64_t>(hole, size), cause)) return false;
    at = hole;
  }
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    cause = "write failed: " + CliErrnoText(errno);
    return false;
  }
  return true;
}

// The new table into the copy, with the same checked store as in place,
// then the original's mode bits, then the commit.
bool PatchCopy(const TableFile& file, const KeyTable& table, const std::string& path, mode_t mode,
               std::string& cause) {
  TableFile copy;
  CliTarget& target = copy.Session;
  TableBlock block;
  if (!target.Open(path, DosAccess::ReadWrite) ||
      !target.LoadAt(file.Session.Position, block.data(), block.size())) {
    cause = target.Cause;
    return false;
  }
  const TableBlock patched = BlockOf(table);
  if (!target.Store(patched.data())) {
    cause = target.Cause;
    return false;
  }
  // Only now, with the content whole, may the copy be set-id.
  if (::fchmod(target.File.File.Fd, mode) != 0) {
    cause = "write failed: " + CliErrnoText(errno);
    return false;
  }
  if (!target.Close(CliDate::Untouched)) {
    cause = target.Cause;
    return false;
  }
  return true;
}

// Renames the copy over output and commits the rename with the folder.
bool PutInPlace(TempFile& temp, const std::string& output, std::string& cause) {
  if (::rename(temp.Path.c_str(), output.c_str()) != 0) {
    cause = "cannot put the copy in place: " + CliErrnoText(errno);
    return false;
  }
  temp.Kept();
  const int dir = ::open(FolderOf(output).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

bool WritePatchedCopy(TableFile& file, const KeyTable& table, const std::string& output,
                      std::string& cause) {
  mode_t mode = 0;
  if (!ModeOf(file, mode, cause)) return false;
  TempFile temp;
  if (!temp.Create(output)) {
    cause = "cannot create a file in " + FolderOf(output) + ": " + CliErrnoText(errno);
    return false;
  }
  if (!CopyContent(file, temp.Fd(), cause)) return false;
  if (!temp.Close()) {
    cause = "write failed: " + CliErrnoText(errno);
    return false;
  }
  return PatchCopy(file, table, temp.Path, mode, cause) && PutInPlace(temp, output, cause);
}
