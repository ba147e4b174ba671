#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run
# again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache git pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libstb-dev
  libsdl2-dev libimgui-dev
  xvfb xauth libxtst6 libgl1-mesa-dri libgl-dev mesa-utils
  cc65 python3
  # The fonts the build puts into assets/fonts, and the subsetter that cuts
  # the Japanese one.
  fonts-lato fonts-noto-core fonts-noto-cjk fonttools
  # The country flags the build assembles into the launcher's flag sheet.
  famfamfam-flag-png
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
