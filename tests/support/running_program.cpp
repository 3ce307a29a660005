/*
 * Forks a child that becomes the given executable, then polls /proc until the kernel shows that
 * file as its image.
 */
#include "tests/support/running_program.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

pid_t StartSleepFrom(const std::string& exe, int seconds) {
  const std::string count = std::to_string(seconds);
  pid_t pid = fork();
  if (pid == 0) {
    execl(exe.c_str(), "sleep", count.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  for (int i = 0; i < 400; ++i) {
    std::error_code ec;
    // The link names the test's own binary until execl has succeeded.
    if (std::filesystem::read_symlink(link, ec) == exe) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pid;
}
