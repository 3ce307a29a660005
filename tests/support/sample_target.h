// Sample targets for end-to-end tests, written by the built make-target tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"

// Runs make-target PATH OPTIONS...; a failure is reported through gtest.
void MakeSampleTarget(const std::string& path, const std::vector<std::string>& options = {});

// A target veldox.exe in a scratch folder of its own, with its bytes as made.
struct SampleTarget {
  TempDir dir;
  std::string path = dir.File("veldox.exe");
  std::vector<std::uint8_t> before;

  explicit SampleTarget(const std::vector<std::string>& options = {});
  std::vector<std::uint8_t> Bytes() const { return ReadBytes(path); }
};
