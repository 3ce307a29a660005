// A small file layer with the DOS contract, over POSIX: open an existing
// file for reading and writing, size, seek, read and write reporting the
// count transferred, the packed date and time stamp, and close. Every call
// returns a DOS error number, 0 for success.
//
// Only regular files are opened: a directory, FIFO, device or socket is
// refused with DosErrAccessDenied, without ever blocking on it.
//
// A file opened for writing is held under an exclusive flock(2) lock from
// open to close, taken without waiting: two writers never interleave, and
// scripts can join in with flock(1). A file already locked is refused with
// DosErrLockViolation. Readers take no lock.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

// DOS error numbers this layer reports, and the errno values behind them.
constexpr std::uint16_t DosOk = 0;
constexpr std::uint16_t DosErrInvalidFunction = 1;  // EINVAL, misuse of a call
constexpr std::uint16_t DosErrFileNotFound = 2;     // ENOENT, its folder exists
constexpr std::uint16_t DosErrPathNotFound = 3;     // ENOENT, no folder; ENOTDIR, ELOOP...
constexpr std::uint16_t DosErrNoHandle = 4;         // EMFILE, ENFILE
constexpr std::uint16_t DosErrAccessDenied = 5;     // EACCES, EPERM, EROFS, ETXTBSY, EISDIR...
constexpr std::uint16_t DosErrInvalidHandle = 6;    // EBADF, or a DosFile not open
constexpr std::uint16_t DosErrNoMemory = 8;         // ENOMEM
constexpr std::uint16_t DosErrInvalidData = 13;     // a packed stamp that is no real time
constexpr std::uint16_t DosErrSeek = 25;            // EOVERFLOW, ESPIPE, a bad position
constexpr std::uint16_t DosErrWriteFault = 29;      // EIO while writing or committing
constexpr std::uint16_t DosErrReadFault = 30;       // EIO while reading
constexpr std::uint16_t DosErrGeneralFailure = 31;  // anything else
constexpr std::uint16_t DosErrSharing = 32;         // EBUSY
constexpr std::uint16_t DosErrLockViolation = 33;   // another writer holds the file's lock
constexpr std::uint16_t DosErrDiskFull = 39;        // ENOSPC, EDQUOT found by the commit at close

// An open file. Default-constructed it is closed.
// Invariant: Fd >= 0 exactly while the file is open.
struct DosFile {
  int Fd = -1;
  struct timespec OpenMtime = {};  // the modification time at open, exactly
  std::int64_t Position = 0;       // where the next read or write begins
  bool Written = false;            // bytes were written since open: close commits them
  bool StampPending = false;       // DosSetStamp was called: close applies PendingStamp
  std::uint32_t PendingStamp = 0;
  bool KeepOpenTime = false;  // DosKeepOpenTime was called
  dev_t Device = 0;           // of the file opened, to tell it from one put in its place
  ino_t Inode = 0;
};

// The errno value behind the last error a call of this layer returned (also
// behind a write cut short by a full disk), 0 when the error had none (a file
// that is not a regular one, a lock held by another writer, a call on a file
// that is not open, a bad position or stamp). Lets a caller
// name the cause in words where a DOS error number is too coarse.
extern int DosLastErrno;

// Maps an errno value to its DOS error number (ENOENT maps to 2; DosOpen
// tells 2 from 3 itself).
std::uint16_t DosErrorFromErrno(int err);

enum class DosAccess : std::uint8_t { ReadWrite, ReadOnly };

// Opens an existing regular file for reading and writing (and locks it, see
// above), or only for reading. Never creates or truncates. The whole name is
// the path. Pre: file is closed.
std::uint16_t DosOpen(std::string_view name, DosFile& file,
                      DosAccess access = DosAccess::ReadWrite);

std::uint16_t DosFileSize(const DosFile& file, std::int64_t& size);
// Sets the position of the next transfer. Reads then take one call each
// (pread at the position), which is what the backward search is made of.
std::uint16_t DosSeek(DosFile& file, std::int64_t position);

// Transfer up to count bytes at the file position; done is the count
// actually transferred. Short transfers and EINTR are retried until the
// count is reached, the end of the file is met (read), or an error occurs.
// A write that runs out of space (ENOSPC, EDQUOT, EFBIG) stops short and
// returns 0, as DOS does on a full disk: the caller sees it by done < count.
// A write hands the whole buffer to the system in one call, with every
// signal that can be held back held until it returns: a signal that ends the
// program during a write of up to a page leaves the bytes old or new, never
// part of each.
//
// DosRead is defined below, in this header, so that the call of the system
// is no deeper than in a plain loop of pread: every system call leaves the
// processor's predictions of where returns go empty, and each further frame
// a return passes on the way back costs a misprediction, about 1% of a
// search window's read.
inline std::uint16_t DosRead(DosFile& file, void* buffer, std::size_t count, std::size_t& done);
std::uint16_t DosWrite(DosFile& file, const void* buffer, std::size_t count, std::size_t& done);

// Makes sure that the count bytes at position can be written without
// running out of space, before any of them changes: the file system's space
// is reserved for them (fallocate, the file's size kept), or, where the file
// system cannot reserve, the bytes there now are written back over
// themselves, which allocates them and changes nothing. A full disk fails
// here (DosErrDiskFull, DosLastErrno ENOSPC) with the file as it was.
// Pre: the range lies within the file.
std::uint16_t DosReserve(DosFile& file, std::int64_t position, std::size_t count);

// Whether name still names the open file (the same device and inode), and
// not another file moved or copied into its place since it was opened.
bool DosStillNamed(const DosFile& file, std::string_view name);

// The file's modification time as a DOS packed stamp: date in the high 16
// bits, time in the low 16 bits, both in local time.
std::uint16_t DosGetStamp(const DosFile& file, std::uint32_t& stamp);

// Records the stamp the file gets when it is closed; it covers every write
// made before the close. Refuses (DosErrInvalidData) a stamp whose fields
// make no real date and time, and leaves the pending stamp as it was.
std::uint16_t DosSetStamp(DosFile& file, std::uint32_t stamp);

// Makes the close put back the exact modification time the file had at open
// (the packed stamp holds only even seconds), over any pending stamp.
std::uint16_t DosKeepOpenTime(DosFile& file);

// Applies a pending stamp, commits written bytes to the disk (fsync), and
// closes. The result is that of the commit, else that of the close. The file
// is closed afterwards in every case.
std::uint16_t DosClose(DosFile& file);

// Packs a local broken-down time. Times before 1980-01-01 00:00:00 become
// that moment and times after 2107-12-31 23:59:58 become that moment, the
// first and last that the packed form can hold; odd seconds round down.
std::uint32_t DosPackStamp(const std::tm& local);

// Splits a packed stamp into a broken-down local time (tm_isdst = -1).
// Returns false when its fields make no real date and time.
bool DosUnpackStamp(std::uint32_t stamp, std::tm& local);

// The current local time, packed.
std::uint32_t DosNowStamp();

// Test seams: the system write used by DosWrite and the commit used by
// DosClose, so that tests can make a write fail part way or a commit fail.
// Default to ::write and ::fsync.
using DosWriteFunction = ssize_t (*)(int fd, const void* buffer, std::size_t count);
extern DosWriteFunction DosSystemWrite;
using DosSyncFunction = int (*)(int fd);
extern DosSyncFunction DosSystemSync;
// And the reservation DosReserve makes: fallocate(fd, FALLOC_FL_KEEP_SIZE,
// offset, length) by default; a seam that fails with EOPNOTSUPP stands for a
// file system that cannot reserve.
using DosReserveFunction = int (*)(int fd, off_t offset, off_t length);
extern DosReserveFunction DosSystemReserve;

// The failure of a read after done bytes: the position moves past them, the
// error is kept as every call of this layer keeps it.
std::uint16_t DosReadFailed(DosFile& file, std::size_t done, int err);

inline std::uint16_t DosRead(DosFile& file, void* buffer, std::size_t count, std::size_t& done) {
  done = 0;
  if (file.Fd < 0) {
    DosLastErrno = 0;
    return DosErrInvalidHandle;
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (done < count) {
    const ssize_t n = ::pread(file.Fd, bytes + done, count - done,
                              static_cast<off_t>(file.Position + static_cast<std::int64_t>(done)));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;  // end of file
    } else if (errno != EINTR) {
      return DosReadFailed(file, done, errno);
    }
  }
  file.Position += static_cast<std::int64_t>(done);
  return DosOk;
}
