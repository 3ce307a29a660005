// JSON output of the command-line programs, in one style: an array written
// as it goes, each element compact on a line of its own, so that memory does
// not grow with the number of targets and a line-by-line reader can follow.
// An array that is one member of an object (veldox-keys' bindings) has the
// object's text before and after it. Strings must be UTF-8; bytes that are not (a file name can be
// anything) are written as U+FFFD rather than failing the output.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <utility>

using CliJson = nlohmann::ordered_json;  // members keep the order they are added in

class CliJsonArray {
 public:
  // head before the array's "[", tail after its "]" (the line end follows).
  explicit CliJsonArray(std::ostream& out, std::string head = "", std::string tail = "")
      : out_(out), head_(std::move(head)), tail_(std::move(tail)) {}
  ~CliJsonArray();  // closes the array: "[]" when nothing was added
  CliJsonArray(const CliJsonArray&) = delete;
  CliJsonArray& operator=(const CliJsonArray&) = delete;

  void Add(const CliJson& element);

 private:
  std::ostream& out_;
  std::string head_, tail_;
  bool any_ = false;
};
