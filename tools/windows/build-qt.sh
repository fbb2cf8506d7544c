#!/usr/bin/env bash
# Builds Qt 6 base for MinGW-w64 from Debian's own qt6-base source package,
# once per source version, into a cache outside any work tree, and prints the
# installed prefix. Debian's host tools (moc, rcc, uic from qt6-base-dev-tools)
# are used as they are, so the source version is the one they come from.
#
# Usage: tools/windows/build-qt.sh [JOBS]
# Cache: $PATAMOKO_WINDOWS_CACHE (default /var/cache/patamoko-windows, or
# ~/.cache/patamoko-windows for a user who cannot write there)
set -euo pipefail

. "$(dirname "$0")/common.sh"

version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)
upstream=${version%%+*}
upstream=${upstream%%-*}

# What the game uses of Qt base is Core, Gui, Widgets and Test with the windows
# and offscreen platforms; everything it does not use is off (dynamicgl too:
# the windows platform would still ask for OpenGL through it). The image and
# text libraries are Qt's bundled copies: MinGW has none of its own.
features=(
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_dynamicgl=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_pcre2=OFF
)
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  "${features[@]}"
)
# Another set of options or compilers is another cache entry, as another
# source version is.
recipe=$(printf '%s\n' "${options[@]}" | cat - <(grep -v "^ *#" "$toolchain") | sha256sum | cut -c1-8)
prefix=$cache/qt6-base-$version-mingw-$recipe

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# Everything is built under a scratch directory next to the cache entry and
# installed with DESTDIR; only a finished install is renamed into place, so
# an interrupted build never looks like a good one.
mkdir -p "$cache"
work=$(mktemp -d "$cache/.qt6-base-$version.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "Qt $version for MinGW: fetching the source" >&2
apt-get source --download-only "qt6-base=$version" >&2
dpkg-source -x --no-check qt6-base_"$version".dsc src >&2

start=$(date +%s)
cmake -S src -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >&2
configured=$(date +%s)
cmake --build build -j "$jobs" >&2
built=$(date +%s)
DESTDIR="$work/stage" cmake --install build >&2
echo "Qt $upstream for MinGW: configure $((configured - start)) s, build $((built - configured)) s at -j$jobs" >&2

rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
touch "$prefix/.complete"
echo "$prefix"
