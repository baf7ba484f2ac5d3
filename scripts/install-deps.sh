#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build, the program and the tests need;
# only what is missing, so a second run is quick. Arguments name further
# packages to install the same way.
set -euo pipefail

packages=(
  build-essential cmake pkg-config libxcb1-dev libsm-dev libice-dev libwayland-dev libegl-dev libfontconfig-dev
  qt6-base-dev qt6-qpa-plugins qt6-wayland
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  xvfb openbox x11-utils xdotool wmctrl imagemagick
  fonts-arphic-uming fonts-dejavu-core
  clang libclang-rt-14-dev
  libfuse3-dev fuse3
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
