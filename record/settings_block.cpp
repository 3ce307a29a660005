#include "record/settings_block.h"

// Initialised data: the tag and the defaults stand in the executable as they
// do in VELDOX's own, so the built installer contains the tag exactly once.
constinit SettingsBlock Settings = {
    {'K', 'V', 'R', 'k', 'v', 'r'}, "C:\\UTIL\\ML.EXE",      "C:\\",
    "C:\\UTIL\\PKXARC.EXE",         "C:\\UTIL\\LHARC.EXE X", "C:\\UTIL\\PKUNZIP.EXE",
    "C:\\UTIL\\ZOO.EXE x",          "C:\\UTIL\\PAK.EXE E",   "C:\\UTIL\\VELDOX.MAC",
};

const SettingsMember SettingsMembers[kSettingsMemberCount] = {
    {"ListCommand", "list", "Command to list files:", &SettingsBlock::ListCommand},
    {"ArcCommand", "arc", "Command to extract ARC:", &SettingsBlock::ArcCommand},
    {"LzhCommand", "lzh", "Command to extract LZH:", &SettingsBlock::LzhCommand},
    {"ZipCommand", "zip", "Command to extract ZIP:", &SettingsBlock::ZipCommand},
    {"ZooCommand", "zoo", "Command to extract ZOO:", &SettingsBlock::ZooCommand},
    {"PakCommand", "pak", "Command to extract PAK:", &SettingsBlock::PakCommand},
    {"MacroFile", "macro", "Macro filename and path:", &SettingsBlock::MacroFile},
    {"TempPath", "temp", "Temporary path to extract files:", &SettingsBlock::TempPath},
};

namespace {

// Names are ASCII, so an ASCII fold is the whole of their case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

const SettingsMember* FindSettingsMember(std::string_view name) {
  for (const SettingsMember& m : SettingsMembers)
    if (SameNameIgnoringCase(name, m.Name) || SameNameIgnoringCase(name, m.ShortName)) return &m;
  return nullptr;
}
