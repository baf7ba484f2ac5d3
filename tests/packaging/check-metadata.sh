#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the installed metadata in data/ without building a package.
#
#   check-metadata.sh desktop|metainfo|manpage|consistency SOURCE_DIR PROJECT_VERSION
#
# desktop, metainfo and manpage run their validator and exit 77 (skipped)
# when it is not installed; consistency needs nothing but bash.
set -euo pipefail
check=$1
data=$2/data
version=$3
metainfo=$data/io.github.cubedemo4.CubeDemo4.metainfo.xml
desktop=$data/cubedemo4.desktop
skip=77

fail() { echo "FAIL: $*" >&2; exit 1; }
# need TOOL PACKAGE: exits 77 (skipped), saying why, unless TOOL is installed.
need() { command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed ($2)"; exit $skip; }; }

# Width and height of a PNG from its IHDR chunk, as "WxH".
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  echo "${w}x${h}"
}

case $check in
  desktop)
    need desktop-file-validate desktop-file-utils
    # It prints hints as well as errors; anything printed fails.
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "$out"
    [[ -z $out ]] || fail "$out"
    ;;
  metainfo)
    need appstreamcli appstream
    appstreamcli validate --no-net --strict --explain "$metainfo"
    ;;
  manpage)
    need man man-db
    # The same run lintian makes: groff's warnings go to stderr.
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$data/cubedemo4.6" 2>&1 >/dev/null) ||
      fail "man could not format the page: $out"
    [[ -z $out ]] || fail "$out"
    ;;
  consistency)
    # The metainfo file is named after its id.
    id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
    [[ $(basename "$metainfo") == "$id.metainfo.xml" ]] || fail "metainfo id $id does not match its file name"

    # The launchable names the desktop entry that is installed.
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [[ $launchable == "$(basename "$desktop")" ]] || fail "launchable $launchable is not $(basename "$desktop")"

    # The newest release and the Debian changelog carry the project's version.
    release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
    [[ $release == "$version" ]] || fail "newest metainfo release is $release, the project is $version"
    changelog=$(sed -n '1s/^cubedemo4 (\([^)]*\)).*/\1/p' "$data/debian/changelog")
    [[ $changelog == "$version" ]] || fail "data/debian/changelog starts with ${changelog:-no entry}, the project is $version"

    # The icon the entry names exists as SVG and at every PNG size, each
    # PNG as large as its directory says.
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [[ -f $data/$icon.svg ]] || fail "no $icon.svg for Icon=$icon"
    for size in 16 24 32 48 64 128 256; do
      png=$data/icons/${size}x${size}/$icon.png
      [[ -f $png ]] || fail "missing $png"
      [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$png is not a PNG"
      [[ $(png_size "$png") == "${size}x${size}" ]] || fail "$png is $(png_size "$png")"
    done

    # The screenshot the metainfo points at is in the repository.
    shot=$(sed -n 's:.*<image>.*/main/\(.*\)</image>.*:\1:p' "$metainfo")
    [[ -n $shot && -f $2/$shot ]] || fail "screenshot ${shot:-?} is not in the repository"
    ;;
  *)
    fail "unknown check $check"
    ;;
esac
