// JSON output of the command-line programs: one array, written as it goes,
// one element per line, so that memory does not grow with the number of
// targets. Strings must be UTF-8; bytes that are not (a file name can be
// anything) are written as U+FFFD rather than failing the output.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

using CliJson = nlohmann::ordered_json;  // members keep the order they are added in

class CliJsonArray {
 public:
  explicit CliJsonArray(std::ostream& out) : out_(out) {}
  ~CliJsonArray();  // closes the array: "[]" when nothing was added
  CliJsonArray(const CliJsonArray&) = delete;
  CliJsonArray& operator=(const CliJsonArray&) = delete;

  void Add(const CliJson& element);

 private:
  std::ostream& out_;
  bool any_ = false;
};
