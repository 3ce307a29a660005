// The product's record: the settings record that VELDOX keeps inside its own
// executable, found by its six-byte tag. The installer carries an identical record with the
// defaults as initialised data, so its own executable holds the tag once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/short_string.h"

struct SettingsBlock {
  char SignatureTag[6];  // "KVRkvr", no length byte
  ShortString<79> ListCommand;
  ShortString<79> TempPath;
  ShortString<79> ArcCommand;
  ShortString<79> LzhCommand;
  ShortString<79> ZipCommand;
  ShortString<79> ZooCommand;
  ShortString<79> PakCommand;
  ShortString<79> MacroFile;
};

constexpr std::size_t kSettingsTagLength = 6;
constexpr std::size_t kSettingsBlockLength =
    offsetof(SettingsBlock, MacroFile) + sizeof(ShortString<79>);  // 646

static_assert(sizeof(SettingsBlock) == 646, "the stored record is 646 bytes");
static_assert(kSettingsBlockLength == 646);
static_assert(offsetof(SettingsBlock, ListCommand) == 6);
static_assert(offsetof(SettingsBlock, TempPath) == 86);
static_assert(offsetof(SettingsBlock, ArcCommand) == 166);
static_assert(offsetof(SettingsBlock, LzhCommand) == 246);
static_assert(offsetof(SettingsBlock, ZipCommand) == 326);
static_assert(offsetof(SettingsBlock, ZooCommand) == 406);
static_assert(offsetof(SettingsBlock, PakCommand) == 486);
static_assert(offsetof(SettingsBlock, MacroFile) == 566);

// The installer's own copy: it holds the defaults until a target's block is
// loaded over it. Tools that need the defaults copy it before anything loads;
// no second copy of the record (and so of the tag) is kept in the program.
extern SettingsBlock Settings;

// The eight members by name, in the form's order (not the storage order),
// which every program follows. Name is the canonical name that scripts read
// and write; ShortName is the short form that tools and scripts may use
// instead. Both are matched without regard to case. Prompt is the member's
// prompt on the installer's form.
struct SettingsMember {
  std::string_view Name;
  std::string_view ShortName;
  std::string_view Prompt;
  ShortString<79> SettingsBlock::*Member;
};

inline constexpr std::size_t kSettingsMemberCount = 8;
extern const SettingsMember SettingsMembers[kSettingsMemberCount];

// The member called name (canonical or short, any case), or nullptr.
const SettingsMember* FindSettingsMember(std::string_view name);
