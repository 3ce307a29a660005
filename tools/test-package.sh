#!/usr/bin/env bash
# test-package.sh [DIST]: installs the packages that make deb built into DIST
# (default dist/) with dpkg, tries them from the installed files only, and
# purges them again whatever the outcome.
#
# Run as root (dpkg installs into /usr). The packages must not be installed
# already, and no file of theirs may exist on the system beforehand: what is
# purged at the end is then exactly what this run installed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$(realpath -m "${1:-$root/dist}")
version=$(sed -n 's/^#define VELDOX_VERSION "\([0-9.]*\)"$/\1/p' "$root/cli/version.h")
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packages=(veldox-tools libveldox-form-dev)
debs=("$dist/veldox-tools_${version}_$arch.deb" "$dist/libveldox-form-dev_${version}_$arch.deb")
programs=(veldox-install veldox-settings veldox-keys veldox-form)

failures=0
fail() {
  echo "test-package: FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "test-package: ok: $*"; }
die() {
  echo "test-package: $*" >&2
  exit 1
}

[ "$(id -u)" = 0 ] || die "installs packages with dpkg: run it as root"
# One run at a time on a machine: another run's purge would remove the
# packages under this one. The lock goes with the process.
exec 9>/run/lock/veldox-test-package.lock || die "/run/lock/veldox-test-package.lock: cannot be opened"
if ! flock -n 9; then
  echo "test-package: waiting for another run of it on this machine to end"
  flock -w 900 9 || die "another run of test-package has held /run/lock/veldox-test-package.lock for 15 minutes"
fi
for deb in "${debs[@]}"; do [ -f "$deb" ] || die "$deb: not found (make deb builds it)"; done
for p in "${packages[@]}"; do
  if dpkg-query -W -f '${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$'; then
    die "$p is installed already; it would be purged at the end: remove it first (dpkg --purge $p)"
  fi
done
# Every file the packages hold, as dpkg -c lists them (./usr/bin/x).
shipped=$(for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done | awk '$1 !~ /^d/ {print substr($6, 2)}')
while IFS= read -r f; do
  [ -e "$f" ] && die "$f exists already and would be replaced, then removed: move it away first"
done <<<"$shipped"

work=$(mktemp -d /tmp/veldox-test-package.XXXXXX)
tmux_socket=veldox-test-package-$$
purge() {
  local status=$?
  trap - EXIT INT TERM HUP
  tmux -L "$tmux_socket" kill-server 2>/dev/null
  echo "== test-package: dpkg --purge ${packages[*]}"
  dpkg --purge "${packages[@]}" >"$work/purge.log" 2>&1 || {
    cat "$work/purge.log" >&2
    echo "test-package: FAIL: dpkg --purge" >&2
    status=1
  }
  local left=0
  while IFS= read -r f; do
    if [ -e "$f" ] || [ -L "$f" ]; then
      echo "test-package: FAIL: $f is left after the purge" >&2
      left=1
    fi
  done <<<"$shipped"
  for d in /usr/include/veldox "/usr/lib/$multiarch/cmake/VeldoxForm" \
    /usr/share/doc/veldox-tools /usr/share/doc/libveldox-form-dev; do
    [ -e "$d" ] && echo "test-package: FAIL: $d is left after the purge" >&2 && left=1
  done
  for p in "${packages[@]}"; do
    dpkg-query -W -f '${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$' &&
      echo "test-package: FAIL: $p is still known to dpkg" >&2 && left=1
  done
  [ "$left" = 0 ] && echo "test-package: ok: purged, no file of theirs left"
  [ "$left" = 0 ] || status=1
  rm -rf "$work"
  exit "$status"
}
trap purge EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

echo "== test-package: dpkg -i ${debs[*]##*/}"
# Minimal images (Debian's container images among them) may tell dpkg to
# leave out manual pages and documents; these packages' own are installed
# whatever the configuration says, as they are tried below.
dpkg --path-include='/usr/share/man/man1/veldox-*' --path-include='/usr/share/doc/veldox-tools/*' \
  --path-include='/usr/share/doc/libveldox-form-dev/*' -i "${debs[@]}" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  die "dpkg -i failed"
}

# From here on only installed files are used: the programs from /usr/bin,
# the library from /usr, and the example's sources copied out of the tree.
cd "$work" || exit 1
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
unset CMAKE_PREFIX_PATH PKG_CONFIG_PATH

for p in "${programs[@]}"; do
  got=$(/usr/bin/"$p" --version 2>&1)
  [ "$got" = "$p $version" ] && pass "$p --version" || fail "$p --version printed '$got', not '$p $version'"
  page=$(man -w "$p" 2>&1)
  if [ "$page" = "/usr/share/man/man1/$p.1.gz" ]; then
    zcat "$page" | grep -q "^\.TH .*$version" && pass "man -w $p, version $version in its title line" ||
      fail "$page: its .TH line does not carry version $version"
  else
    fail "man -w $p gave '$page'"
  fi
done

# A target: a header, the settings block (the tag, then eight 80-byte
# length-prefixed strings, each "none"), and a tail.
{
  printf 'MZ'
  head -c 510 /dev/zero
  printf 'KVRkvr'
  for _ in 1 2 3 4 5 6 7 8; do
    printf '\004none'
    head -c 75 /dev/zero
  done
  head -c 512 /dev/zero
} >target.exe
if veldox-settings set zip='unzip -o' -- target.exe >set.out 2>&1 &&
  veldox-settings show target.exe >show.out 2>&1 &&
  grep -qx 'ZipCommand=unzip -o' show.out && grep -qx 'ListCommand=none' show.out; then
  pass "veldox-settings set and show on a sample target"
else
  fail "veldox-settings set/show: $(cat set.out show.out)"
fi
if veldox-keys show /usr/bin/veldox-install >keys.out 2>&1 && grep -qx "$(printf 'Ctrl-K Ctrl-D\tsave')" keys.out &&
  grep -q '^free: [0-9]* bytes' keys.out; then
  pass "veldox-keys show /usr/bin/veldox-install"
else
  fail "veldox-keys show /usr/bin/veldox-install: $(head -5 keys.out)"
fi

# A program on a terminal: tmux runs it, keys are typed into it, and what it
# printed on standard output is read back from a file.
# typed NAME COMMAND KEYS...: runs COMMAND in a fresh 80x25 window, types
# KEYS (tmux send-keys words) once it shows the text NAME, then waits for it
# to end. Each wait ends as soon as its condition holds; the 30 s bound is
# for a loaded machine.
typed() {
  local wait_for=$1 command=$2
  shift 2
  rm -f done.mark
  tmux -L "$tmux_socket" kill-server 2>/dev/null
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 9>&- \
    "$command; echo \$? >done.mark" || return 1
  local i
  for ((i = 0; i < 600; i++)); do
    tmux -L "$tmux_socket" capture-pane -p 2>/dev/null | grep -qF "$wait_for" && break
    sleep 0.05
  done
  tmux -L "$tmux_socket" send-keys -t 0 "$@"
  for ((i = 0; i < 600; i++)); do
    [ -s done.mark ] && return 0
    sleep 0.05
  done
  echo "(still running; its screen:)"
  tmux -L "$tmux_socket" capture-pane -p
  return 1
}

cat >form.json <<'JSON'
{"title": "Package test", "fields": [
 {"name": "code", "prompt": "Code:", "row": 3, "column": 10, "picture": "!!-9999"}]}
JSON
if typed "Code:" "veldox-form --shell form.json >form.out 2>form.err" ab1234 C-j &&
  [ "$(cat done.mark)" = 0 ] && grep -qx "code='AB-1234'" form.out; then
  pass "veldox-form on a terminal, with a typed value"
else
  fail "veldox-form: status $(cat done.mark 2>/dev/null), out: $(cat form.out form.err 2>/dev/null)"
fi

# Every installed header compiles on its own: what it includes is installed.
bad_headers=()
for h in /usr/include/veldox/*/*.h; do
  # shellcheck disable=SC2046
  g++ -std=c++20 -fsyntax-only $(pkg-config --cflags veldox-form) -x c++ - <<<"#include \"${h#/usr/include/veldox/}\"" \
    2>>headers.err || bad_headers+=("$h")
done
[ ${#bad_headers[@]} = 0 ] && pass "each of $(ls /usr/include/veldox/*/*.h | wc -l) installed headers compiles alone" ||
  fail "headers that do not compile alone: ${bad_headers[*]}: $(head -20 headers.err)"

# The example, copied out of the tree, built against the installed package:
# once with CMake's find_package, once with pkg-config.
mkdir example
cp "$root"/examples/masked-form/main.cpp "$root"/examples/masked-form/CMakeLists.txt example/
if cmake -S example -B example-cmake -G Ninja >example.log 2>&1 &&
  cmake --build example-cmake >>example.log 2>&1; then
  pass "the example builds with find_package(VeldoxForm)"
else
  fail "the example with CMake: $(tail -20 example.log)"
fi
# shellcheck disable=SC2046
if g++ -std=c++20 -o example-pc example/main.cpp $(pkg-config --cflags --libs veldox-form) >pc.log 2>&1; then
  pass "the example builds with pkg-config --cflags --libs veldox-form"
else
  fail "the example with pkg-config: $(cat pc.log)"
fi
for built in example-cmake/masked-form example-pc; do
  [ -x "$built" ] || continue
  # A name, Enter, ten digits (the phone field ends itself when full), an
  # amount, then Ctrl-J accepts.
  if typed "Ctrl-J accepts" "./$built >example.out 2>&1" ann Enter 5551234567 1234.5 C-j &&
    [ "$(cat done.mark)" = 0 ] &&
    [ "$(cat example.out)" = "$(printf 'name=ann\nphone=(555) 123-4567\namount=1234.50')" ]; then
    pass "$built in tmux printed the values typed"
  else
    fail "$built: status $(cat done.mark 2>/dev/null), printed: $(cat example.out 2>/dev/null)"
  fi
done

# Shell completion, from the installed files. bash: the completion that
# bash-completion loads for the program on demand, called as readline would
# (compopt only works inside a real completion, so it does nothing here).
bash_complete() {
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    compopt() { :; }
    __load_completion "$1" || exit 1
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    fn=$(complete -p "$1" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[*]}"' bash "$@" 2>&1
}
check_bash() {
  local want=$1
  shift
  local got
  got=$(bash_complete "$@")
  [ "$got" = "$want" ] && pass "bash completes '$*' to '$want'" || fail "bash completes '$*' to '$got', not '$want'"
}
check_bash "show set" veldox-settings s
check_bash "zip=" veldox-settings set zi
check_bash "save" veldox-keys bind /usr/bin/veldox-install Ctrl-W sa
check_bash "--shell" veldox-form --s

zsh_out=$(zsh -f -c '
  autoload -Uz compinit && compinit -u -d "$PWD/zcompdump" || exit 1
  for p in veldox-install veldox-settings veldox-keys veldox-form; do
    [[ $_comps[$p] == _$p ]] || { print "no completion for $p"; exit 1 }
    autoload +X _$p || exit 1
  done' 2>&1)
[ $? = 0 ] && [ -z "$zsh_out" ] && pass "zsh loads the four completion functions" ||
  fail "zsh: $zsh_out"
# zsh as a user meets it: an interactive zsh with compinit, a Tab pressed.
zsh_tab() {
  local line=$1 want=$2 i
  tmux -L "$tmux_socket" kill-server 2>/dev/null
  mkdir -p "$work/zhome"
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 100 -y 20 9>&- \
    "env -i HOME=$work/zhome TERM=xterm PATH=$PATH zsh -f" || return 1
  tmux -L "$tmux_socket" send-keys -t 0 "autoload -Uz compinit && compinit -u -d $work/zhome/dump" Enter
  tmux -L "$tmux_socket" send-keys -t 0 "$line" Tab
  for ((i = 0; i < 600; i++)); do
    tmux -L "$tmux_socket" capture-pane -p | grep -qF -- "$want" && return 0
    sleep 0.05
  done
  tmux -L "$tmux_socket" capture-pane -p
  return 1
}
zsh_tab "veldox-settings set zi" "veldox-settings set zip=" >zsh-tab.out &&
  pass "zsh completes 'veldox-settings set zi' to 'zip='" || fail "zsh Tab: $(cat zsh-tab.out)"

# fish finds vendor completions only with its configuration read: a fresh
# home keeps the user's own out.
fish_out=$(HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data fish -c '
  for p in veldox-install veldox-settings veldox-keys veldox-form
    complete -C "$p --" >/dev/null
  end
  complete -C "veldox-settings s"' 2>&1)
[ $? = 0 ] && [ "$fish_out" = "$(printf 'set\nshow')" ] &&
  pass "fish loads the completion files and completes 'veldox-settings s'" ||
  fail "fish: $fish_out"

# The debug symbols of the four programs, split off into their own package.
dbgsym="$dist/veldox-tools-dbgsym_${version}_$arch.deb"
debug_files=$(dpkg-deb -c "$dbgsym" 2>/dev/null | grep -c '/usr/lib/debug/.build-id/.*\.debug$')
[ "$debug_files" = ${#programs[@]} ] && pass "veldox-tools-dbgsym holds the four programs' debug symbols" ||
  fail "$dbgsym holds $debug_files .debug files, not ${#programs[@]}"

if [ "$failures" = 0 ]; then
  echo "test-package: all checks passed"
else
  echo "test-package: $failures checks failed" >&2
  exit 1
fi
