#include "installer/installer_form.h"

EntryForm InstallerForm;

// STAND-IN until the run loop exists: the form is taken as abandoned, so the
// driver shows "Nothing written to ..." and closes the target with its new date.
std::uint8_t RunInstallerForm() { return CmdAbandon; }
