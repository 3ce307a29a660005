#!/usr/bin/env bash
# install-deps.sh [GROUP...]: makes sure the packages that a make target
# needs are present. As root, installs what is missing with apt-get;
# otherwise, or when apt-get cannot, names it and fails.
#
# Groups (each make target names the ones it needs; none given is build):
#   build     compiler, CMake, Ninja, terminfo and the headers the programs
#             are built with: all that make build and make run need
#   test      what the tests need on top (make test, make sanitize)
#   memcheck  valgrind
#   fuzz      clang and its libFuzzer runtime
#   bench     Google Benchmark and the programs the figures are set beside
# A new dependency goes into the group of the first target that needs it.
set -u

# Entries: cmd:COMMAND:PACKAGE (found on PATH) or file:PATH:PACKAGE.
deps_build=(
  "cmd:g++:g++"
  "cmd:cmake:cmake"
  "cmd:ninja:ninja-build"
  "file:/usr/include/term.h:libncurses-dev"
  "file:/usr/include/CLI/CLI.hpp:libcli11-dev"
  "file:/usr/include/nlohmann/json.hpp:nlohmann-json3-dev"
)
deps_test=(
  "cmd:tmux:tmux"
  "cmd:setpriv:util-linux"
  "file:/usr/include/gtest/gtest.h:libgtest-dev"
  "file:/usr/include/gmock/gmock.h:libgmock-dev"
)
deps_memcheck=(
  "cmd:valgrind:valgrind"
)
deps_fuzz=(
  "cmd:clang++:clang"
  "file:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev"
)
deps_bench=(
  "file:/usr/include/benchmark/benchmark.h:libbenchmark-dev"
  "cmd:dialog:dialog"
  "cmd:grep:grep"
)

groups=()
for arg in "$@"; do
  case "$arg" in
    --fuzz) groups+=(fuzz) ;;  # the older spellings
    --bench) groups+=(bench) ;;
    build | test | memcheck | fuzz | bench) groups+=("$arg") ;;
    *)
      echo "install-deps: no such group: $arg (build, test, memcheck, fuzz, bench)" >&2
      exit 2
      ;;
  esac
done
[ ${#groups[@]} -eq 0 ] && groups=(build)

missing=()
for group in "${groups[@]}"; do
  declare -n list="deps_$group"
  for c in "${list[@]}"; do
    IFS=: read -r kind what pkg <<<"$c"
    if [ "$kind" = cmd ]; then
      command -v "$what" >/dev/null 2>&1 || missing+=("$pkg")
    else
      [ -e "$what" ] || missing+=("$pkg")
    fi
  done
  unset -n list
done
[ ${#missing[@]} -eq 0 ] && exit 0

# shellcheck disable=SC2207
missing=($(printf '%s\n' "${missing[@]}" | sort -u))
for_what="for ${groups[*]}"
if [ "$(id -u)" != 0 ]; then
  echo "install-deps: missing Debian packages $for_what: ${missing[*]}" >&2
  echo "install-deps: run as root, or: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null && apt-get install -y -qq "${missing[@]}" >/dev/null || {
  echo "install-deps: apt-get could not install the Debian packages needed $for_what: ${missing[*]}" >&2
  exit 1
}
