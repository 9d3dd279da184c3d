#!/usr/bin/env bash
# Builds the browser build's libraries with emscripten from Debian's source packages: zlib with
# minizip, libmikmod and SDL 1.2 (with the canvas and WebAudio drivers of tools/web/sdl). The
# sources come through apt (deb-src lines for the archive apt already uses, see setup.sh); the
# results go to PREFIX (include/, lib/, lib/pkgconfig/) and are rebuilt only when missing (SDL
# also when tools/web/sdl has changed).
# usage: build-deps.sh PREFIX
set -euo pipefail

prefix=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sources="$prefix/src"
jobs=$(nproc 2>/dev/null || echo 2)
cflags=(-O2 -w)

mkdir -p "$sources" "$prefix/include" "$prefix/lib/pkgconfig"

# Unpacks Debian's source package $1 into $sources once; prints its folder.
unpack() {
    local package=$1
    local folder
    folder=$(find "$sources" -maxdepth 1 -type d -name "$package-*" | head -1)
    if [ -z "$folder" ]; then
        # The newest version first, then the others the archive lists (an update's files may
        # be missing from a mirror while the release's are there).
        local version fetched=""
        for version in "" $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p'); do
            if (cd "$sources" && apt-get source --download-only "$package${version:+=$version}" >/dev/null 2>&1); then
                fetched=yes
                break
            fi
            rm -f "$sources/${package}_"*
        done
        [ -n "$fetched" ] ||
            { echo "apt-get source $package failed: are deb-src lines set up (tools/setup.sh test)?" >&2; exit 1; }
        (cd "$sources" && dpkg-source -x --no-check "$(ls "$package"_*.dsc | head -1)" >/dev/null)
        folder=$(find "$sources" -maxdepth 1 -type d -name "$package-*" | head -1)
    fi
    echo "$folder"
}

# Compiles the C files given after "--" into the static library $1 with the flags before "--".
compile_library() {
    local library=$1
    shift
    local flags=()
    while [ "$1" != "--" ]; do flags+=("$1"); shift; done
    shift
    local objects="$prefix/obj/$(basename "$library" .a)"
    rm -rf "$objects" && mkdir -p "$objects"
    printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c 'emcc "$@" -c "{}" -o "'"$objects"'/$(echo "{}" | tr / _).o"' _ "${flags[@]}"
    rm -f "$library"
    emar rcs "$library" "$objects"/*.o
}

write_pc() {  # name version libs [cflags]
    cat > "$prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$prefix
Name: $1
Description: $1 for emscripten
Version: $2
Libs: -L\${prefix}/lib $3
Cflags: -I\${prefix}/include ${4:-}
PC
}

if [ ! -f "$prefix/lib/libz.a" ]; then
    zlib=$(unpack zlib)
    cp "$zlib"/zlib.h "$zlib"/zconf.h "$prefix/include/"
    compile_library "$prefix/lib/libz.a" "${cflags[@]}" -- \
        $(cd "$zlib" && for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do echo "$zlib/$f.c"; done)
    mkdir -p "$prefix/include/minizip"
    cp "$zlib"/contrib/minizip/{unzip.h,ioapi.h,crypt.h} "$prefix/include/minizip/"
    compile_library "$prefix/lib/libminizip.a" "${cflags[@]}" -I"$prefix/include" -DIOAPI_NO_64 -- \
        "$zlib/contrib/minizip/unzip.c" "$zlib/contrib/minizip/ioapi.c"
fi
write_pc zlib 1.2.13 -lz
write_pc minizip 1.2.13 "-lminizip -lz" "-I\${prefix}/include/minizip"

if [ ! -f "$prefix/lib/libmikmod.a" ]; then
    mikmod=$(unpack libmikmod)
    emcmake cmake -Wno-dev -S "$mikmod" -B "$prefix/obj/mikmod-build" -DCMAKE_BUILD_TYPE=Release \
        -DENABLE_STATIC=1 -DENABLE_THREADS=0 -DENABLE_DL=0 -DENABLE_ALSA=0 -DENABLE_OSS=0 \
        -DENABLE_PULSE=0 -DENABLE_SNDIO=0 -DENABLE_SDL=0 -DENABLE_OPENAL=0 -DENABLE_STDOUT=0 -DENABLE_PIPE=0 \
        -DENABLE_AIFF=0 -DENABLE_WAV=0 -DENABLE_RAW=0 -DENABLE_SIMD=0 >/dev/null 2>&1
    cmake --build "$prefix/obj/mikmod-build" -j "$jobs" --target mikmod-static >/dev/null
    cp "$(find "$prefix/obj/mikmod-build" -name 'libmikmod*.a' | head -1)" "$prefix/lib/libmikmod.a"
    cp "$mikmod/include/mikmod.h" "$prefix/include/"
fi
write_pc libmikmod 3.3.11 -lmikmod

# Rebuilt also when this project's SDL files (configuration, drivers) have changed.
if [ ! -f "$prefix/lib/libsdl12web.a" ] || [ -n "$(find "$here/sdl" -newer "$prefix/lib/libsdl12web.a")" ]; then
    sdl=$(unpack libsdl1.2)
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
    compile_library "$prefix/lib/libsdl12web.a" "${cflags[@]}" -I"$prefix/include/SDL" -I"$sdl/src" \
        -I"$sdl/src/video" -I"$sdl/src/audio" -I"$sdl/src/events" -I"$sdl/src/thread" \
        -I"$sdl/src/thread/generic" -I"$sdl/src/timer" -DDUMMY_bootstrap=WEBVIDEO_bootstrap \
        -DDUMMYAUD_bootstrap=WEBAUDIO_bootstrap -- "${files[@]}"
fi
write_pc sdl 1.2.15 -lsdl12web "-I\${prefix}/include/SDL -D_GNU_SOURCE=1"
