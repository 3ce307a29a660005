// find-tag PATH: opens PATH, searches it for the settings block's tag as the
// installer does, prints the position found (0: none) and exits 0 when the
// search completed. The benchmarks time it as a whole process beside grep.
//
// The file's date is left alone: closing with CloneDateSystem sets no stamp,
// so that timing runs do not touch their data files.
#include <cstdio>

#include "clone/clone.h"
#include "record/settings_block.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: find-tag PATH\n", stderr);
    return 2;
  }
  CloneFile file;
  const std::int64_t position =
      CloneLocate(argv[1], file, Settings.SignatureTag, kSettingsTagLength);
  if (CloneError != 0) {
    std::fprintf(stderr, "find-tag: clone error %u\n", static_cast<unsigned>(CloneError));
    return 1;
  }
  CloneDateMode = CloneDateSystem;
  CloneClose(file);
  std::printf("%lld\n", static_cast<long long>(position));
  return 0;
}
