#!/usr/bin/env bash
# Builds the Windows x64 folder: the libraries from Debian's source packages into OUT_DIR/deps
# (once), then the demo with mingw-w64 into OUT_DIR, with data.pak of the native build.
# OUT_DIR/release-files.txt lists what a viewer's folder holds, OUT_DIR/licenses.txt where the
# licence of each third-party part lies. OUT_DIR is build-windows/ of the tree unless given.
# usage: tools/windows/build.sh NATIVE_BUILD_DIR [OUT_DIR]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: tools/windows/build.sh NATIVE_BUILD_DIR [OUT_DIR]" >&2; exit 2; }
native=$(cd "$1" && pwd)
out=$(mkdir -p "${2:-$here/build-windows}" && cd "${2:-$here/build-windows}" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

bash "$here/tools/windows/build-deps.sh" "$out/deps"
cmake -S "$here" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DORBIVOLTA_NATIVE_BUILD="$native" >/dev/null
cmake --build "$out" -j "$jobs"
