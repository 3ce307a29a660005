// Access to a tagged block of data inside another executable: find it by
// searching the file backwards for its tag, read it, write it back in place,
// and set the file's date stamp when it is closed.
//
// Every procedure sets CloneError (0 success, 100 short read, 101 short
// write, 102 block gone before a store, 203 no memory, else the file layer's
// DOS error number; 33 when another writer holds the target's lock). None writes
// to the screen or ends the program.
//
// Positions are 64-bit: a 32-bit position would search a file over 2 GiB
// from the wrong place. For smaller files the results are the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clone/dos_file.h"

struct CloneFile {
  DosFile File;             // open read/write, never created or truncated
  std::string Name;         // the name it was opened by
  std::uint32_t Stamp = 0;  // DOS packed date (high 16) and time (low 16) at open; 0 if unreadable
};

enum : std::uint8_t { CloneDateKeep = 0, CloneDateToday = 1, CloneDateSystem = 2 };

constexpr std::uint16_t CloneErrShortRead = 100;
constexpr std::uint16_t CloneErrShortWrite = 101;
constexpr std::uint16_t CloneErrBlockGone = 102;
constexpr std::uint16_t CloneErrNoMemory = 203;
constexpr std::size_t CloneWindowSize = 4096;
constexpr std::size_t CloneBufferAlignment = 64;

extern std::uint16_t CloneError;
extern std::uint8_t CloneDateMode;  // initially CloneDateToday

// Test seam: how CloneFindTag obtains its search buffer. Returns nullptr when
// no memory is available; the buffer is released with
// operator delete[](buffer, std::align_val_t{CloneBufferAlignment}).
// Defaults to a nothrow new of that alignment, at which the window's scan
// reads whole cache lines.
using CloneBufferAllocator = std::uint8_t* (*)(std::size_t size);
extern CloneBufferAllocator CloneAllocateBuffer;

// name: the whole name is the path (never cut). The file is opened only if it
// exists and is a regular file; on failure it stays closed. Opened for
// writing (the default), it is locked against every other writer until
// CloneClose; a file another writer holds gives DosErrLockViolation.
void CloneOpen(std::string_view name, CloneFile& file, DosAccess access = DosAccess::ReadWrite);
// Searches backwards from skip bytes before the end, in windows of 4096 bytes
// that overlap by tagLength, and returns the lowest position of the tag in
// the window nearest the end that holds it, or 0 when no window does. A tag
// at position 0 is therefore "not found". Any skip is allowed: a negative one
// starts the windows past the end, where they hold nothing. Pre: file is
// open. A tagLength of 4096 or more cannot fit a window: result 0,
// CloneError 1.
std::int64_t CloneFindTag(CloneFile& file, const void* tag, std::uint16_t tagLength,
                          std::int64_t skip);
std::int64_t CloneLocate(std::string_view name, CloneFile& file, const void* tag,
                         std::uint16_t tagLength, DosAccess access = DosAccess::ReadWrite);
void CloneLoad(CloneFile& file, std::int64_t position, void* block, std::uint16_t length);
// Writes the block with one write call (see DosWrite): a signal leaves the
// old block or the new one.
void CloneStore(CloneFile& file, std::int64_t position, const void* block, std::uint16_t length);
// CloneStore, but only while the file is still the one that was loaded:
// its name still names the open file (not one moved or copied into its
// place), and the length bytes at position are still loaded, the bytes the
// block was loaded from. The space for the block is reserved before its
// first byte changes, so a full disk leaves the old block whole. Otherwise
// nothing is written and CloneError is CloneErrBlockGone (the file changed)
// or the error of the reservation (DosErrDiskFull).
void CloneStoreChecked(CloneFile& file, std::int64_t position, const void* block,
                       std::uint16_t length, const void* loaded);
// Closes the file; with CloneDateToday its date becomes today's and its time
// of day stays the one it had at open, also for a date the packed form
// cannot hold (before 1980).
void CloneClose(CloneFile& file);
// CloneClose of a file nothing was written to: its date is left as it is,
// whatever CloneDateMode says (which is itself left unchanged).
void CloneCloseUntouched(CloneFile& file);
