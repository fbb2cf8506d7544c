# What the two cache builds share; sourced by build-qt.sh and build-gtest.sh.
# Sets: toolchain (the MinGW toolchain file), jobs, cache.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain=$(cd "$here/../../cmake" && pwd)/mingw-w64-x86_64.cmake
jobs=${1:-$(nproc)}
cache=${PATAMOKO_WINDOWS_CACHE:-/var/cache/patamoko-windows}
# A user who cannot write there keeps the cache in his own.
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/patamoko-windows
fi
