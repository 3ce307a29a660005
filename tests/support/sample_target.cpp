/*
 * Has the built make-target tool write a target file, then keeps its first bytes for comparison.
 */
#include "tests/support/sample_target.h"

#include <gtest/gtest.h>

#include "tests/support/tmux.h"

void MakeSampleTarget(const std::string& path, const std::vector<std::string>& options) {
  const std::string cmd =
      ShellQuote(VELDOX_BINARY_DIR "/make-target") + " " + ShellQuote(path) + ShellArgs(options);
  int status = -1;
  const std::string out = RunCapture(cmd + " 2>&1", &status);
  if (status != 0) ADD_FAILURE() << "make-target: " << out;
}

SampleTarget::SampleTarget(const std::vector<std::string>& options) {
  // The member initializers have already set dir and path; before must be read after the tool has
  // written.
  MakeSampleTarget(path, options);
  before = ReadBytes(path);
}
