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
#   tidy      clang-tidy (make tidy)
#   package   Debian's packaging tools, lintian, and the shells and pkg-config
#             that make test-package checks the installed files with
# A new dependency goes into the group of the first target that needs it.
set -u

# Entries: cmd:COMMAND:PACKAGE (found on PATH) or file:PATH:PACKAGE; a
# fourth field no-recommends installs the package without its recommends.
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
  "cmd:man:man-db"
  "file:/usr/share/i18n/charmaps/ISO-8859-1.gz:locales"
  # The Ansible module's tests; ansible-core's recommends would bring the
  # whole community collection package, which they do not use.
  "cmd:ansible-playbook:ansible-core:no-recommends"
  # The real kitty on an X server of its own (tests/screen/e2e/kitty_test.cpp).
  "cmd:kitty:kitty"
  "cmd:Xvfb:xvfb"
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
  "cmd:whiptail:whiptail"
  "cmd:grep:grep"
  "cmd:python3:python3"
)

deps_tidy=(
  "cmd:run-clang-tidy:clang-tidy"
)
# make deb and make test-package: dpkg-buildpackage with debhelper (its
# recommends would bring dh-make and the like, which the build does not use),
# lintian, and what the installed files are tried with.
deps_package=(
  "cmd:dh:debhelper:no-recommends"
  "cmd:dpkg-buildpackage:dpkg-dev"
  "cmd:fakeroot:fakeroot"
  "cmd:lintian:lintian:no-recommends"
  "file:/usr/share/bash-completion/bash_completion:bash-completion"
  "cmd:zsh:zsh"
  "cmd:fish:fish"
  "cmd:pkg-config:pkg-config"
  "cmd:tmux:tmux"
  "cmd:man:man-db"
  # The collection's archive, beside the packages.
  "cmd:ansible-galaxy:ansible-core:no-recommends"
)

groups=()
for arg in "$@"; do
  case "$arg" in
    --fuzz) groups+=(fuzz) ;;  # the older spellings
    --bench) groups+=(bench) ;;
    build | test | memcheck | fuzz | bench | tidy | package) groups+=("$arg") ;;
    *)
      echo "install-deps: no such group: $arg (build, test, memcheck, fuzz, bench, tidy, package)" >&2
      exit 2
      ;;
  esac
done
[ ${#groups[@]} -eq 0 ] && groups=(build)

missing=()
lean=()  # missing too, to be installed without their recommends
for group in "${groups[@]}"; do
  declare -n list="deps_$group"
  for c in "${list[@]}"; do
    IFS=: read -r kind what pkg flag <<<"$c"
    if [ "$kind" = cmd ]; then
      command -v "$what" >/dev/null 2>&1 && continue
    else
      [ -e "$what" ] && continue
    fi
    if [ "${flag:-}" = no-recommends ]; then lean+=("$pkg"); else missing+=("$pkg"); fi
  done
  unset -n list
done
[ ${#missing[@]} -eq 0 ] && [ ${#lean[@]} -eq 0 ] && exit 0

# shellcheck disable=SC2207
missing=($(printf '%s\n' ${missing[@]+"${missing[@]}"} | sort -u))
# shellcheck disable=SC2207
lean=($(printf '%s\n' ${lean[@]+"${lean[@]}"} | sort -u))
all=(${missing[@]+"${missing[@]}"} ${lean[@]+"${lean[@]}"})
for_what="for ${groups[*]}"
if [ "$(id -u)" != 0 ]; then
  echo "install-deps: missing Debian packages $for_what: ${all[*]}" >&2
  [ ${#missing[@]} -eq 0 ] || echo "install-deps: run as root, or: sudo apt-get install ${missing[*]}" >&2
  [ ${#lean[@]} -eq 0 ] || echo "install-deps: and: sudo apt-get install --no-install-recommends ${lean[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${all[*]}"
export DEBIAN_FRONTEND=noninteractive
ok=1
apt-get update -qq >/dev/null || ok=0
if [ "$ok" = 1 ] && [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq "${missing[@]}" >/dev/null || ok=0
fi
if [ "$ok" = 1 ] && [ ${#lean[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${lean[@]}" >/dev/null || ok=0
fi
if [ "$ok" = 0 ]; then
  echo "install-deps: apt-get could not install the Debian packages needed $for_what: ${all[*]}" >&2
  exit 1
fi
