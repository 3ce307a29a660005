#!/usr/bin/env bash
# uninstall.sh BUILD PREFIX: removes the files that `cmake --install BUILD
# --prefix PREFIX` (make install) puts there, and nothing else. The list is
# not kept from the install, which may have been to another prefix: the
# build is installed again into a scratch folder (DESTDIR) with the same
# prefix, and each file found there is removed from the real place. Then
# the package's own folders (those named after it, such as include/veldox
# and lib/cmake/VeldoxForm, and the folders inside them) go where nothing
# is left in them; shared ones (bin, share/man/man1...) stay, as they may
# hold other things.
set -euo pipefail
if [ $# -ne 2 ] || [ -z "$2" ]; then
  echo "usage: uninstall.sh BUILD PREFIX" >&2
  exit 2
fi
build=$1
prefix=$2
case $prefix in
  /*) ;;
  *) prefix=$(pwd)/$prefix ;;
esac
scratch=$(mktemp -d "${TMPDIR:-/tmp}/veldox-uninstall.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
removed=0
while IFS= read -r -d '' staged; do
  installed=${staged#"$scratch"}
  if [ -e "$installed" ] || [ -L "$installed" ]; then
    rm -f -- "$installed"
    echo "-- Removed: $installed"
    removed=$((removed + 1))
  fi
done < <(find "$scratch" \( -type f -o -type l \) -print0)
shopt -s nocasematch
while IFS= read -r -d '' staged; do
  relative=${staged#"$scratch$prefix"}
  [[ $relative == *veldox* ]] || continue
  installed=$prefix$relative
  if [ -d "$installed" ] && [ ! -L "$installed" ] && [ -z "$(ls -A -- "$installed")" ]; then
    rmdir -- "$installed"
    echo "-- Removed: $installed/"
  fi
done < <(find "$scratch$prefix" -mindepth 1 -depth -type d -print0)
echo "-- $removed files removed from $prefix"
