// Disks that fail: the file layer's write and commit seams set to fail as a
// full or broken disk does, and a real full file system where one can be had.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// For DosSystemWrite: no byte written, ENOSPC (a full disk) or EIO.
ssize_t WriteFindsDiskFull(int fd, const void* buffer, std::size_t count);
ssize_t WriteFailsWithIoError(int fd, const void* buffer, std::size_t count);
// For DosSystemSync: the commit fails with EIO.
int SyncFailsWithIoError(int fd);

// Whether a private tmpfs can be mounted over folder in a mount namespace of
// its own (unshare -m, as root). Tests that need a really full file system
// mount one of 64 KiB there in a script of their own; where it is refused
// they say so and skip.
bool PrivateTmpfsMountable(const std::string& folder);
