#include "installer/settings_block.h"

// Initialised data: the tag and the defaults stand in the executable as they
// do in VELDOX's own, so the built installer contains the tag exactly once.
constinit SettingsBlock Settings = {
    {'K', 'V', 'R', 'k', 'v', 'r'}, "C:\\UTIL\\ML.EXE",      "C:\\",
    "C:\\UTIL\\PKXARC.EXE",         "C:\\UTIL\\LHARC.EXE X", "C:\\UTIL\\PKUNZIP.EXE",
    "C:\\UTIL\\ZOO.EXE x",          "C:\\UTIL\\PAK.EXE E",   "C:\\UTIL\\VELDOX.MAC",
};
