#include "cli/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/messages.h"
#include "cli/version.h"
#include "screen/exit_status.h"
#include "screen/screen.h"

namespace {

std::string programName = "veldox";
std::string versionLine;
bool outputFailureReported = false;  // CliPrint said so already

}  // namespace

bool CliStdoutWasClosed = false;

unsigned CliStart(std::string_view name) {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free descriptor: this one, since those below
    // it are open by now. Standard output gets /dev/full, where every write
    // fails: output that would arrive nowhere is an error, as it was on the
    // closed descriptor, and a run that writes nothing still succeeds.
    int opened = fd == 1 ? ::open("/dev/full", O_WRONLY) : -1;
    if (opened < 0) opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      // No /dev/null: nothing may be opened on the descriptor, so end here.
      if (opened >= 0) ::close(opened);
      ::_exit(ExitOutputError);
    }
    closed |= 1u << fd;
  }
  CliStdoutWasClosed = (closed & CliClosedStdout) != 0;
  programName = name;
  versionLine = programName + " " + VELDOX_VERSION;
  CliProgramName = programName;
  ScreenProgramName = programName.c_str();
  std::setlocale(LC_ALL, "");
  return closed;
}

std::string_view CliVersionLine() {
  if (versionLine.empty()) versionLine = std::string(CliProgramName) + " " + VELDOX_VERSION;
  return versionLine;
}

bool CliWriteAll(int fd, const void* bytes, std::size_t count) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    const ssize_t n = ::write(fd, at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    at += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool CliReadAll(const std::string& path, std::size_t limit, std::string& text, std::string& cause) {
  const bool stdinput = path == "-";
  const int fd = stdinput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    cause = CliErrnoText(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!stdinput) ::close(fd);
    cause = CliErrnoText(EISDIR);
    return false;
  }
  text.clear();
  char buffer[65536];
  bool good = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      cause = "read failed: " + CliErrnoText(errno);
      good = false;
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      cause = "larger than " + std::to_string(limit / 1024) + " KiB; not read further";
      good = false;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!stdinput) ::close(fd);
  return good;
}

int CliPrint(std::string_view text) {
  std::fflush(stdout);  // what stdio holds goes first
  if (CliWriteAll(STDOUT_FILENO, text.data(), text.size())) return ExitDone;
  if (CliStdoutWasClosed) errno = EBADF;  // as the closed descriptor said it
  CliReport("standard output", "write failed: " + CliErrnoText(errno));
  outputFailureReported = true;
  return ExitOutputError;
}

int CliFinishOutput(int status, int failed) {
  errno = 0;
  std::cout.flush();
  if (outputFailureReported || std::cout) return status;
  if (CliStdoutWasClosed) errno = EBADF;  // as the closed descriptor said it
  CliReport("standard output",
            "write failed" + (errno != 0 ? ": " + CliErrnoText(errno) : std::string()));
  return status == ExitDone || status == ExitDiffers ? failed : status;
}
