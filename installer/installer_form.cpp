#include "installer/installer_form.h"

#include <string_view>

#include "form/command_keys.h"
#include "form/form_run.h"
#include "record/settings_block.h"
#include "record/unbound_keys.h"
#include "screen/screen.h"

EntryForm InstallerForm;

namespace {

constexpr std::uint16_t kFirstPromptRow = 5;
constexpr std::uint16_t kPromptColumn = 1;
constexpr std::uint16_t kFieldColumn = 11;
// The field occupies columns 11 to 80 of its row.
constexpr std::uint8_t kFieldWidth = 70;
constexpr std::uint8_t kTextAttr = kAttrInverse;  // edited or not
constexpr std::uint8_t kLineAttr = kAttrPlain;

// A field shows 70 columns and holds 70 characters, so that the last
// position is in view. A setting loaded longer than that (another tool wrote
// it) gets a picture over the whole capacity of its member instead: it
// loads whole, scrolls sideways while edited and is stored back uncut. Any
// character is accepted.
constexpr std::string_view kMemberPicture =
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
static_assert(kMemberPicture.size() == decltype(SettingsBlock::ListCommand)::Capacity());

void AddSettingField(std::string_view prompt, std::uint16_t promptRow, ShortString<79>& member) {
  const std::string_view picture =
      member.Length() > kFieldWidth ? kMemberPicture : kMemberPicture.substr(0, kFieldWidth);
  FormAddTextField(InstallerForm, prompt, promptRow, kPromptColumn, picture, promptRow + 1,
                   kFieldColumn, kFieldWidth, 0, nullptr, member);
}

}  // namespace

std::uint8_t RunInstallerForm() {
  FormInit(InstallerForm);
  // The defaults are copied into each field as it is added, so they come first.
  FormSetEditAttr(kTextAttr);
  FormSetTextAttr(kTextAttr);
  FormSetEndMode(InstallerForm, EndWrap);
  for (std::uint16_t key : InstallerUnboundKeys) FormAddCommand(CmdNone, 1, key, 0);
  // A click on a field's prompt or text moves there, where the terminal
  // reports clicks; the wheel moves a field up or down.
  FormMouseEnabled = true;

  // The members' order, which is not their order in the block: a prompt on
  // every other row from row 5, its field on the row below.
  std::uint16_t row = kFirstPromptRow;
  for (const SettingsMember& m : SettingsMembers) {
    AddSettingField(m.Prompt, row, Settings.*(m.Member));
    row = static_cast<std::uint16_t>(row + 2);
  }

  // Both instruction lines end in column 80; the two trailing blanks of the
  // first make them start together in column 50.
  ScreenWrite(PadLeft("Press ^Enter to save changes.  ", 80).View(), 3, 1, kLineAttr);
  ScreenWrite(PadLeft("Press Escape to ignore changes.", 80).View(), 4, 1, kLineAttr);
  ScreenWrite("VELDOX INSTALLATION PROGRAM", 2, 1, kLineAttr);

  return FormRun(InstallerForm, 0, false);
}
