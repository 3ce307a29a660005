// The sample-target maker that other tests build their targets with: the
// block lands where asked with the values asked, and bad options are refused
// without making a file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clone/clone.h"
#include "record/settings_block.h"
#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace {

const std::string kMakeTarget = VELDOX_BINARY_DIR "/make-target";

int Make(const std::vector<std::string>& args, std::string* err = nullptr) {
  const std::string command = ShellQuote(kMakeTarget) + ShellArgs(args);
  int status = -1;
  std::string out = RunCapture(command + " 2>&1", &status);
  if (err) *err = out;
  return status;
}

// Where the tag is found, and the block there (tag first).
std::int64_t Locate(const std::string& path, SettingsBlock& block) {
  CloneFile file;
  std::int64_t at = CloneLocate(path, file, "KVRkvr", 6);
  EXPECT_EQ(CloneError, 0);
  if (at > 0) CloneLoad(file, at, &block, sizeof block);
  CloneDateMode = CloneDateSystem;
  CloneClose(file);
  CloneDateMode = CloneDateToday;
  return at;
}

TEST(MakeTarget, DefaultsAtTheDefaultOffset) {
  TempDir dir;
  std::string path = dir.File("t.exe");
  ASSERT_EQ(Make({path}), 0);
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 8192u + 646 + 1024);
  EXPECT_EQ(bytes[0], 'M');
  EXPECT_EQ(bytes[1], 'Z');
  SettingsBlock block{};
  EXPECT_EQ(Locate(path, block), 8192);
  EXPECT_EQ(std::memcmp(&block, &Settings, sizeof block), 0) << "the installer's defaults";
}

TEST(MakeTarget, ChosenValuesLengthsAndTails) {
  TempDir dir;
  std::string path = dir.File("t.exe");
  ASSERT_EQ(Make({path, "--offset", "0x3000", "--set", "zip=PKUNZIP -o", "--set",
                  "temp=", "--fill-tail", "0x2A", "--len", "macro=79", "--len", "arc=200"}),
            0);
  SettingsBlock block{};
  ASSERT_EQ(Locate(path, block), 0x3000);
  EXPECT_EQ(block.ZipCommand.View(), "PKUNZIP -o");
  EXPECT_EQ(block.ZipCommand.Data[10], '*') << "tail filled after the new value";
  EXPECT_EQ(block.TempPath.Len, 0);
  EXPECT_EQ(block.TempPath.Data[0], '*');
  EXPECT_EQ(block.MacroFile.Len, 79);
  EXPECT_EQ(std::string(block.MacroFile.Data, 18), "C:\\UTIL\\VELDOX.MAC");
  EXPECT_EQ(block.MacroFile.Data[18], '*');
  EXPECT_EQ(block.ArcCommand.Len, 200) << "a raw length byte, past the capacity";
  EXPECT_EQ(block.ListCommand.View(), "C:\\UTIL\\ML.EXE");
}

TEST(MakeTarget, SizeCutsTheBlockAndNoBlockLeavesNoTag) {
  TempDir dir;
  std::string cut = dir.File("cut.exe");
  ASSERT_EQ(Make({cut, "--size", "8300"}), 0);
  EXPECT_EQ(ReadBytes(cut).size(), 8300u);
  CloneFile file;
  ASSERT_EQ(CloneLocate(cut, file, "KVRkvr", 6), 8192);
  SettingsBlock block{};
  CloneLoad(file, 8192, &block, sizeof block);
  EXPECT_EQ(CloneError, CloneErrShortRead);
  CloneClose(file);

  std::string none = dir.File("none.exe");
  ASSERT_EQ(Make({none, "--no-block"}), 0);
  EXPECT_EQ(Locate(none, block), 0);
  EXPECT_EQ(ReadBytes(none).size(), 8192u + 646 + 1024);
}

TEST(MakeTarget, HelpPrintsTheUsage) {
  for (const char* option : {"--help", "-h"}) {
    int status = -1;
    const std::string out =
        RunCapture(ShellQuote(kMakeTarget) + " " + option + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << option;
    EXPECT_EQ(out.rfind("usage: make-target PATH", 0), 0u) << option << ": " << out;
  }
}

TEST(MakeTarget, BadOptionsGiveUsageAndNoFile) {
  TempDir dir;
  std::string path = dir.File("t.exe");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {path, "--bogus"},
      {path, "--set", "nothing=1"},
      {path, "--set", "zip"},
      {path, "--set", "zip=" + std::string(80, 'x')},
      {path, "--len", "zip=256"},
      {path, "--offset", "-5"},
      {path, "--offset", "0x7ffffffffffffff0"},
      {path, "--size", "0x7fffffffffffffff"},
      {path, "--offset"},
      {path, path + "2"},
  };
  for (const auto& args : cases) {
    std::string err;
    EXPECT_EQ(Make(args, &err), 2) << ::testing::PrintToString(args);
    EXPECT_NE(err.find("usage: make-target"), std::string::npos) << err;
    EXPECT_TRUE(FolderEntries(dir.Path()).empty()) << ::testing::PrintToString(args);
  }
}

}  // namespace
