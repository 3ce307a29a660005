#!/usr/bin/env bash
# tidy-run.sh BUILD [FILE...]: clang-tidy with the tree's .clang-tidy on every
# source of the tree in BUILD/compile_commands.json, or on the FILEs given
# (e.g. the ones a change touches). Any finding fails the run (status 1).
# The fuzz targets are left out: they are built by clang with libFuzzer only.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: tidy-run.sh BUILD [FILE...]" >&2
  exit 2
fi
build=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
  pattern=$(printf '%s|' "$@")
  pattern="(${pattern%|})$"
else
  pattern="^$root/(screen|clone|form|installer|cli|settings|keys|scriptform|tools|tests|bench)/"
fi
# The build's flags are GCC's: -Wconversion there leaves sign changes alone,
# as it does for clang-tidy with this.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -quiet -j "${JOBS:-$(nproc)}" -extra-arg=-Wno-sign-conversion \
  "$pattern" >"$log" 2>&1 || status=1
# What is left once the counts of warnings in system headers are dropped.
grep -v -e '^[0-9]* warnings\? generated\.$' -e '^Suppressed [0-9]* warnings' \
  -e '^Use -header-filter=' -e '^clang-tidy-[0-9]* ' "$log" || true
grep -q -e 'error:' -e 'warning:' "$log" && status=1
[ "$status" = 0 ] && echo "tidy: clean"
exit "$status"
