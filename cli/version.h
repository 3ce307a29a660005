// The one version number of the programs, their packages and their manual
// pages. CMakeLists.txt reads the project's version from this line, so a
// release changes it here and nowhere else.
#pragma once

#define VELDOX_VERSION "1.0.0"
// The day the version was made. The manual pages' .TH lines carry both;
// tests/man/e2e holds them to these.
#define VELDOX_DATE "2027-01-03"
