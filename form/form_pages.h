// Forms run as the pages of one form. A page is left with CmdPageDown or
// CmdPageUp (PgDn and PgUp, or running off the end of a page whose EndMode
// is EndLeave), which FormRun gives back only after the page's required
// fields are filled; the next or previous page is then run from the field
// where it was last left. Every value stays in its field's variable, so a
// page shows what was typed in it when it comes back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "form/form.h"

// Called before each page is run, with the page's index: the place to draw
// what the page shows besides its fields (FormRun draws those).
using FormPageHook = void (*)(std::size_t page);

// Runs pages[page] and moves between the pages until one ends with another
// command, which is returned, with page naming the page it ended on.
// endMode says what a move does past the last or before the first page:
// EndStay (and any unknown mode) runs the same page again, EndWrap goes to
// the other end, EndLeave returns CmdPageDown or CmdPageUp.
//
// CmdAccept, and CmdPageDown under EndLeave, end the chain only when no
// page has a blank required field (the page left checked its own);
// otherwise the first page that has one is run from that field, with
// "Field is required." (code 6) reported through its MessageHook once
// beforePage has drawn it. CmdPageUp before the first page under EndLeave
// goes back out of the chain, not through it: only the first page's own
// required fields were asked for.
//
// Pre: count > 0 and page < count; every page was built with FormInit.
std::uint8_t FormRunPages(EntryForm* const* pages, std::size_t count, std::size_t& page,
                          std::uint8_t endMode, FormPageHook beforePage);

// The first enterable field of form with OptRequired whose variable is
// blank (its Buffer loaded from it first), or nullptr.
FormField* FormBlankRequiredField(EntryForm& form);
