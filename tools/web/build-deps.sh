#!/usr/bin/env bash
# Builds the browser build's libraries with emscripten from Debian's source packages: zlib with
# minizip, libmikmod, SDL 1.2 (with the canvas and WebAudio drivers of tools/web/sdl) and
# SDL_image's TGA reader, fetched and compiled as tools/debian-source.sh does for every build.
# The downloaded source packages stay in PREFIX/src; the results go to PREFIX (include/, lib/,
# lib/pkgconfig/) and are rebuilt only when missing (SDL also when tools/web/sdl has changed);
# PREFIX/build.log has the output.
# usage: build-deps.sh PREFIX
set -euo pipefail

prefix=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
log="$prefix/build.log"
cc=emcc
ar=emar

source "$here/../debian-source.sh"
prefix=$(path_without_spaces "$prefix")
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"

build_zlib_and_minizip

if [ ! -f "$prefix/lib/libmikmod.a" ]; then
    echo "libmikmod"
    mikmod=$(unpack_debian_source libmikmod)
    quietly emcmake cmake -Wno-dev -S "$mikmod" -B "$prefix/obj/mikmod-build" -DCMAKE_BUILD_TYPE=Release \
        -DENABLE_STATIC=1 -DENABLE_THREADS=0 -DENABLE_DL=0 -DENABLE_ALSA=0 -DENABLE_OSS=0 \
        -DENABLE_PULSE=0 -DENABLE_SNDIO=0 -DENABLE_SDL=0 -DENABLE_OPENAL=0 -DENABLE_STDOUT=0 -DENABLE_PIPE=0 \
        -DENABLE_AIFF=0 -DENABLE_WAV=0 -DENABLE_RAW=0 -DENABLE_SIMD=0
    quietly cmake --build "$prefix/obj/mikmod-build" -j "$jobs" --target mikmod-static
    cp "$(find "$prefix/obj/mikmod-build" -name 'libmikmod*.a' | head -1)" "$prefix/lib/libmikmod.a"
    cp "$mikmod/include/mikmod.h" "$prefix/include/"
fi
write_pc libmikmod "libmikmod for emscripten" 3.3.11 -lmikmod

# Rebuilt also when this project's SDL files (configuration, drivers) have changed.
if [ ! -f "$prefix/lib/libsdl12web.a" ] || [ -n "$(find "$here/sdl" -newer "$prefix/lib/libsdl12web.a")" ]; then
    echo "SDL 1.2 with the page's drivers"
    sdl=$(unpack_debian_source libsdl1.2)
    mkdir -p "$prefix/include/SDL"
    cp "$sdl"/include/*.h "$prefix/include/SDL/"
    cp "$here/sdl/SDL_config.h" "$prefix/include/SDL/SDL_config.h"
    files=()
    for f in SDL.c SDL_error.c SDL_fatal.c audio/SDL_audio.c audio/SDL_audiocvt.c audio/SDL_mixer.c \
             audio/SDL_wave.c cdrom/SDL_cdrom.c cdrom/dummy/SDL_syscdrom.c cpuinfo/SDL_cpuinfo.c \
             events/SDL_active.c events/SDL_events.c events/SDL_expose.c events/SDL_keyboard.c \
             events/SDL_mouse.c events/SDL_quit.c events/SDL_resize.c file/SDL_rwops.c \
             joystick/SDL_joystick.c joystick/dummy/SDL_sysjoystick.c loadso/dummy/SDL_sysloadso.c \
             stdlib/SDL_getenv.c stdlib/SDL_iconv.c stdlib/SDL_malloc.c stdlib/SDL_qsort.c \
             stdlib/SDL_stdlib.c stdlib/SDL_string.c thread/SDL_thread.c thread/generic/SDL_syscond.c \
             thread/generic/SDL_sysmutex.c thread/generic/SDL_syssem.c thread/generic/SDL_systhread.c \
             timer/SDL_timer.c timer/unix/SDL_systimer.c video/SDL_blit.c video/SDL_blit_0.c \
             video/SDL_blit_1.c video/SDL_blit_A.c video/SDL_blit_N.c video/SDL_bmp.c \
             video/SDL_cursor.c video/SDL_gamma.c video/SDL_pixels.c video/SDL_RLEaccel.c \
             video/SDL_stretch.c video/SDL_surface.c video/SDL_video.c video/SDL_yuv.c \
             video/SDL_yuv_sw.c; do
        files+=("$sdl/src/$f")
    done
    files+=("$here/sdl/SDL_webvideo.c" "$here/sdl/SDL_webaudio.c")
    compile_library "$prefix/lib/libsdl12web.a" -I"$prefix/include/SDL" -I"$sdl/src" \
        -I"$sdl/src/video" -I"$sdl/src/audio" -I"$sdl/src/events" -I"$sdl/src/thread" \
        -I"$sdl/src/thread/generic" -I"$sdl/src/timer" -DDUMMY_bootstrap=WEBVIDEO_bootstrap \
        -DDUMMYAUD_bootstrap=WEBAUDIO_bootstrap -- "${files[@]}"
fi
write_pc sdl "SDL 1.2 for emscripten" 1.2.15 -lsdl12web "-I\${prefix}/include/SDL -D_GNU_SOURCE=1"

build_sdl_image_tga
# With emscripten's C and C++ runtimes, compiled into the program.
write_source_list emscripten
