// One target, from open to close, the way every program touches one: open
// (for writing, under the writers' lock), locate the block, load it, store
// it back with the checked store, close with the date the caller chose.
// Every step that fails returns false and leaves its cause in words in
// Cause; the caller reports it (or says its own message, as the installer
// does). A failed step leaves the target as it is: open or closed, the caller
// closes it (a target still open when destroyed is closed untouched).
//
// The descriptor is never 0, 1 or 2 (the file layer sees to it), so no
// message of the program can land in the target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clone/clone.h"

// The date a target gets when it is closed.
enum class CliDate : std::uint8_t {
  Today,      // today's date, its time of day kept (the installer's rule)
  Kept,       // the exact time it had at open
  Untouched,  // nothing was written: the file system's own rule, which leaves it
  Clone,      // as CloneDateMode says (the installer's, which tests may set)
};

struct CliTarget {
  std::string Name;
  CloneFile File;
  std::int64_t Position = 0;  // of the block, once located
  std::string Cause;          // why the last step failed

  CliTarget() = default;
  CliTarget(const CliTarget&) = delete;
  CliTarget& operator=(const CliTarget&) = delete;
  ~CliTarget();

  bool IsOpen() const { return File.File.Fd >= 0; }

  // Opens name (the whole name is the path); for writing, under the lock,
  // which another writer holding it refuses.
  bool Open(std::string_view name, DosAccess access);
  // Searches the open target backwards for the tag. Position 0 holds an
  // executable's header, never a block: it counts as not found ("no settings
  // block found").
  bool Locate(const void* tag, std::uint16_t tagLength);
  // Loads length bytes at Position (or at position) into block, and keeps
  // them: Store writes only over exactly these bytes.
  bool Load(void* block, std::uint16_t length);
  bool LoadAt(std::int64_t position, void* block, std::uint16_t length);
  // The checked store of block (the length loaded) over what was loaded:
  // only while the name still names the open file and the bytes on disk are
  // still those loaded, with the space reserved before the first byte
  // changes. Otherwise nothing is written; the cause says why.
  bool Store(const void* block);
  // Closes the target with the date given. After a store the close commits
  // the bytes; a commit that fails is a failed store, with its cause.
  bool Close(CliDate date);
  // Closes a target nothing was written to, its date as it was.
  void CloseUntouched();

 private:
  std::vector<std::uint8_t> loaded_;
};
