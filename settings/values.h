// The settings a command is asked to give: NAME=VALUE words from the command
// line and lines of a --from file, checked before anything is written.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/text.h"
#include "record/settings_block.h"

// By member, in the order of SettingsMembers; each value as code page 437
// bytes of at most 79 characters.
struct WantedSettings {
  std::array<std::optional<std::string>, kSettingsMemberCount> Values;

  bool Empty() const;
  // Takes every value that top gives, over the ones held.
  void Overlay(const WantedSettings& top);
};

// Reads NAME=VALUE words into out. Returns false after reporting each
// problem (an unknown name, a name given twice, a value that is too long or
// holds a character code page 437 cannot hold, or a control character).
bool ReadAssignments(const std::vector<std::string>& words, CliEncoding encoding,
                     WantedSettings& out);

// Reads a file of NAME=VALUE lines ("-" is standard input), as show prints
// them: lines that begin with '#' and blank lines are skipped, and a line end
// may be CR LF. Returns false after reporting each problem, by line.
bool ReadSettingsFile(const std::string& path, CliEncoding encoding, WantedSettings& out);

// The eight settings of block, as WantedSettings.
WantedSettings AllSettingsOf(const SettingsBlock& block);
