#!/usr/bin/env bash
# Makes sure the packages the build and the tests need are present.
# As root, installs what is missing with apt-get; otherwise names it and fails.
set -u
want_fuzz=0
want_bench=0
for arg in "$@"; do
  [ "$arg" = "--fuzz" ] && want_fuzz=1
  [ "$arg" = "--bench" ] && want_bench=1  # what the benchmarks compare against
done

# command-or-file : Debian package
checks=(
  "cmd:g++:g++"
  "cmd:cmake:cmake"
  "cmd:ninja:ninja-build"
  "cmd:tmux:tmux"
  "cmd:setpriv:util-linux"
  "file:/usr/include/gtest/gtest.h:libgtest-dev"
  "file:/usr/include/gmock/gmock.h:libgmock-dev"
  "file:/usr/include/benchmark/benchmark.h:libbenchmark-dev"
  "file:/usr/include/term.h:libncurses-dev"
  "cmd:valgrind:valgrind"
)
if [ "$want_fuzz" = 1 ]; then
  checks+=("cmd:clang++:clang" "file:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev")
fi
if [ "$want_bench" = 1 ]; then
  checks+=("cmd:dialog:dialog" "cmd:grep:grep")
fi

missing=()
for c in "${checks[@]}"; do
  IFS=: read -r kind what pkg <<<"$c"
  if [ "$kind" = cmd ]; then
    command -v "$what" >/dev/null 2>&1 || missing+=("$pkg")
  else
    [ -e "$what" ] || missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# shellcheck disable=SC2207
missing=($(printf '%s\n' "${missing[@]}" | sort -u))
if [ "$(id -u)" != 0 ]; then
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps: run as root, or: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null && apt-get install -y -qq "${missing[@]}" >/dev/null || {
  echo "install-deps: apt-get could not install: ${missing[*]}" >&2
  exit 1
}
