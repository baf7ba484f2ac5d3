#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package and checks it:
#
#   bash scripts/package.sh                  build-package/cubedemo4_<version>_<arch>.deb
#   bash scripts/package.sh --install-test   also installs it with apt, starts the
#                                            installed desktop entry's command on a
#                                            virtual display, and removes it again
#
# A Release build with Debian's hardening flags goes into build-package/, cpack
# makes the package, and the script fails when lintian reports an error or a
# warning, when the installed metadata does not validate, or when the
# package's contents (mode, owner, path) differ from data/package-files.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-package

install_test=0
for arg in "$@"; do
  case $arg in
    --install-test) install_test=1 ;;
    *) echo "usage: $0 [--install-test]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh dpkg-dev file binutils man-db lintian appstream desktop-file-utils

# Files and directories made here go into the package with these modes.
umask 022

# Debian's hardening flags; optimisation and debug info are left to the
# Release build type (the binary is stripped anyway). CMake does not read
# CPPFLAGS, so they join CXXFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCUBEDEMO_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j2
(cd "$build" && cpack -G DEB)

debs=("$build"/cubedemo4_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
  echo "expected one cubedemo4 package in $build" >&2
  exit 1
fi
deb=${debs[0]}
echo "== $deb"
dpkg-deb --info "$deb"

failed=0

echo "== lintian"
lintian --info --display-level ">=pedantic" --fail-on error,warning "$deb" || failed=1

echo "== contents"
expected=$root/data/package-files.txt
actual=$build/package-files.txt
# Mode, owner and path of every entry; sizes and times change between builds.
dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3,3 >"$actual"
if ! diff -u <(grep -v '^#' "$expected") "$actual"; then
  echo "package contents differ from data/package-files.txt (see the diff above)" >&2
  failed=1
fi

echo "== installed metadata"
tree=$build/package-root
rm -rf "$tree"
dpkg-deb --extract "$deb" "$tree"
desktop-file-validate "$tree"/usr/share/applications/*.desktop || failed=1
# Checks the metainfo together with the desktop entry and icons it points at.
appstreamcli validate-tree --no-net --strict "$tree" || failed=1

if ((failed)); then
  echo "package checks failed" >&2
  exit 1
fi

if ((install_test)); then
  bash scripts/package-install-test.sh "$deb"
fi
echo "Package: $deb"
