// Running other programs from a benchmark: as a whole process with its
// output captured, and under a pseudo-terminal with every byte it writes
// counted and time-stamped.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Seconds on the monotonic clock.
double MonotonicSeconds();

struct ProcessResult {
  int status = -1;     // exit status, or -1 when the child did not exit normally
  double seconds = 0;  // wall time from just before the spawn to the reap
  std::string output;  // everything the child wrote to standard output
};

// Runs argv[0] (looked up in PATH) with LC_ALL=C added to the environment,
// standard input and standard error on /dev/null.
ProcessResult RunProcess(const std::vector<std::string>& argv);

// A child on the slave side of a pseudo-terminal of 80x25, with TERM set and
// LC_ALL=C.UTF-8.
// The parent reads what the child writes to the terminal and types keys.
class PtyChild {
 public:
  // Starts argv (by path) in the folder cwd ("" for the current one), with
  // the NAME=VALUE entries of env added to its environment.
  PtyChild(const std::vector<std::string>& argv, const std::string& term, const std::string& cwd,
           const std::vector<std::string>& env = {});
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  double StartSeconds() const { return start_; }
  pid_t Pid() const { return pid_; }

  // Reads until no byte has arrived for quietSeconds (or timeoutSeconds
  // have passed in all). Appends the bytes to out and returns the time at
  // which the last byte arrived, or 0 when none came.
  double ReadBurst(std::string& out, double quietSeconds, double timeoutSeconds);
  // Reads until text appears in what was read since this call began (or the
  // timeout passes); returns the arrival time of the byte that completed
  // it, or 0 on timeout. Everything read is appended to out.
  double ReadUntil(std::string& out, const std::string& text, double timeoutSeconds);
  // Waits up to timeoutSeconds for the first byte, then reads until none
  // has come for quietSeconds: the answer to one key. Appends it to out and
  // returns its length (0 when nothing came).
  std::size_t ReadReply(std::string& out, double quietSeconds, double timeoutSeconds);
  void Type(const std::string& bytes);

  // The child's peak resident set from /proc (VmHWM), KiB; 0 when it has gone.
  long PeakResidentKiB() const;

  // Asks the child to end (SIGTERM).
  void Terminate();

  // Waits for the child to end (killing it after timeoutSeconds). Returns
  // its exit status (-1 when killed or signalled); maxrssKiB gets wait4's
  // figure.
  int Wait(double timeoutSeconds, long& maxrssKiB);

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  double start_ = 0;
  bool reaped_ = false;
};
