#!/usr/bin/env bash
# Builds the libraries the Linux archive ships in place of Debian's binary packages, from
# Debian's source packages (fetched as tools/debian-source.sh does for every build):
#   - SDL 2 with every video and audio back-end loaded at run time: X11, Wayland, PulseAudio
#     (and PipeWire's server through it), ALSA and OSS. It links only the C library; on a desktop
#     that has none of them it names what it looked for (SDL_Init's error). sdl12-compat, which
#     the program links, loads it from beside itself.
#   - libmikmod with no output driver of its own (the demo mixes in SDL's audio callback), so
#     it links neither PulseAudio nor ALSA nor OpenAL.
#   - SDL_image 1.2 with its TGA reader only, which needs no picture library.
# Built once into PREFIX/lib (rebuilt only when missing); the sources stay in PREFIX/src and the
# build's output goes to PREFIX/build.log. The -dev packages of X11, Wayland, PulseAudio and
# ALSA give the headers only (tools/setup.sh installs them).
# usage: build-deps.sh PREFIX
set -euo pipefail

prefix=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
log="$prefix/build.log"
cc=gcc
ar=ar

source "$here/../debian-source.sh"
prefix=$(path_without_spaces "$prefix")
mkdir -p "$prefix/lib"

if [ ! -f "$prefix/lib/libSDL2-2.0.so.0" ]; then
    echo "SDL 2 with its back-ends loaded at run time"
    sdl2=$(unpack_debian_source libsdl2)
    rm -rf "$prefix/obj/sdl2" && mkdir -p "$prefix/obj/sdl2"
    (cd "$prefix/obj/sdl2" &&
        quietly "$sdl2/configure" --prefix="$prefix" --disable-static --enable-shared --disable-rpath \
            --enable-video-x11 --enable-x11-shared --enable-video-wayland --enable-wayland-shared \
            --disable-libdecor --disable-video-kmsdrm --disable-video-vulkan \
            --enable-pulseaudio --enable-pulseaudio-shared --enable-alsa --enable-alsa-shared --enable-oss \
            --disable-pipewire --disable-jack --disable-sndio --disable-esd --disable-arts --disable-nas \
            --disable-fusionsound --disable-libsamplerate --disable-dbus --disable-ibus --disable-fcitx \
            --disable-hidapi --disable-libudev CFLAGS="-O2 -w -ffile-prefix-map=$prefix=deps" &&
        quietly make -j "$jobs" && quietly make install)
    # As a viewer gets it: without symbols.
    strip --strip-unneeded "$(readlink -f "$prefix/lib/libSDL2-2.0.so.0")"
fi

if [ ! -f "$prefix/lib/libmikmod.so.3" ]; then
    echo "libmikmod without output drivers"
    mikmod=$(unpack_debian_source libmikmod)
    rm -rf "$prefix/obj/mikmod" && mkdir -p "$prefix/obj/mikmod"
    (cd "$prefix/obj/mikmod" &&
        quietly "$mikmod/configure" --prefix="$prefix" --disable-static --enable-shared \
            --disable-alldrv --disable-dl CFLAGS="-O2 -w -ffile-prefix-map=$prefix=deps" &&
        quietly make -j "$jobs" && quietly make install)
    strip --strip-unneeded "$(readlink -f "$prefix/lib/libmikmod.so.3")"
fi

if [ ! -f "$prefix/lib/libSDL_image-1.2.so.0" ]; then
    echo "SDL_image 1.2 with its TGA reader only"
    image=$(unpack_debian_source sdl-image1.2 upstream-if-needed)
    # The one function the program calls (IMG_LoadTGA_RW), over sdl12-compat's SDL 1.2; the
    # same soname as Debian's build, which the program was linked against.
    quietly gcc -O2 -w -fPIC -shared -DLOAD_TGA $(pkg-config --cflags sdl) "$image/IMG_tga.c" \
        -Wl,-soname,libSDL_image-1.2.so.0 $(pkg-config --libs sdl) -o "$prefix/lib/libSDL_image-1.2.so.0"
    strip --strip-unneeded "$prefix/lib/libSDL_image-1.2.so.0"
fi
