#!/usr/bin/env bash
# Builds the Windows x64 build's libraries with mingw-w64 from Debian's source packages: SDL 1.2
# (windib and DirectX video, DirectSound and waveout audio) and libmikmod (its nosound driver
# only: the demo mixes in SDL's callback) as DLLs, zlib, zlib's minizip reader and SDL_image's
# TGA reader as static libraries, fetched and compiled as tools/debian-source.sh does for every build. The downloaded
# source packages stay in PREFIX/src; the results go to PREFIX (bin/ for the DLLs, include/, lib/,
# lib/pkgconfig/) and are rebuilt only when missing; PREFIX/build.log has the output.
# usage: build-deps.sh PREFIX
set -euo pipefail

prefix=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host=x86_64-w64-mingw32
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
log="$prefix/build.log"
cc=$host-gcc
ar=$host-ar

source "$here/../debian-source.sh"
prefix=$(path_without_spaces "$prefix")
mkdir -p "$prefix/bin" "$prefix/include" "$prefix/lib/pkgconfig"

build_zlib_and_minizip

if [ ! -f "$prefix/bin/libmikmod-3.dll" ]; then
    echo "libmikmod for $host"
    mikmod=$(unpack_debian_source libmikmod)
    rm -rf "$prefix/obj/mikmod" && mkdir -p "$prefix/obj/mikmod"
    (cd "$prefix/obj/mikmod" &&
        quietly "$mikmod/configure" --host="$host" --prefix="$prefix" --disable-static --enable-shared \
            --disable-alldrv --disable-threads --disable-dl CFLAGS="-O2 -w -ffile-prefix-map=$prefix=deps" &&
        quietly make -j "$jobs" && quietly make install)
    # As a viewer gets it: without symbols.
    "$host-strip" --strip-unneeded "$prefix/bin/libmikmod-3.dll"
fi

if [ ! -f "$prefix/bin/SDL.dll" ]; then
    echo "SDL 1.2 for $host"
    sdl=$(unpack_debian_source libsdl1.2)
    rm -rf "$prefix/obj/sdl" && mkdir -p "$prefix/obj/sdl"
    (cd "$prefix/obj/sdl" &&
        quietly "$sdl/configure" --host="$host" --prefix="$prefix" --disable-static --enable-shared \
            --disable-rpath CFLAGS="-O2 -w -ffile-prefix-map=$prefix=deps" &&
        quietly make -j "$jobs" && quietly make install)
    "$host-strip" --strip-unneeded "$prefix/bin/SDL.dll"
fi

build_sdl_image_tga
# With mingw-w64's runtime and GCC's, linked into the executable.
write_source_list mingw-w64-x86-64-dev gcc-mingw-w64-x86-64-posix-runtime

# The folder may have been moved since the libraries were built: pkg-config looks here.
sed -i "s|^prefix=.*|prefix=$prefix|" "$prefix"/lib/pkgconfig/*.pc
