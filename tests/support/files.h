// Scratch folders and file helpers for tests that work on real files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under $TMPDIR (or /tmp), removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
// The file's bytes as a string (empty when it cannot be read).
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Seconds since the epoch of the file's modification time (-1 when it cannot be read).
std::int64_t FileMtime(const std::string& path);
void SetFileMtime(const std::string& path, std::int64_t seconds);
// The sorted names in a folder (without . and ..).
std::vector<std::string> FolderEntries(const std::string& path);
