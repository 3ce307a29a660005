#!/usr/bin/env bash
# fuzz-run.sh DIR SECONDS: runs every fuzz target in DIR on its committed seed
# corpus (fuzz/corpus/<name>/), then fuzzes it for SECONDS.
#
# Fails (status 1) when a target crashes, leaks, trips a sanitizer or hangs;
# when a fuzz/*_fuzz.cpp has no built target in DIR; when a target has no
# seed corpus; or when there is no target at all. A crashing input is kept in
# DIR/artifacts/<name>/ and its report is printed. Needs no terminal and reads
# nothing from standard input, so it runs as it is in CI.
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: fuzz-run.sh DIR SECONDS" >&2
  exit 2
fi
dir=$1
secs=$2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
fail() {
  echo "fuzz: FAILED: $*"
  status=1
}

shopt -s nullglob
sources=("$root"/fuzz/*_fuzz.cpp)
if [ ${#sources[@]} -eq 0 ]; then
  fail "no fuzz targets in $root/fuzz"
  exit $status
fi

for src in "${sources[@]}"; do
  name=$(basename "$src" .cpp)
  bin="$dir/$name"
  corpus="$root/fuzz/corpus/$name"
  if [ ! -x "$bin" ]; then
    fail "$name was not built ($bin missing)"
    continue
  fi
  seeds=("$corpus"/*)
  if [ ${#seeds[@]} -eq 0 ]; then
    fail "$name has no seed corpus in fuzz/corpus/$name/"
    continue
  fi
  # The committed corpus stays as it is: new inputs go to a scratch copy.
  work=$(mktemp -d)
  artifacts="$dir/artifacts/$name"
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  cp -r "$corpus"/. "$work"/
  log="$work.log"
  echo "fuzz: $name: ${#seeds[@]} seeds, then ${secs}s"
  # -timeout: an input that runs longer than 10 s counts as a hang.
  "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" </dev/null >"$log" 2>&1
  rc=$?
  if [ $rc -ne 0 ]; then
    fail "$name exited with status $rc"
    tail -n 60 "$log"
    for a in "$artifacts"/*; do echo "fuzz: reproducer kept: $a"; done
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$log" |
      sed "s/^/fuzz: $name: /"
    rmdir "$artifacts" 2>/dev/null
  fi
  rm -rf "$work" "$log"
done
[ $status -eq 0 ] && echo "fuzz: all ${#sources[@]} targets passed"
exit $status
