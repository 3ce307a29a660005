#!/usr/bin/env bash
# bench-run.sh BUILD [REPETITIONS]: runs every benchmark executable in
# BUILD/bench and writes BENCHMARKS.md at the repository root from the
# sections they write, under a header that names the machine.
#
# Each executable appends its section to the file named by VELDOX_BENCH_MD;
# its console output goes to BUILD/bench/<name>.log. An executable that fails
# is named in BENCHMARKS.md and makes the script fail after the others ran.
#
# The machine's load average is recorded at the start and end of the run and
# of each executable. An executable whose run ended with the 1-minute load
# above half the processors (others were busy on the machine) is run
# once more; the run with the lower load at its end is kept, and the
# header says which were repeated.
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
order=(clone_bench editing_bench terminal_bench settings_bench)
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

load() { cut -d ' ' -f 1-3 /proc/loadavg; }
load1() { cut -d ' ' -f 1 /proc/loadavg; }
high=$(( $(nproc) / 2 ))
# Whether a load figure is above the threshold.
is_high() { awk -v l="$1" -v h="$high" 'BEGIN { exit !(l > h) }'; }

load_start=$(load)
status=0
failed=()
loads=()  # one table row per executable
for exe in "${benches[@]}"; do
  name=$(basename "$exe")
  best_section="" best_load="" tries=0 ok=1 starts="" ends=""
  while :; do
    tries=$((tries + 1))
    echo "bench: $name ($reps repetitions, run $tries, load $(load))"
    attempt=$(mktemp)
    start=$(load1)
    if ! VELDOX_BENCH_MD="$attempt" "$exe" --benchmark_repetitions="$reps" \
        --benchmark_color=false >"$build/bench/$name.log" 2>&1; then
      echo "bench: $name FAILED, see $build/bench/$name.log"
      tail -n 20 "$build/bench/$name.log"
      ok=0
    fi
    end=$(load1)
    starts="$starts${starts:+, }$start"
    ends="$ends${ends:+, }$end"
    if [ -z "$best_load" ] || awk -v a="$end" -v b="$best_load" 'BEGIN { exit !(a < b) }'; then
      [ -n "$best_section" ] && rm -f "$best_section"
      best_section=$attempt best_load=$end
    else
      rm -f "$attempt"
    fi
    [ $ok = 1 ] && is_high "$end" && [ $tries -lt 2 ] || break
  done
  cat "$best_section" >>"$sections"
  rm -f "$best_section"
  if [ $ok = 0 ]; then
    failed+=("$name")
    status=1
  fi
  loads+=("| $name | $tries | $starts | $ends | $best_load |")
done
load_end=$(load)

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
  echo "| load average (1, 5, 15 min) | $load_start at the start, $load_end at the end |"
  echo
  echo "Others build and test on this machine while it runs, so the load is recorded. A"
  echo "benchmark whose run ended with the 1-minute load above $high (half the processors)"
  echo "was run once more; its figures below come from the run of the two that"
  echo "ended with the lower load."
  echo
  echo "| benchmark | runs | 1-min load at each start | at each end | kept run's end |"
  echo "|---|---:|---|---|---:|"
  printf '%s\n' "${loads[@]}"
  echo
  if [ ${#failed[@]} -gt 0 ]; then
    echo "**Failed in this run:** ${failed[*]} (their logs are in build-bench/bench/)."
    echo
  fi
  cat "$sections"
} >"$out"
echo "bench: wrote $out"
exit $status
