#!/usr/bin/env bash
# Installs the Debian packages a target needs, and nothing when all are there.
# Usage: tools/install-deps.sh run|test|windows
set -euo pipefail

build_pkgs=(g++ make cmake ninja-build qt6-base-dev libgl-dev libx11-dev fonts-ipafont-gothic)
test_pkgs=(libgtest-dev python3 xvfb openbox numlockx desktop-file-utils appstream
  binutils-mingw-w64-x86-64 clang-format dpkg-dev file dbus-daemon dbus-x11 python3-pil lintian
  librsvg2-bin python3-xlib at-spi2-core python3-pyatspi icewm x11-xserver-utils)

# The Windows build: MinGW (posix threads), Debian's Qt host tools and the
# qt6-base source package, GoogleTest's sources, Wine, NSIS.
windows_pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix qt6-base-dev-tools
  googletest wine wine64 nsis dpkg-dev)

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# apt-get source needs the source lists of the release that is installed.
add_source_lists() {
  local list=/etc/apt/sources.list.d/debian-src.sources
  apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base$' && return 0
  if [ ! -f "$list" ]; then
    echo "Adding $list (deb-src, for apt-get source qt6-base)"
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
      "Suites: bookworm bookworm-updates" "Components: main" \
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
      "${sudo[@]}" tee "$list" >/dev/null
  fi
  "${sudo[@]}" apt-get update
}

case "${1:-}" in
run) wanted=("${build_pkgs[@]}") ;;
test) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
windows)
  add_source_lists
  wanted=("${build_pkgs[@]}" "${test_pkgs[@]}" "${windows_pkgs[@]}")
  ;;
*)
  echo "usage: $0 run|test|windows" >&2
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
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
