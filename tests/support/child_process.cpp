/*
 * Forks a child to run a function, polls until it ends or the limit passes, and turns the wait
 * status into a ChildResult. CopyForNobody builds on this: it copies a file, then uses such a
 * child, running as nobody, to prove that the copy can be reached. Describe words the outcome for
 * both the tests and that error message.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

ChildResult RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit,
                       bool asNobody) {
  ChildResult result;
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    if (asNobody && geteuid() == 0) {
      gid_t gid = kNobodyId;
      // The groups and gid must go before the uid, since after setuid the process no longer has
      // the right to change them.
      if (setgroups(1, &gid) != 0 || setgid(kNobodyId) != 0 || setuid(kNobodyId) != 0)
        _exit(kChildCouldNotDrop);
    }
    if (asNobody && geteuid() == 0) _exit(kChildCouldNotDrop);
    // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
    // otherwise run or be flushed twice. The mask keeps the low byte, so 256 would become 0.
    _exit(body() & 0xFF);
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      // SIGKILL cannot be caught or ignored, so the blocking wait that follows collects the child
      // and leaves no zombie.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.TimedOut = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.Exited = WIFEXITED(status);
  result.Status = result.Exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return result;
}

std::string CopyForNobody(const std::string& file, const std::string& folder, std::string* why) {
  namespace fs = std::filesystem;
  std::string copy = folder + "/" + fs::path(file).filename().string();
  std::error_code ec;
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
  if (!ec)
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
  if (ec) {
    *why = "cannot copy " + file + " into " + folder + ": " + ec.message();
    return {};
  }
  // Asked in a child as nobody because root would pass the check even below a folder closed to
  // others.
  const ChildResult r = RunInChild([&] { return access(copy.c_str(), R_OK | X_OK) == 0 ? 0 : 1; },
                                   std::chrono::seconds(5), true);
  if (!r.Exited || r.Status != 0) {
    *why = "the user nobody cannot reach " + copy + " (" + Describe(r) +
           "): the folder it is in, or one above it, is closed to other users; set TMPDIR to "
           "a folder they can enter";
    return {};
  }
  return copy;
}

std::string Describe(const ChildResult& r) {
  if (r.TimedOut) return "timed out (hung)";
  if (!r.Exited) return "killed by signal " + std::to_string(r.Status);
  if (r.Status == kChildCouldNotDrop) return "could not drop to the unprivileged user";
  return "exited " + std::to_string(r.Status);
}
