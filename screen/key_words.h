// Key words by name: the 16-bit values a PC keyboard's BIOS gives for a key
// press (character code in the low byte, scan code in the high byte; 0 in
// the low byte for an extended key), the vocabulary shared by the key
// decoder, the key table's users, the programs and the tests.
//
// Shift with a cursor key gives the plain word, as the BIOS does; Ctrl with
// Alt gives none. A character key's word is CharKeyWord(ch)
// (screen/scan_codes.h); the Ctrl letters are named here because the key
// table binds them.
#pragma once

#include <cstdint>
#include <string_view>

// ---- Keys of their own ------------------------------------------------------

constexpr std::uint16_t KeyCtrlBreak = 0x0000;  // Ctrl-Break (and Ctrl-Pause)
constexpr std::uint16_t KeyEsc = 0x011B;
constexpr std::uint16_t KeyAltEsc = 0x0100;
constexpr std::uint16_t KeyEnter = 0x1C0D;
constexpr std::uint16_t KeyCtrlEnter = 0x1C0A;  // also Ctrl-J
constexpr std::uint16_t KeyAltEnter = 0x1C00;
constexpr std::uint16_t KeyTab = 0x0F09;
constexpr std::uint16_t KeyShiftTab = 0x0F00;
constexpr std::uint16_t KeyCtrlTab = 0x9400;
constexpr std::uint16_t KeyAltTab = 0xA500;
constexpr std::uint16_t KeyBackspace = 0x0E08;
constexpr std::uint16_t KeyCtrlBackspace = 0x0E7F;
constexpr std::uint16_t KeyAltBackspace = 0x0E00;
constexpr std::uint16_t KeyCtrl2 = 0x0300;  // Ctrl-@ and Ctrl-2: the NUL character
constexpr std::uint16_t KeyAltSpace = 0x3920;
constexpr std::uint16_t KeyAltLeftBracket = 0x1A00;  // ESC [ on its own
constexpr std::uint16_t KeyAltO = 0x1800;            // ESC O on its own
// Mouse codes 236 to 239: extended codes no key produces, which the key
// table binds for mouse events (named by the command they are bound to). A
// left-button click is KeyMouseSelect, with its cell beside it.
constexpr std::uint16_t KeyMouseEnter = 0xEC00;
constexpr std::uint16_t KeyMouseHelp = 0xED00;
constexpr std::uint16_t KeyMouseAbandon = 0xEE00;
constexpr std::uint16_t KeyMouseSelect = 0xEF00;

// ---- Cursor and editing keys: plain, with Ctrl, with Alt ---------------------

constexpr std::uint16_t KeyUp = 0x4800;
constexpr std::uint16_t KeyCtrlUp = 0x8D00;
constexpr std::uint16_t KeyAltUp = 0x9800;
constexpr std::uint16_t KeyDown = 0x5000;
constexpr std::uint16_t KeyCtrlDown = 0x9100;
constexpr std::uint16_t KeyAltDown = 0xA000;
constexpr std::uint16_t KeyRight = 0x4D00;
constexpr std::uint16_t KeyCtrlRight = 0x7400;
constexpr std::uint16_t KeyAltRight = 0x9D00;
constexpr std::uint16_t KeyLeft = 0x4B00;
constexpr std::uint16_t KeyCtrlLeft = 0x7300;
constexpr std::uint16_t KeyAltLeft = 0x9B00;
constexpr std::uint16_t KeyHome = 0x4700;
constexpr std::uint16_t KeyCtrlHome = 0x7700;
constexpr std::uint16_t KeyAltHome = 0x9700;
constexpr std::uint16_t KeyEnd = 0x4F00;
constexpr std::uint16_t KeyCtrlEnd = 0x7500;
constexpr std::uint16_t KeyAltEnd = 0x9F00;
constexpr std::uint16_t KeyPgUp = 0x4900;
constexpr std::uint16_t KeyCtrlPgUp = 0x8400;
constexpr std::uint16_t KeyAltPgUp = 0x9900;
constexpr std::uint16_t KeyPgDn = 0x5100;
constexpr std::uint16_t KeyCtrlPgDn = 0x7600;
constexpr std::uint16_t KeyAltPgDn = 0xA100;
constexpr std::uint16_t KeyIns = 0x5200;
constexpr std::uint16_t KeyCtrlIns = 0x9200;
constexpr std::uint16_t KeyAltIns = 0xA200;
constexpr std::uint16_t KeyDel = 0x5300;
constexpr std::uint16_t KeyCtrlDel = 0x9300;
constexpr std::uint16_t KeyAltDel = 0xA300;

// ---- Function keys: plain, with Shift, Ctrl, Alt ------------------------------

constexpr std::uint16_t KeyF1 = 0x3B00;
constexpr std::uint16_t KeyShiftF1 = 0x5400;
constexpr std::uint16_t KeyCtrlF1 = 0x5E00;
constexpr std::uint16_t KeyAltF1 = 0x6800;
constexpr std::uint16_t KeyF2 = 0x3C00;
constexpr std::uint16_t KeyShiftF2 = 0x5500;
constexpr std::uint16_t KeyCtrlF2 = 0x5F00;
constexpr std::uint16_t KeyAltF2 = 0x6900;
constexpr std::uint16_t KeyF3 = 0x3D00;
constexpr std::uint16_t KeyShiftF3 = 0x5600;
constexpr std::uint16_t KeyCtrlF3 = 0x6000;
constexpr std::uint16_t KeyAltF3 = 0x6A00;
constexpr std::uint16_t KeyF4 = 0x3E00;
constexpr std::uint16_t KeyShiftF4 = 0x5700;
constexpr std::uint16_t KeyCtrlF4 = 0x6100;
constexpr std::uint16_t KeyAltF4 = 0x6B00;
constexpr std::uint16_t KeyF5 = 0x3F00;
constexpr std::uint16_t KeyShiftF5 = 0x5800;
constexpr std::uint16_t KeyCtrlF5 = 0x6200;
constexpr std::uint16_t KeyAltF5 = 0x6C00;
constexpr std::uint16_t KeyF6 = 0x4000;
constexpr std::uint16_t KeyShiftF6 = 0x5900;
constexpr std::uint16_t KeyCtrlF6 = 0x6300;
constexpr std::uint16_t KeyAltF6 = 0x6D00;
constexpr std::uint16_t KeyF7 = 0x4100;
constexpr std::uint16_t KeyShiftF7 = 0x5A00;
constexpr std::uint16_t KeyCtrlF7 = 0x6400;
constexpr std::uint16_t KeyAltF7 = 0x6E00;
constexpr std::uint16_t KeyF8 = 0x4200;
constexpr std::uint16_t KeyShiftF8 = 0x5B00;
constexpr std::uint16_t KeyCtrlF8 = 0x6500;
constexpr std::uint16_t KeyAltF8 = 0x6F00;
constexpr std::uint16_t KeyF9 = 0x4300;
constexpr std::uint16_t KeyShiftF9 = 0x5C00;
constexpr std::uint16_t KeyCtrlF9 = 0x6600;
constexpr std::uint16_t KeyAltF9 = 0x7000;
constexpr std::uint16_t KeyF10 = 0x4400;
constexpr std::uint16_t KeyShiftF10 = 0x5D00;
constexpr std::uint16_t KeyCtrlF10 = 0x6700;
constexpr std::uint16_t KeyAltF10 = 0x7100;
constexpr std::uint16_t KeyF11 = 0x8500;
constexpr std::uint16_t KeyShiftF11 = 0x8700;
constexpr std::uint16_t KeyCtrlF11 = 0x8900;
constexpr std::uint16_t KeyAltF11 = 0x8B00;
constexpr std::uint16_t KeyF12 = 0x8600;
constexpr std::uint16_t KeyShiftF12 = 0x8800;
constexpr std::uint16_t KeyCtrlF12 = 0x8A00;
constexpr std::uint16_t KeyAltF12 = 0x8C00;

// ---- Ctrl letters -----------------------------------------------------------
// The control character with the letter's scan code, except that Ctrl-H,
// Ctrl-I, Ctrl-J and Ctrl-M are the words of Backspace, Tab, Ctrl-Enter and
// Enter, which send the same characters.

constexpr std::uint16_t KeyCtrlA = 0x1E01;
constexpr std::uint16_t KeyCtrlB = 0x3002;
constexpr std::uint16_t KeyCtrlC = 0x2E03;
constexpr std::uint16_t KeyCtrlD = 0x2004;
constexpr std::uint16_t KeyCtrlE = 0x1205;
constexpr std::uint16_t KeyCtrlF = 0x2106;
constexpr std::uint16_t KeyCtrlG = 0x2207;
constexpr std::uint16_t KeyCtrlH = 0x0E08;
constexpr std::uint16_t KeyCtrlI = 0x0F09;
constexpr std::uint16_t KeyCtrlJ = 0x1C0A;
constexpr std::uint16_t KeyCtrlK = 0x250B;
constexpr std::uint16_t KeyCtrlL = 0x260C;
constexpr std::uint16_t KeyCtrlM = 0x1C0D;
constexpr std::uint16_t KeyCtrlN = 0x310E;
constexpr std::uint16_t KeyCtrlO = 0x180F;
constexpr std::uint16_t KeyCtrlP = 0x1910;
constexpr std::uint16_t KeyCtrlQ = 0x1011;
constexpr std::uint16_t KeyCtrlR = 0x1312;
constexpr std::uint16_t KeyCtrlS = 0x1F13;
constexpr std::uint16_t KeyCtrlT = 0x1414;
constexpr std::uint16_t KeyCtrlU = 0x1615;
constexpr std::uint16_t KeyCtrlV = 0x2F16;
constexpr std::uint16_t KeyCtrlW = 0x1117;
constexpr std::uint16_t KeyCtrlX = 0x2D18;
constexpr std::uint16_t KeyCtrlY = 0x1519;
constexpr std::uint16_t KeyCtrlZ = 0x2C1A;
// The other control characters a Ctrl key combination types.
constexpr std::uint16_t KeyCtrlLeftBracket = 0x1A1B;   // Ctrl-[
constexpr std::uint16_t KeyCtrlBackslash = 0x2B1C;     // Ctrl-\ (backslash)
constexpr std::uint16_t KeyCtrlRightBracket = 0x1B1D;  // Ctrl-]
constexpr std::uint16_t KeyCtrlCaret = 0x071E;         // Ctrl-^ and Ctrl-6
constexpr std::uint16_t KeyCtrlUnderscore = 0x0C1F;    // Ctrl-_ and Ctrl--

// ---- Names --------------------------------------------------------------------

// A named key word as people write it ("Ctrl-Enter", "PgUp", "Shift-F3").
struct KeyWordName {
  std::string_view Name;
  std::uint16_t Word;
};

// The key words above that a key produces, under their names (the mouse
// codes are no keys); names are unique, and a word with two names (Ctrl-Enter
// and Ctrl-J) is listed under both.
// clang-format off
inline constexpr KeyWordName kKeyWordNames[] = {
    {"Ctrl-Break", KeyCtrlBreak},
    {"Esc", KeyEsc},
    {"Alt-Esc", KeyAltEsc},
    {"Enter", KeyEnter},
    {"Ctrl-Enter", KeyCtrlEnter},
    {"Alt-Enter", KeyAltEnter},
    {"Tab", KeyTab},
    {"Shift-Tab", KeyShiftTab},
    {"Ctrl-Tab", KeyCtrlTab},
    {"Alt-Tab", KeyAltTab},
    {"Backspace", KeyBackspace},
    {"Ctrl-Backspace", KeyCtrlBackspace},
    {"Alt-Backspace", KeyAltBackspace},
    {"Ctrl-@", KeyCtrl2},
    {"Alt-Space", KeyAltSpace},
    {"Alt-[", KeyAltLeftBracket},
    {"Alt-O", KeyAltO},
    {"Up", KeyUp},
    {"Ctrl-Up", KeyCtrlUp},
    {"Alt-Up", KeyAltUp},
    {"Down", KeyDown},
    {"Ctrl-Down", KeyCtrlDown},
    {"Alt-Down", KeyAltDown},
    {"Right", KeyRight},
    {"Ctrl-Right", KeyCtrlRight},
    {"Alt-Right", KeyAltRight},
    {"Left", KeyLeft},
    {"Ctrl-Left", KeyCtrlLeft},
    {"Alt-Left", KeyAltLeft},
    {"Home", KeyHome},
    {"Ctrl-Home", KeyCtrlHome},
    {"Alt-Home", KeyAltHome},
    {"End", KeyEnd},
    {"Ctrl-End", KeyCtrlEnd},
    {"Alt-End", KeyAltEnd},
    {"PgUp", KeyPgUp},
    {"Ctrl-PgUp", KeyCtrlPgUp},
    {"Alt-PgUp", KeyAltPgUp},
    {"PgDn", KeyPgDn},
    {"Ctrl-PgDn", KeyCtrlPgDn},
    {"Alt-PgDn", KeyAltPgDn},
    {"Ins", KeyIns},
    {"Ctrl-Ins", KeyCtrlIns},
    {"Alt-Ins", KeyAltIns},
    {"Del", KeyDel},
    {"Ctrl-Del", KeyCtrlDel},
    {"Alt-Del", KeyAltDel},
    {"F1", KeyF1},
    {"Shift-F1", KeyShiftF1},
    {"Ctrl-F1", KeyCtrlF1},
    {"Alt-F1", KeyAltF1},
    {"F2", KeyF2},
    {"Shift-F2", KeyShiftF2},
    {"Ctrl-F2", KeyCtrlF2},
    {"Alt-F2", KeyAltF2},
    {"F3", KeyF3},
    {"Shift-F3", KeyShiftF3},
    {"Ctrl-F3", KeyCtrlF3},
    {"Alt-F3", KeyAltF3},
    {"F4", KeyF4},
    {"Shift-F4", KeyShiftF4},
    {"Ctrl-F4", KeyCtrlF4},
    {"Alt-F4", KeyAltF4},
    {"F5", KeyF5},
    {"Shift-F5", KeyShiftF5},
    {"Ctrl-F5", KeyCtrlF5},
    {"Alt-F5", KeyAltF5},
    {"F6", KeyF6},
    {"Shift-F6", KeyShiftF6},
    {"Ctrl-F6", KeyCtrlF6},
    {"Alt-F6", KeyAltF6},
    {"F7", KeyF7},
    {"Shift-F7", KeyShiftF7},
    {"Ctrl-F7", KeyCtrlF7},
    {"Alt-F7", KeyAltF7},
    {"F8", KeyF8},
    {"Shift-F8", KeyShiftF8},
    {"Ctrl-F8", KeyCtrlF8},
    {"Alt-F8", KeyAltF8},
    {"F9", KeyF9},
    {"Shift-F9", KeyShiftF9},
    {"Ctrl-F9", KeyCtrlF9},
    {"Alt-F9", KeyAltF9},
    {"F10", KeyF10},
    {"Shift-F10", KeyShiftF10},
    {"Ctrl-F10", KeyCtrlF10},
    {"Alt-F10", KeyAltF10},
    {"F11", KeyF11},
    {"Shift-F11", KeyShiftF11},
    {"Ctrl-F11", KeyCtrlF11},
    {"Alt-F11", KeyAltF11},
    {"F12", KeyF12},
    {"Shift-F12", KeyShiftF12},
    {"Ctrl-F12", KeyCtrlF12},
    {"Alt-F12", KeyAltF12},
    {"Ctrl-A", KeyCtrlA},
    {"Ctrl-B", KeyCtrlB},
    {"Ctrl-C", KeyCtrlC},
    {"Ctrl-D", KeyCtrlD},
    {"Ctrl-E", KeyCtrlE},
    {"Ctrl-F", KeyCtrlF},
    {"Ctrl-G", KeyCtrlG},
    {"Ctrl-H", KeyCtrlH},
    {"Ctrl-I", KeyCtrlI},
    {"Ctrl-J", KeyCtrlJ},
    {"Ctrl-K", KeyCtrlK},
    {"Ctrl-L", KeyCtrlL},
    {"Ctrl-M", KeyCtrlM},
    {"Ctrl-N", KeyCtrlN},
    {"Ctrl-O", KeyCtrlO},
    {"Ctrl-P", KeyCtrlP},
    {"Ctrl-Q", KeyCtrlQ},
    {"Ctrl-R", KeyCtrlR},
    {"Ctrl-S", KeyCtrlS},
    {"Ctrl-T", KeyCtrlT},
    {"Ctrl-U", KeyCtrlU},
    {"Ctrl-V", KeyCtrlV},
    {"Ctrl-W", KeyCtrlW},
    {"Ctrl-X", KeyCtrlX},
    {"Ctrl-Y", KeyCtrlY},
    {"Ctrl-Z", KeyCtrlZ},
    {"Ctrl-[", KeyCtrlLeftBracket},
    {"Ctrl-\\", KeyCtrlBackslash},
    {"Ctrl-]", KeyCtrlRightBracket},
    {"Ctrl-^", KeyCtrlCaret},
    {"Ctrl-_", KeyCtrlUnderscore},
};
// clang-format on
