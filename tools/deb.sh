#!/usr/bin/env bash
# deb.sh [OUT]: builds the Debian packages veldox-tools and libveldox-form-dev
# (with veldox-tools' split-off debug symbols) and the Ansible collection's
# archive into OUT (default dist/), then runs lintian on the packages.
#
# The packages are built with Debian's own tool chain (debian/, debhelper,
# dpkg-buildpackage -b -us -uc) from a copy of the source tree under
# build-deb/: the tree as it stands (tracked files and new ones git does not
# ignore), never a build folder of make test's. debian/changelog is written
# into that copy from cli/version.h, so the version is written once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/dist}")
jobs=${JOBS:-$(nproc)}
cd "$root"

version=$(sed -n 's/^#define VELDOX_VERSION "\([0-9.]*\)"$/\1/p' cli/version.h)
if [ -z "$version" ]; then
  echo "deb: cli/version.h: no line #define VELDOX_VERSION \"X.Y.Z\"" >&2
  exit 1
fi
collection_version=$(sed -n 's/^version: *\([0-9.]*\) *$/\1/p' ansible/galaxy.yml)
if [ "$collection_version" != "$version" ]; then
  echo "deb: ansible/galaxy.yml: version ${collection_version:-missing}, but cli/version.h says $version" >&2
  exit 1
fi

work=$root/build-deb
src=$work/veldox-install-$version
rm -rf "$work"
mkdir -p "$src" "$out"
echo "== deb: copying the source tree to $src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -c -o --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -C "$src" -xf -
else
  tar --exclude='./build*' --exclude=./dist -cf - . | tar -C "$src" -xf -
fi
rm -rf "$src/debian/changelog"

# One entry for this version, dated as the commit it is built from (the
# build's SOURCE_DATE_EPOCH, so the same commit gives the same files).
if date=$(git log -1 --format=%cD 2>/dev/null) && [ -n "$date" ]; then
  what="Built from commit $(git rev-parse --short=12 HEAD)"
  git diff --quiet HEAD 2>/dev/null || what="$what, with local changes"
else
  date=$(date -R)
  what="Built from a source tree outside git"
fi
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
cat >"$src/debian/changelog" <<CHANGELOG
veldox-install ($version) unstable; urgency=medium

  * Release $version. $what.

 -- $maintainer  $date
CHANGELOG

echo "== deb: dpkg-buildpackage -b -us -uc (version $version)"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -b -us -uc) \
  >"$work/build.log" 2>&1 || {
  tail -n 60 "$work/build.log" >&2
  echo "deb: dpkg-buildpackage failed; the whole log is $work/build.log" >&2
  exit 1
}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
rm -f "$out"/veldox-tools_*.deb "$out"/veldox-tools-dbgsym_*.deb "$out"/libveldox-form-dev_*.deb \
  "$out"/veldox-settings-*.tar.gz
mv "$work"/veldox-tools_"${version}"_"$arch".deb "$work"/libveldox-form-dev_"${version}"_"$arch".deb "$out"/
mv "$work"/veldox-tools-dbgsym_"${version}"_"$arch".deb "$out"/

echo "== deb: the Ansible collection"
ansible-galaxy collection build ansible --output-path "$out" >/dev/null

echo "== deb: lintian"
lintian --fail-on error,warning --info \
  "$out"/veldox-tools_"${version}"_"$arch".deb "$out"/libveldox-form-dev_"${version}"_"$arch".deb
ls -l "$out"
