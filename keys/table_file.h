// The form key table inside an executable file: found behind its
// identification string, which must be there exactly once, read, and written
// back in place or into a patched copy.
#pragma once

#include <cstdint>
#include <string>

#include "cli/target.h"
#include "keys/key_table.h"

struct TableFile {
  CliTarget Session;  // its Position is that of the identification string
  KeyTable Table{};
};

// Opens path (for writing: under the writers' lock), finds the
// identification string exactly once and loads the table behind it. Returns
// false with the cause in words, the file closed, when any step fails.
bool OpenTableFile(const std::string& path, DosAccess access, TableFile& file, std::string& cause);

// Writes table over the file's table with one checked write (nothing is
// written when the identification string is no longer where it was found)
// and closes the file, committing it to disk. The file's date becomes that
// of the write. Returns false with the cause when the write or the commit
// failed.
bool StoreTable(TableFile& file, const KeyTable& table, std::string& cause);

// Closes a file that was only read.
void CloseTableFile(TableFile& file);

// Writes a copy of the file to output, byte for byte (its holes kept as
// holes) but with table in place of its table, through a new file beside
// output (a short hidden name, whatever output's length) that is committed,
// given the original's mode bits only once its content is whole, and then
// renamed over output: output is either whole or as it was. The new file is
// removed on every failure and on SIGINT, SIGTERM and SIGHUP while it is
// written. The original is only read. Returns false with the cause (output
// is then left as it was).
bool WritePatchedCopy(TableFile& file, const KeyTable& table, const std::string& output,
                      std::string& cause);
