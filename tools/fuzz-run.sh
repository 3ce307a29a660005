#!/usr/bin/env bash
# fuzz-run.sh DIR SECONDS: runs every fuzz target in DIR for SECONDS each on its seed corpus.
set -euo pipefail
dir=$1; secs=$2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for f in "$dir"/*_fuzz; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$root/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "fuzz: $name for ${secs}s"
  if ! "$f" -max_total_time="$secs" -print_final_stats=0 -artifact_prefix="$work/" "$work" >"$work.log" 2>&1; then
    echo "fuzz: $name FAILED"; tail -n 40 "$work.log"; status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
