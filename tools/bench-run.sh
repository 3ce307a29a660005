#!/usr/bin/env bash
# bench-run.sh BUILD [REPETITIONS]: runs every benchmark executable in
# BUILD/bench and writes BENCHMARKS.md at the repository root from the
# sections they write, under a header that names the machine.
#
# Each executable appends its section to the file named by VELDOX_BENCH_MD;
# its console output goes to BUILD/bench/<name>.log. An executable that fails
# is named in BENCHMARKS.md and makes the script fail after the others ran.
set -uo pipefail
build=$(cd "${1:?usage: bench-run.sh BUILD [REPETITIONS]}" 2>/dev/null && pwd) || {
  echo "bench-run: no build folder $1" >&2
  exit 1
}
reps=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)

# dialog is the program the terminal figures are set beside.
"$root/tools/install-deps.sh" --bench || exit 1

out="$root/BENCHMARKS.md"
sections=$(mktemp)
trap 'rm -f "$sections"' EXIT

# The order of the sections; any other benchmark follows them.
order=(clone_bench editing_bench terminal_bench)
benches=()
for name in "${order[@]}"; do
  [ -x "$build/bench/$name" ] && benches+=("$build/bench/$name")
done
for exe in "$build"/bench/*_bench; do
  [ -x "$exe" ] || continue
  case " ${benches[*]} " in *" $exe "*) ;; *) benches+=("$exe") ;; esac
done

if [ ${#benches[@]} -eq 0 ]; then
  echo "bench-run: no benchmark executables in $build/bench (configured with -DVELDOX_BENCH=ON?)" >&2
  exit 1
fi

status=0
failed=()
for exe in "${benches[@]}"; do
  name=$(basename "$exe")
  echo "bench: $name ($reps repetitions)"
  if ! VELDOX_BENCH_MD="$sections" "$exe" --benchmark_repetitions="$reps" \
      --benchmark_color=false >"$build/bench/$name.log" 2>&1; then
    echo "bench: $name FAILED, see $build/bench/$name.log"
    tail -n 20 "$build/bench/$name.log"
    failed+=("$name")
    status=1
  fi
done

cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
[ -n "$cpu" ] || cpu=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | head -n 1)
mem=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" | head -n 1)
compiler_version=$("${compiler:-c++}" --version 2>/dev/null | head -n 1)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" | head -n 1)
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)

{
  echo "# Benchmarks"
  echo
  echo "Written by \`make bench\` (\`tools/bench-run.sh build-bench\`); every figure below comes"
  echo "from that one run. These machines are noisy: absolute times do not carry from run to"
  echo "run, so each goal is judged on a ratio measured side by side in the same run. Each"
  echo "table names the command that reproduces it (run from the repository root after"
  echo "\`make bench\` has built \`build-bench\`)."
  echo
  echo "| machine | |"
  echo "|---|---|"
  echo "| CPU | ${cpu:-unknown} |"
  echo "| nproc | $(nproc) |"
  echo "| memory | $mem |"
  echo "| kernel | $(uname -sr) |"
  echo "| compiler | ${compiler_version:-unknown}, CMAKE_BUILD_TYPE=${build_type:-unknown} |"
  echo "| commit | $commit, $(date -u '+%Y-%m-%d %H:%M UTC') |"
  echo "| repetitions | $reps per benchmark |"
  echo
  if [ ${#failed[@]} -gt 0 ]; then
    echo "**Failed in this run:** ${failed[*]} (their logs are in build-bench/bench/)."
    echo
  fi
  cat "$sections"
} >"$out"
echo "bench: wrote $out"
exit $status
