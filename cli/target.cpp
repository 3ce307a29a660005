#include "cli/target.h"

#include "cli/messages.h"

CliTarget::~CliTarget() {
  if (IsOpen()) CloseUntouched();
}

bool CliTarget::Open(std::string_view name, DosAccess access) {
  Name = name;
  Position = 0;
  loaded_.clear();
  CloneOpen(name, File, access);
  if (CloneError == 0) return true;
  Cause = CliCloneCause(Name, CliCloneStep::Open);
  return false;
}

bool CliTarget::Locate(const void* tag, std::uint16_t tagLength) {
  Position = CloneFindTag(File, tag, tagLength, 0);
  if (CloneError == 0 && Position != 0) return true;
  Cause = CliCloneCause(Name, CliCloneStep::Open);
  return false;
}

bool CliTarget::Load(void* block, std::uint16_t length) { return LoadAt(Position, block, length); }

bool CliTarget::LoadAt(std::int64_t position, void* block, std::uint16_t length) {
  Position = position;
  CloneLoad(File, position, block, length);
  if (CloneError != 0) {
    Cause = CliCloneCause(Name, CliCloneStep::Load);
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  loaded_.assign(bytes, bytes + length);
  return true;
}

bool CliTarget::Store(const void* block) {
  CloneStoreChecked(File, Position, block, static_cast<std::uint16_t>(loaded_.size()),
                    loaded_.data());
  if (CloneError != 0) {
    Cause = CliCloneCause(Name, CliCloneStep::Store);
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  loaded_.assign(bytes, bytes + loaded_.size());  // what the file holds now
  return true;
}

bool CliTarget::Close(CliDate date) {
  switch (date) {
    case CliDate::Today: {
      const std::uint8_t saved = CloneDateMode;
      CloneDateMode = CloneDateToday;
      CloneClose(File);
      CloneDateMode = saved;
      break;
    }
    case CliDate::Kept:
      DosKeepOpenTime(File.File);
      CloneCloseUntouched(File);
      break;
    case CliDate::Untouched:
      CloneCloseUntouched(File);
      break;
    case CliDate::Clone:
      CloneClose(File);
      break;
  }
  if (CloneError == 0) return true;
  Cause = CliCloneCause(Name, CliCloneStep::Store);
  return false;
}

void CliTarget::CloseUntouched() {
  const std::uint16_t error = CloneError;
  CloneCloseUntouched(File);
  CloneError = error;  // the cause of an earlier failure stays readable
}
