#include "clone/dos_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

DosWriteFunction DosSystemWrite = ::write;
DosSyncFunction DosSystemSync = ::fsync;
DosReserveFunction DosSystemReserve = [](int fd, off_t offset, off_t length) {
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
};
int DosLastErrno = 0;

std::uint16_t DosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return DosOk;
    case ENOENT:
      return DosErrFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return DosErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosErrNoHandle;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
    case ENXIO:   // a socket, or a device without its driver
    case ENODEV:  // a special file that cannot be opened
      return DosErrAccessDenied;
    case EBADF:
      return DosErrInvalidHandle;
    case ENOMEM:
      return DosErrNoMemory;
    case EINVAL:
      return DosErrInvalidFunction;
    case EOVERFLOW:
    case ESPIPE:
      return DosErrSeek;
    case EBUSY:
      return DosErrSharing;
    case ENOSPC:
    case EDQUOT:
      return DosErrDiskFull;
    default:
      return DosErrGeneralFailure;
  }
}

namespace {

// ENOENT means "no such file" when the folder that should hold it exists,
// and "no such path" when it does not.
std::uint16_t MissingFileError(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosErrFileNotFound;
  return DosErrPathNotFound;
}

// Notes err as the cause of the error returned.
std::uint16_t Failed(std::uint16_t error, int err) {
  DosLastErrno = err;
  return error;
}

// Holds back every signal that can be held back while it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    held_ = ::pthread_sigmask(SIG_BLOCK, &all, &saved_) == 0;
  }
  ~SignalsHeld() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
  bool held_ = false;
};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

constexpr std::uint32_t kFirstStamp = (((0u << 9) | (1u << 5) | 1u) << 16);  // 1980-01-01 00:00:00
constexpr std::uint32_t kLastStamp = (((127u << 9) | (12u << 5) | 31u) << 16) |
                                     ((23u << 11) | (59u << 5) | 29u);  // 2107-12-31 23:59:58

std::uint32_t StampFromTime(std::time_t t) {
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return t < 0 ? kFirstStamp : kLastStamp;
  return DosPackStamp(local);
}

}  // namespace

std::uint32_t DosPackStamp(const std::tm& local) {
  long long year = static_cast<long long>(local.tm_year) + 1900;
  if (year < 1980) return kFirstStamp;
  if (year > 2107) return kLastStamp;
  std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                       (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
                       static_cast<std::uint32_t>(local.tm_mday);
  int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  std::uint32_t time = (static_cast<std::uint32_t>(local.tm_hour) << 11) |
                       (static_cast<std::uint32_t>(local.tm_min) << 5) |
                       static_cast<std::uint32_t>(seconds / 2);
  return (date << 16) | time;
}

bool DosUnpackStamp(std::uint32_t stamp, std::tm& local) {
  std::uint32_t date = stamp >> 16;
  std::uint32_t time = stamp & 0xFFFFu;
  int year = 1980 + static_cast<int>(date >> 9);
  int month = static_cast<int>((date >> 5) & 15u);
  int day = static_cast<int>(date & 31u);
  int hour = static_cast<int>(time >> 11);
  int minute = static_cast<int>((time >> 5) & 63u);
  int second = static_cast<int>(time & 31u) * 2;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 58)
    return false;
  local = std::tm{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // let the zone rules decide, so no hour is gained or lost across DST
  return true;
}

std::uint32_t DosNowStamp() { return StampFromTime(std::time(nullptr)); }

std::uint16_t DosOpen(std::string_view name, DosFile& file, DosAccess access) {
  // A name with a NUL in it would open the file named by its first part.
  if (name.find('\0') != std::string_view::npos) return Failed(DosErrFileNotFound, ENOENT);
  std::string path(name);

  // Look before opening, so that a FIFO or a device is never opened at all
  // (opening some devices has side effects). The check after opening covers
  // a file swapped in between.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Failed(DosErrAccessDenied, 0);

  const int mode = access == DosAccess::ReadOnly ? O_RDONLY : O_RDWR;
  int fd = ::open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    return Failed(err == ENOENT ? MissingFileError(path) : DosErrorFromErrno(err), err);
  }
  // Never on standard input, output or error: a program started with one of
  // them closed would write its messages into the file.
  if (fd <= STDERR_FILENO) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int err = errno;
    ::close(fd);
    if (moved < 0) return Failed(DosErrorFromErrno(err), err);
    fd = moved;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failed(DosErrAccessDenied, 0);
  }
  // The lock belongs to this open file: it goes with the descriptor's close.
  if (access == DosAccess::ReadWrite) {
    int locked;
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int err = errno;
      ::close(fd);
      return err == EWOULDBLOCK ? Failed(DosErrLockViolation, 0)
                                : Failed(DosErrorFromErrno(err), err);
    }
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file = DosFile{};
  file.Fd = fd;
  file.Position = 0;
  file.OpenMtime = st.st_mtim;
  file.Device = st.st_dev;
  file.Inode = st.st_ino;
  return DosOk;
}

std::uint16_t DosFileSize(const DosFile& file, std::int64_t& size) {
  if (file.Fd < 0) return Failed(DosErrInvalidHandle, 0);
  struct stat st;
  if (::fstat(file.Fd, &st) != 0) return Failed(DosErrorFromErrno(errno), errno);
  size = static_cast<std::int64_t>(st.st_size);
  return DosOk;
}

std::uint16_t DosSeek(DosFile& file, std::int64_t position) {
  if (file.Fd < 0) return Failed(DosErrInvalidHandle, 0);
  if (position < 0) return Failed(DosErrSeek, 0);
  file.Position = position;
  return DosOk;
}

std::uint16_t DosReadFailed(DosFile& file, std::size_t done, int err) {
  file.Position += static_cast<std::int64_t>(done);
  return Failed(err == EIO ? DosErrReadFault : DosErrorFromErrno(err), err);
}

std::uint16_t DosWrite(DosFile& file, const void* buffer, std::size_t count, std::size_t& done) {
  done = 0;
  if (file.Fd < 0) return Failed(DosErrInvalidHandle, 0);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  // Writes are rare (one block a run): they go through the descriptor's own
  // offset, so that the write seam keeps the shape of write().
  if (::lseek(file.Fd, static_cast<off_t>(file.Position), SEEK_SET) < 0) {
    const int err = errno;
    return Failed(err == EINVAL ? DosErrSeek : DosErrorFromErrno(err), err);
  }
  SignalsHeld held;
  while (done < count) {
    ssize_t n = DosSystemWrite(file.Fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      file.Written = true;
    } else if (n == 0) {
      DosLastErrno = ENOSPC;
      break;  // no progress: treat as full, the short count tells
    } else if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
      DosLastErrno = errno;
      break;  // full disk: a short count and no error, as DOS reports it
    } else if (errno != EINTR) {
      file.Position += static_cast<std::int64_t>(done);
      return Failed(errno == EIO ? DosErrWriteFault : DosErrorFromErrno(errno), errno);
    }
  }
  file.Position += static_cast<std::int64_t>(done);
  return DosOk;
}

std::uint16_t DosReserve(DosFile& file, std::int64_t position, std::size_t count) {
  if (file.Fd < 0) return Failed(DosErrInvalidHandle, 0);
  if (position < 0) return Failed(DosErrSeek, 0);
  int result;
  do result = DosSystemReserve(file.Fd, static_cast<off_t>(position), static_cast<off_t>(count));
  while (result != 0 && errno == EINTR);
  if (result == 0) return DosOk;
  if (errno != EOPNOTSUPP && errno != ENOSYS) {
    const int err = errno;
    return Failed(err == ENOSPC || err == EDQUOT ? DosErrDiskFull : DosErrorFromErrno(err), err);
  }
  // No reservation here: the bytes there now, written over themselves.
  std::vector<unsigned char> bytes(count);
  std::size_t got = 0;
  const std::int64_t saved = file.Position;
  file.Position = position;
  std::uint16_t error = DosRead(file, bytes.data(), count, got);
  file.Position = position;
  std::size_t done = 0;
  if (error == DosOk) error = DosWrite(file, bytes.data(), got, done);
  file.Position = saved;
  if (error != DosOk) return error;
  if (done != got) return Failed(DosErrDiskFull, DosLastErrno != 0 ? DosLastErrno : ENOSPC);
  return DosOk;
}

bool DosStillNamed(const DosFile& file, std::string_view name) {
  if (file.Fd < 0 || name.find('\0') != std::string_view::npos) return false;
  struct stat st;
  return ::stat(std::string(name).c_str(), &st) == 0 && st.st_dev == file.Device &&
         st.st_ino == file.Inode;
}

std::uint16_t DosGetStamp(const DosFile& file, std::uint32_t& stamp) {
  if (file.Fd < 0) return Failed(DosErrInvalidHandle, 0);
  struct stat st;
  if (::fstat(file.Fd, &st) != 0) return Failed(DosErrorFromErrno(errno), errno);
  stamp = StampFromTime(st.st_mtim.tv_sec);
  return DosOk;
}

std::uint16_t DosSetStamp(DosFile& file, std::uint32_t stamp) {
  if (file.Fd < 0) return Failed(DosErrInvalidHandle, 0);
  std::tm local{};
  if (!DosUnpackStamp(stamp, local)) return Failed(DosErrInvalidData, 0);
  file.StampPending = true;
  file.PendingStamp = stamp;
  return DosOk;
}

std::uint16_t DosKeepOpenTime(DosFile& file) {
  if (file.Fd < 0) return Failed(DosErrInvalidHandle, 0);
  file.KeepOpenTime = true;
  return DosOk;
}

std::uint16_t DosClose(DosFile& file) {
  if (file.Fd < 0) return Failed(DosErrInvalidHandle, 0);
  std::uint16_t result = DosOk;

  // The stamp goes on last, so that no write of ours moves it afterwards.
  // Its failure is not the close's failure.
  std::tm local{};
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time untouched
  if (file.KeepOpenTime) {
    times[1] = file.OpenMtime;
    ::futimens(file.Fd, times);
  } else if (file.StampPending && DosUnpackStamp(file.PendingStamp, local)) {
    std::time_t t = std::mktime(&local);
    if (t != static_cast<std::time_t>(-1)) {
      times[1].tv_sec = t;
      times[1].tv_nsec = 0;
      ::futimens(file.Fd, times);
    }
  }

  // A DOS close commits the file's data and its directory entry.
  if (file.Written || file.StampPending || file.KeepOpenTime) {
    if (DosSystemSync(file.Fd) != 0) {
      int err = errno;
      // EINVAL/ENOTSUP: the file system offers no commit; nothing was lost.
      if (err != EINVAL && err != ENOTSUP)
        result = Failed(err == EIO ? DosErrWriteFault : DosErrorFromErrno(err), err);
    }
  }

  // On Linux the descriptor is released even when close reports EINTR, so
  // it is never retried; after a successful commit EINTR loses nothing.
  if (::close(file.Fd) != 0 && errno != EINTR && result == DosOk)
    result = Failed(errno == EIO ? DosErrWriteFault : DosErrorFromErrno(errno), errno);
  file = DosFile{};
  return result;
}
