// The driver in this process, on the headless screen with scripted keys and
// real files: what it draws where, what reaches the file, and the status,
// with the file layer's seams making a write or the commit at close fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clone/clone.h"
#include "form/form.h"
#include "installer/driver.h"
#include "record/settings_block.h"
#include "screen/headless.h"
#include "screen/key_words.h"
#include "screen/plain.h"
#include "screen/screen.h"
#include "tests/support/date_checks.h"
#include "tests/support/failing_io.h"
#include "tests/support/files.h"

namespace {

constexpr std::int64_t kBlockAt = 4000;
constexpr std::int64_t kOldMtime = 1000000000;  // 2001-09-09, an even second

class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings;
    FormUnitInit();
    // A target whose block differs from the installer's defaults, in a file
    // whose other bytes are never a tag.
    SettingsBlock block = Settings;
    block.ListCommand.Assign("LS");
    before_.assign(6000, 0x90);
    before_[0] = 'M';
    before_[1] = 'Z';
    std::memcpy(before_.data() + kBlockAt, &block, sizeof block);
    path_ = dir_.File("veldox.exe");
    WriteBytes(path_, before_);
    SetFileMtime(path_, kOldMtime);
    // What the driver must clear and set itself.
    ConsoleWrite("left over");
    CurrentAttribute = 0x1E;
    AttributeMapping = true;
  }
  void TearDown() override {
    DosSystemWrite = ::write;
    DosSystemSync = ::fsync;
    if (Target.File.File.Fd >= 0) ::close(Target.File.File.Fd);  // an early exit leaves it open
    Target.File = CloneFile{};
    Settings = saved_;
  }

  int Run(std::initializer_list<std::uint16_t> keys) {
    screen_->PushKeys(keys);
    return RunInstaller({path_});
  }

  // The value stored in the target's ListCommand slot.
  std::string StoredList() const {
    std::vector<std::uint8_t> bytes = ReadBytes(path_);
    const std::size_t at = kBlockAt + 6;
    return std::string(bytes.begin() + at + 1, bytes.begin() + at + 1 + bytes[at]);
  }

  static bool RowHolds(const std::string& text) {
    for (int row = 1; row <= 25; ++row)
      if (ScreenRowText(row).find(text) != std::string_view::npos) return true;
    return false;
  }

  HeadlessScreen screen_;
  TempDir dir_;
  std::string path_;
  std::vector<std::uint8_t> before_;
  SettingsBlock saved_{};
};

TEST_F(DriverRun, AcceptStoresTheBlockStampsTheDateAndEndsOnRow25) {
  EXPECT_EQ(Run({CharKeyWord('X'), KeyCtrlJ}), ExitDone);
  EXPECT_EQ(screen_->KeysLeft(), 0u);
  EXPECT_EQ(StoredList(), "XLS");
  std::vector<std::uint8_t> expected = before_;
  expected[kBlockAt + 6] = 3;
  std::memcpy(expected.data() + kBlockAt + 7, "XLS", 3);
  EXPECT_EQ(ReadBytes(path_), expected) << "only the block's changed bytes differ";
  ExpectTodayAtTimeOf(path_, kOldMtime);
  EXPECT_EQ(Target.File.File.Fd, -1) << "closed";
  EXPECT_EQ(CurrentAttribute, 0x07);
  EXPECT_FALSE(AttributeMapping);
  EXPECT_FALSE(RowHolds("left over")) << "the screen was cleared";
  EXPECT_FALSE(RowHolds("Nothing written"));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

// A name that is not ASCII is shown as typed, in code page 437, on the
// screen and in the plain output; the file is opened by its bytes.
TEST_F(DriverRun, TheTargetsNameIsShownAsTyped) {
  struct Case {
    const char* locale;
    std::string name;   // the bytes on the command line and in the folder
    std::string shown;  // in code page 437
    std::string plain;  // the plain output of the message, UTF-8
  };
  const Case cases[] = {
      {"C.UTF-8", "caf\xc3\xa9.exe", "caf\x82.exe", "caf\xc3\xa9.exe"},
      {"en_US.UTF-8", "\xc3\x84rger \xc2\xbd.exe",
       "\x8e"
       "rger \xab.exe",
       "\xc3\x84rger \xc2\xbd.exe"},
      {"C.UTF-8", "\xe6\x97\xa5\xe6\x9c\xac.exe", "??.exe", "??.exe"},  // not in code page 437
      {"C.UTF-8", "bad\xff\xc3.exe", "bad??.exe", "bad??.exe"},         // no UTF-8 at all
      {"C.UTF-8", "tab\there.exe", "tab?here.exe", "tab?here.exe"},     // a control
      {"fr_FR.ISO-8859-1", "caf\xe9.exe", "caf\x82.exe", "caf\xc3\xa9.exe"},  // Latin-1
  };
  const char* const saved = std::getenv("LC_ALL");
  const std::string savedValue = saved != nullptr ? saved : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + std::string(" ") + c.shown);
    setenv("LC_ALL", c.locale, 1);
    const std::string path = dir_.File(c.name);
    WriteBytes(path, before_);
    ScreenReset();
    screen_->PushKeys({KeyEsc});
    EXPECT_EQ(RunInstaller({path}), ExitDone);
    EXPECT_FALSE(RowHolds("Clone error")) << "opened by its bytes";
    const std::string message = "Nothing written to " + dir_.Path() + "/" + c.shown;
    EXPECT_EQ(ScreenRowText(25).substr(9, message.size()), message);
    EXPECT_NE(PlainScreenText(true).find(dir_.Path() + "/" + c.plain), std::string::npos)
        << PlainScreenText(true);
  }
  if (saved != nullptr)
    setenv("LC_ALL", savedValue.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

TEST_F(DriverRun, AbandonWritesNothingSaysSoOnRow25AndStillStampsTheDate) {
  DosSystemSync = SyncFailsWithIoError;  // a failed close after abandoning is not examined
  EXPECT_EQ(Run({CharKeyWord('X'), KeyEsc}), ExitDone);
  EXPECT_EQ(ReadBytes(path_), before_);
  ExpectTodayAtTimeOf(path_, kOldMtime);
  EXPECT_EQ(Target.File.File.Fd, -1);
  const std::string message = "Nothing written to " + path_;
  ASSERT_LE(message.size(), 71u);
  EXPECT_EQ(ScreenRowText(25).substr(9, message.size()), message);
  std::vector<int> attrs;
  for (int column = 10; column < 10 + static_cast<int>(message.size()); ++column)
    attrs.push_back(ScreenCellAt(25, column).Attr);
  EXPECT_EQ(attrs, std::vector<int>(message.size(), 0x87));
  EXPECT_EQ(ScreenCellAt(25, 9).Ch, ' ');
  EXPECT_EQ(ScreenCellAt(25, 9).Attr, 0x07);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(DriverRun, TooManyParametersOnRowThreeWithNothingOpened) {
  EXPECT_EQ(RunInstaller({path_, path_}), ExitUsage);
  EXPECT_EQ(Target.File.File.Fd, -1);
  EXPECT_EQ(ScreenRowText(1).find_first_not_of(' '), std::string_view::npos);
  EXPECT_EQ(ScreenRowText(2).find_first_not_of(' '), std::string_view::npos);
  EXPECT_EQ(ScreenRowText(3).substr(0, 19), "Too many paramters ");
  EXPECT_EQ(ScreenCellAt(3, 1).Attr, 0x07);
  EXPECT_EQ(CursorRow(), 4) << "the message ends its line";
  EXPECT_EQ(ReadBytes(path_), before_);
  EXPECT_EQ(FileMtime(path_), kOldMtime);
}

// A store that fails, or whose bytes cannot be committed when the file is
// closed, is reported and ends with status 1; a store that fails leaves the
// file to be closed by the end of the program, without a new date.
TEST_F(DriverRun, AFailedStoreOrCommitIsReportedNotDone) {
  struct Case {
    const char* Name;
    DosWriteFunction Write;
    DosSyncFunction Sync;
    bool ClosedByTheDriver;
  };
  const Case cases[] = {
      {"the write fails", WriteFailsWithIoError, ::fsync, false},
      {"the disk is full: a short write", WriteFindsDiskFull, ::fsync, false},
      {"the commit at close fails", ::write, SyncFailsWithIoError, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    DosSystemWrite = c.Write;
    DosSystemSync = c.Sync;
    EXPECT_EQ(Run({CharKeyWord('X'), KeyCtrlJ}), ExitCloneError);
    EXPECT_TRUE(RowHolds("Clone error during storing"));
    EXPECT_FALSE(RowHolds("Nothing written"));
    EXPECT_EQ(Target.File.File.Fd < 0, c.ClosedByTheDriver);
    EXPECT_NE(CursorRow(), 25) << "the run ends where the message left the cursor";
  }
}

}  // namespace
