/*
 * Write and fsync replacements that fail with a fixed errno and touch nothing, and a trial mount
 * in a throwaway namespace whose shell exit status tells whether a private tmpfs can be had.
 */
#include "tests/support/failing_io.h"

#include <cerrno>

#include "tests/support/tmux.h"

ssize_t WriteFindsDiskFull(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

ssize_t WriteFailsWithIoError(int, const void*, std::size_t) {
  errno = EIO;
  return -1;
}

int SyncFailsWithIoError(int) {
  errno = EIO;
  return -1;
}

bool PrivateTmpfsMountable(const std::string& folder) {
  int status = -1;
  RunCapture("unshare -m sh -c " +
                 ShellQuote("mount --make-rprivate / && mount -t tmpfs -o size=64k tmpfs " +
                            ShellQuote(folder)) +
                 " 2>/dev/null",
             &status);
  return status == 0;
}
