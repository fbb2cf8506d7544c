#!/usr/bin/env bash
# Installs the Debian packages a target needs, and nothing when all are there.
# Usage: tools/install-deps.sh run|test
set -euo pipefail

build_pkgs=(g++ make cmake ninja-build qt6-base-dev libgl-dev libx11-dev fonts-ipafont-gothic)
test_pkgs=(libgtest-dev qt6-base-private-dev python3 xvfb openbox numlockx desktop-file-utils appstream
  binutils-mingw-w64-x86-64 clang-format dpkg-dev file dbus-daemon dbus-x11 python3-pil lintian
  librsvg2-bin python3-xlib at-spi2-core python3-pyatspi icewm x11-xserver-utils
  weston xwayland qt6-wayland kwin-x11)

case "${1:-}" in
run) wanted=("${build_pkgs[@]}") ;;
test) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
*)
  echo "usage: $0 run|test" >&2
  exit 2
  ;;
esac

# A package waiting for its triggers to run is installed all the same.
missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  case "$status" in
  installed | triggers-pending | triggers-awaited) ;;
  *) missing+=("$p") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
