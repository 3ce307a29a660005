// Helpers shared by the end-to-end robustness tests: sample targets, what a
// target looked like before a run, and the check that a block is well formed.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "record/settings_block.h"
#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace robust {

constexpr std::size_t kBlockAt = 8192;
constexpr std::size_t kTargetSize = 12000;
constexpr std::int64_t kOldMtime = 1000000000;  // 2001-09-09, far from today
constexpr std::size_t kMemberCapacity = 79;
constexpr std::size_t kMemberSlot = 80;
constexpr std::size_t kMembers = 8;

// An MZ-style target: a header, filler bytes that differ from position to
// position (so that a write outside the block shows), and the installer's
// default block at kBlockAt with every slot's spare bytes filled with '~'.
inline std::vector<std::uint8_t> SampleTarget() {
  std::vector<std::uint8_t> bytes(kTargetSize);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  std::vector<std::uint8_t> block(kSettingsBlockLength);
  std::memcpy(block.data(), &Settings, block.size());
  for (std::size_t m = 0; m < kMembers; ++m) {
    std::uint8_t* slot = block.data() + kSettingsTagLength + m * kMemberSlot;
    for (std::size_t k = 1 + slot[0]; k < kMemberSlot; ++k) slot[k] = '~';
  }
  std::memcpy(bytes.data() + kBlockAt, block.data(), block.size());
  return bytes;
}

// What is left of a target after a run, to compare with what it was.
struct FileState {
  std::vector<std::uint8_t> Bytes;
  std::int64_t Mtime = -1;
  std::uint64_t Inode = 0;

  static FileState Of(const std::string& path) {
    FileState s;
    s.Bytes = ReadBytes(path);
    s.Mtime = FileMtime(path);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) s.Inode = st.st_ino;
    return s;
  }
};

// Writes the sample target at path with an old date; returns its state.
inline FileState PlantTarget(const std::string& path) {
  WriteBytes(path, SampleTarget());
  SetFileMtime(path, kOldMtime);
  return FileState::Of(path);
}

// Empty when `after` is `before` with at most the block at kBlockAt rewritten
// into a well-formed one: the tag intact, every length byte at most 79, and
// no byte outside the 646 bytes changed. Otherwise says what is wrong.
inline std::string BlockProblems(const std::vector<std::uint8_t>& before,
                                 const std::vector<std::uint8_t>& after) {
  if (after.size() != before.size())
    return "size changed from " + std::to_string(before.size()) + " to " +
           std::to_string(after.size());
  std::string problems;
  for (std::size_t i = 0; i < after.size(); ++i) {
    bool inBlock = i >= kBlockAt && i < kBlockAt + kSettingsBlockLength;
    if (!inBlock && after[i] != before[i]) {
      problems += "byte " + std::to_string(i) + " outside the block changed; ";
      break;
    }
  }
  if (std::memcmp(after.data() + kBlockAt, before.data() + kBlockAt, kSettingsTagLength) != 0)
    problems += "tag changed; ";
  for (std::size_t m = 0; m < kMembers; ++m) {
    std::uint8_t length = after[kBlockAt + kSettingsTagLength + m * kMemberSlot];
    if (length > kMemberCapacity)
      problems += "member " + std::to_string(m) + " has length " + std::to_string(length) + "; ";
  }
  return problems;
}

// Trims the blanks tmux keeps at the end of a captured row.
inline std::string Trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

inline std::string Screen(TmuxSession& t) {
  std::string all;
  for (const auto& l : t.Lines()) all += Trimmed(l) + "\n";
  return all;
}

}  // namespace robust
