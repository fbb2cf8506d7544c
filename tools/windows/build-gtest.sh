#!/usr/bin/env bash
# Builds GoogleTest for MinGW-w64 from Debian's googletest sources
# (/usr/src/googletest), once per package version, into the cache that
# build-qt.sh uses, and prints the installed prefix.
#
# Usage: tools/windows/build-gtest.sh [JOBS]
set -euo pipefail

. "$(dirname "$0")/common.sh"
version=$(dpkg-query -W -f='${Version}' googletest)
prefix=$cache/googletest-$version-mingw

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache"
work=$(mktemp -d "$cache/.googletest-$version.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Static libraries: the test programs then need no GoogleTest DLL, also
# when gtest_discover_tests runs them at build time.
cmake -S /usr/src/googletest -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON >&2
cmake --build "$work/build" -j "$jobs" >&2
DESTDIR="$work/stage" cmake --install "$work/build" >&2
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
touch "$prefix/.complete"
echo "$prefix"
