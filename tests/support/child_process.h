// Runs a piece of a test in a forked child, with a time limit, optionally as
// the unprivileged user "nobody" (uid and gid 65534), so that a test can show
// that something never hangs, and check permissions even when run as root.
#pragma once

#include <chrono>
#include <functional>
#include <string>

constexpr unsigned kNobodyId = 65534;

struct ChildResult {
  bool TimedOut = false;  // killed when the limit ran out
  bool Exited = false;    // ended by _exit (false: killed by a signal)
  int Status = -1;        // the exit status, or the signal number
};

// body's return value is the child's exit status (0..255). asNobody drops to
// uid/gid 65534 first when running as root (an unprivileged caller already
// is one); a child that cannot drop exits with 254, which no body returns.
ChildResult RunInChild(const std::function<int()>& body,
                       std::chrono::milliseconds limit = std::chrono::seconds(10),
                       bool asNobody = false);

constexpr int kChildCouldNotDrop = 254;

// What runs as "nobody" must be where nobody can reach it: a checkout under
// a private folder (mode 0700, as a home folder often is, or a mktemp -d one)
// is not. This copies the file (a program, or a file it uses) into folder,
// readable and executable by all, and checks as nobody that the copy can be
// reached. Returns the copy's path, or an empty string with *why set to what
// went wrong, naming the folder.
std::string CopyForNobody(const std::string& file, const std::string& folder, std::string* why);

// What a test says about a ChildResult when it is not a plain exit.
std::string Describe(const ChildResult& r);
