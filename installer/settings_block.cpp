#include "installer/settings_block.h"

// Initialised data: the tag and the defaults stand in the executable as they
// do in VELDOX's own, so the built installer contains the tag exactly once.
constinit SettingsBlock Settings = {
    {'K', 'V', 'R', 'k', 'v', 'r'}, "C:\\UTIL\\ML.EXE",      "C:\\",
    "C:\\UTIL\\PKXARC.EXE",         "C:\\UTIL\\LHARC.EXE X", "C:\\UTIL\\PKUNZIP.EXE",
    "C:\\UTIL\\ZOO.EXE x",          "C:\\UTIL\\PAK.EXE E",   "C:\\UTIL\\VELDOX.MAC",
};

const SettingsMember SettingsMembers[kSettingsMemberCount] = {
    {"ListCommand", "list", &SettingsBlock::ListCommand},
    {"ArcCommand", "arc", &SettingsBlock::ArcCommand},
    {"LzhCommand", "lzh", &SettingsBlock::LzhCommand},
    {"ZipCommand", "zip", &SettingsBlock::ZipCommand},
    {"ZooCommand", "zoo", &SettingsBlock::ZooCommand},
    {"PakCommand", "pak", &SettingsBlock::PakCommand},
    {"MacroFile", "macro", &SettingsBlock::MacroFile},
    {"TempPath", "temp", &SettingsBlock::TempPath},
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
