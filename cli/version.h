// The one version number of the programs, their packages and their manual
// pages. CMakeLists.txt reads the project's version from this line, so a
// release changes it here and nowhere else.
#pragma once

#define VELDOX_VERSION "1.0.0"
