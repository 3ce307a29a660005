#!/usr/bin/env bash
# uninstall.sh BUILD PREFIX: removes the files that `cmake --install BUILD
# --prefix PREFIX` (make install) puts there, and nothing else. The list is
# not kept from the install, which may have been to another prefix: the
# build is installed again into a scratch folder (DESTDIR) with the same
# prefix, and each file found there is removed from the real place. Folders
# stay, as make uninstall leaves them elsewhere: they may hold other things.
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
echo "-- $removed files removed from $prefix"
