#include "screen/terminal_caps.h"

#include <term.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The DECSCUSR styles set one after the other, each followed by the question
// for the style, so that the answers tell how the terminal reports each of
// them. The default (0) comes last, so that the probe leaves the terminal
// in it, as it was before the probe where nobody had changed it.
constexpr int kProbedStyles[] = {1, 2, 3, 4, 5, 6, 0};
constexpr int kProbeCount = sizeof kProbedStyles / sizeof kProbedStyles[0];
static_assert(1 + kProbeCount <= TerminalAnswers::kCursorStyleAnswers,
              "the decoder keeps the first answer and every probe's");

constexpr char kAskCursorStyle[] = "\x1bP$q q\x1b\\";  // DECRQSS for DECSCUSR

// Which terminals a mode is asked of.
enum class ModeFor : std::uint8_t {
  Every,       // the Linux console too
  NotConsole,  // every terminal but the Linux console
  NotKitty,    // those that do not speak the kitty keyboard protocol (nor the console)
  Mouse,       // where the mouse reports are wanted
};

struct TerminalMode {
  const char* Name;
  ModeFor For;
  const char* Set;    // sent at start and after a stop, in table order
  const char* Reset;  // sent on every way out, in the opposite order
};

// A terminal that knows the kitty keyboard protocol gets it alone (kitty
// takes modifyOtherKeys and mode 1036 for errors); the others get
// modifyOtherKeys 1 and metaSendsEscape (saved first) besides, so that
// Ctrl-Enter can be told from Enter. The Linux console has none of these,
// and an older one reads CSI > 4 ; 1 m as underline and bold and CSI < u as
// a cursor restore. The cursor's shape is given back apart, after all of
// them: the style to give back is only known once the terminal has answered.
constexpr TerminalMode kTerminalModes[] = {
    // Set by every frame as it draws; given back last.
    {"plain attributes and a shown cursor", ModeFor::Every, "", "\x1b[0m\x1b[?25h"},
    {"modifyOtherKeys level 1", ModeFor::NotKitty, "\x1b[>4;1m", "\x1b[>4m"},
    {"kitty keyboard protocol: disambiguate", ModeFor::NotConsole, "\x1b[>1u", "\x1b[<u"},
    {"metaSendsEscape", ModeFor::NotKitty, "\x1b[?1036s\x1b[?1036h", "\x1b[?1036r"},
    {"bracketed paste", ModeFor::NotConsole, "\x1b[?2004h", "\x1b[?2004l"},
    {"mouse button reports", ModeFor::Mouse, "\x1b[?1000h", "\x1b[?1000l"},
    {"mouse reports in the SGR encoding", ModeFor::Mouse, "\x1b[?1006h", "\x1b[?1006l"},
};

bool Applies(ModeFor mode, bool console, bool kitty, bool mouse) {
  switch (mode) {
    case ModeFor::Every:
      return true;
    case ModeFor::NotConsole:
      return !console;
    case ModeFor::NotKitty:
      return !console && !kitty;
    case ModeFor::Mouse:
      return mouse;
  }
  return false;
}

bool Found(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

}  // namespace

TerminalCaps TerminalCapsFor(const char* term, bool utf8, int fd, bool* backspaceIsCtrlH) {
  TerminalCaps caps;
  caps.Utf8 = utf8;
  const std::string_view name = term != nullptr ? term : "";
  if (backspaceIsCtrlH != nullptr) *backspaceIsCtrlH = false;
  int err = 0;
  // terminfo, for what it knows: colours, cursor shapes, the Backspace byte.
  if (!name.empty() && setupterm(const_cast<char*>(term), fd, &err) == 0) {
    caps.Colours = tigetnum(const_cast<char*>("colors"));
    const bool hasSs = Found(tigetstr(const_cast<char*>("Ss")));
    const char* kbs = tigetstr(const_cast<char*>("kbs"));
    if (backspaceIsCtrlH != nullptr && Found(kbs)) *backspaceIsCtrlH = std::strcmp(kbs, "\b") == 0;
    caps.CursorStyle = hasSs ? CursorStyleKind::Decscusr : CursorStyleKind::None;
    const char* kmous = tigetstr(const_cast<char*>("kmous"));
    caps.Mouse = Found(kmous) && *kmous != 0;
    // Insert and delete character as the renderer sends them.
    const char* ich = tigetstr(const_cast<char*>("ich"));
    const char* dch = tigetstr(const_cast<char*>("dch"));
    caps.InsertDelete = Found(ich) && std::strcmp(ich, "\x1b[%p1%d@") == 0 && Found(dch) &&
                        std::strcmp(dch, "\x1b[%p1%dP") == 0;
    del_curterm(cur_term);
  } else {
    caps.Colours = name.empty() || name == "dumb" ? 0 : 8;
    caps.CursorStyle = CursorStyleKind::None;
  }
  // Terminals known to take DECSCUSR whether their entry says so or not.
  for (std::string_view known : {"xterm", "tmux", "rxvt-unicode", "foot", "kitty", "alacritty",
                                 "wezterm", "vte", "gnome", "konsole", "st-"})
    if (StartsWith(name, known)) caps.CursorStyle = CursorStyleKind::Decscusr;
  if (TerminalIsLinuxConsole(term)) {
    caps.CursorStyle = CursorStyleKind::Linux;
    caps.Mouse = false;
  }
  if (caps.Colours < 0) caps.Colours = 0;
  return caps;
}

bool TerminalIsLinuxConsole(const char* term) {
  return term != nullptr && StartsWith(term, "linux");
}

bool MouseReportsWanted(const TerminalCaps& caps, const char* veldoxMouse) {
  return caps.Mouse && (veldoxMouse == nullptr || std::string_view(veldoxMouse) != "0");
}

std::string TerminalQuestions(const TerminalCaps& caps) {
  std::string ask = "\x1b[?u";
  if (caps.CursorStyle == CursorStyleKind::Decscusr) {
    ask += kAskCursorStyle;
    for (int style : kProbedStyles) {
      ask += "\x1b[" + std::to_string(style) + " q";
      ask += kAskCursorStyle;
    }
  }
  ask += "\x1b[c";
  return ask;
}

int CursorStyleToGiveBack(const TerminalAnswers& answers) {
  if (answers.CursorStyleCount == 0) return -1;
  const int reported = answers.CursorStyles[0];
  if (answers.CursorStyleCount < 1 + kProbeCount) return reported;
  // The probe's answers: CursorStyles[1 + i] is how the terminal reported
  // kProbedStyles[i]. A terminal that reports each style as its own number
  // gets back the number it reported; one that reports a style under another
  // number (kitty 0.26 reports its default as 1 and a blinking block as 0)
  // gets the style that it reports as it reported the one it had.
  int match = -1;
  for (int i = 0; i < kProbeCount; ++i) {
    if (answers.CursorStyles[1 + i] != reported) continue;
    if (kProbedStyles[i] == reported) return reported;
    if (match < 0) match = kProbedStyles[i];
  }
  return match >= 0 ? match : reported;
}

TerminalModeStrings TerminalModesFor(bool console, bool kitty, bool mouse) {
  TerminalModeStrings strings;
  for (const TerminalMode& mode : kTerminalModes) {
    if (!Applies(mode.For, console, kitty, mouse)) continue;
    strings.Setup += mode.Set;
    strings.Reset.insert(0, mode.Reset);
  }
  return strings;
}
