/*
 * Chooses the screen device, installs it with ScreenSetDevice and registers an exit handler to
 * close it. Both start-up functions leave the device in startupDevice, where that handler finds
 * it. One falls back to a plain device when no terminal can be used; the other returns false with
 * errno set.
 */
#include "screen/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen/plain.h"
#include "screen/screen.h"
#include "screen/terminal.h"

namespace {

// The device lives until the process ends; ScreenExit or the exit handler
// closes it, and Close is idempotent.
ScreenDevice* startupDevice = nullptr;

void CloseAtExit() {
  if (startupDevice != nullptr) startupDevice->Close(ScreenTakeSnapshot());
}

}  // namespace

bool LocaleIsUtf8() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0) continue;
    std::string v;
    for (const char* p = value; *p; ++p)
      v.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    // The first non-empty value decides alone: LC_ALL=C with LANG=en_US.UTF-8 gives false.
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
  }
  return false;
}

void ScreenStartup() {
  const bool utf8 = LocaleIsUtf8();
  const bool out = isatty(STDOUT_FILENO) != 0;
  const bool in = isatty(STDIN_FILENO) != 0;
  if (out && in) startupDevice = TerminalDevice::Open(STDIN_FILENO, STDOUT_FILENO, utf8);
  // Also null when both are terminals but Open failed; with both redirected, the reason names
  // standard output.
  if (startupDevice == nullptr) {
    const char* why = !out  ? "standard output is not a terminal"
                      : !in ? "standard input is not a terminal"
                            : "the terminal cannot be set up";
    startupDevice = new PlainDevice(stdout, utf8, why);
  }
  ScreenSetDevice(startupDevice);
  std::atexit(CloseAtExit);
}

bool ScreenStartupOnTerminal(const char* path) {
  // O_NOCTTY keeps the open from making path the controlling terminal.
  const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (isatty(fd) == 0) {
    close(fd);
    // Set after close, which may change errno itself.
    errno = ENOTTY;
    return false;
  }
  startupDevice = TerminalDevice::Open(fd, fd, LocaleIsUtf8());
  if (startupDevice == nullptr) {
    close(fd);
    errno = ENOTTY;
    return false;
  }
  // The descriptor stays open for the rest of the process, as the device does.
  ScreenSetDevice(startupDevice);
  std::atexit(CloseAtExit);
  return true;
}
