#!/usr/bin/env bash
# Builds the Windows x64 build's libraries with mingw-w64 from Debian's source packages: SDL 1.2
# (windib and DirectX video, DirectSound and waveout audio) and libmikmod (its nosound driver
# only: the demo mixes in SDL's callback) as DLLs, zlib and zlib's minizip reader as static
# libraries. The downloaded source packages stay in PREFIX/src; the results go to PREFIX
# (bin/ for the DLLs, include/, lib/, lib/pkgconfig/) and are rebuilt only when missing.
# usage: build-deps.sh PREFIX
set -euo pipefail

prefix=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sources="$prefix/src"
host=x86_64-w64-mingw32
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
log="$prefix/build.log"
# Reproducible: the sources' folder written as deps/src in what is compiled (assertions' __FILE__).
cflags="-O2 -w -ffile-prefix-map=$prefix=deps"

source "$here/debian-source.sh"
mkdir -p "$sources" "$prefix/bin" "$prefix/include" "$prefix/lib/pkgconfig"

# Runs a build step with its output in the log; on failure shows the log's end.
quietly() {
    if ! "$@" >>"$log" 2>&1; then
        echo "failed: $* (the end of $log:)" >&2
        tail -30 "$log" >&2
        exit 1
    fi
}

# Compiles the C files given after "--" into the static library $1 with the flags before "--".
compile_library() {
    local library=$1
    shift
    local flags=()
    while [ "$1" != "--" ]; do flags+=("$1"); shift; done
    shift
    local objects="$prefix/obj/$(basename "$library" .a)" file
    rm -rf "$objects" && mkdir -p "$objects"
    for file in "$@"; do
        quietly "$host-gcc" $cflags "${flags[@]}" -c "$file" -o "$objects/$(basename "$file" .c).o"
    done
    rm -f "$library"
    quietly "$host-ar" rcs "$library" "$objects"/*.o
}

if [ ! -f "$prefix/lib/libz.a" ] || [ ! -f "$prefix/lib/libminizip.a" ]; then
    echo "zlib and minizip for $host"
    zlib=$(unpack_debian_source "$sources" zlib)
    cp "$zlib"/zlib.h "$zlib"/zconf.h "$prefix/include/"
    mkdir -p "$prefix/include/minizip"
    cp "$zlib"/contrib/minizip/{unzip.h,ioapi.h,crypt.h} "$prefix/include/minizip/"
    compile_library "$prefix/lib/libz.a" -- \
        $(for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do echo "$zlib/$f.c"; done)
    compile_library "$prefix/lib/libminizip.a" -I"$prefix/include" -DIOAPI_NO_64 -- \
        "$zlib/contrib/minizip/unzip.c" "$zlib/contrib/minizip/ioapi.c"
fi
cat > "$prefix/lib/pkgconfig/zlib.pc" <<PC
prefix=$prefix
Name: zlib
Description: zlib for $host, static
Version: 1.2.13
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
PC
cat > "$prefix/lib/pkgconfig/minizip.pc" <<PC
prefix=$prefix
Name: minizip
Description: zlib's minizip reader for $host, static
Version: 1.2.13
Libs: -L\${prefix}/lib -lminizip -lz
Cflags: -I\${prefix}/include/minizip -I\${prefix}/include
PC

if [ ! -f "$prefix/bin/libmikmod-3.dll" ]; then
    echo "libmikmod for $host"
    mikmod=$(unpack_debian_source "$sources" libmikmod)
    rm -rf "$prefix/obj/mikmod" && mkdir -p "$prefix/obj/mikmod"
    (cd "$prefix/obj/mikmod" &&
        quietly "$mikmod/configure" --host="$host" --prefix="$prefix" --disable-static --enable-shared \
            --disable-alldrv --disable-threads --disable-dl CFLAGS="$cflags" &&
        quietly make -j "$jobs" && quietly make install)
    # As a viewer gets it: without symbols.
    "$host-strip" --strip-unneeded "$prefix/bin/libmikmod-3.dll"
fi

if [ ! -f "$prefix/bin/SDL.dll" ]; then
    echo "SDL 1.2 for $host"
    sdl=$(unpack_debian_source "$sources" libsdl1.2)
    rm -rf "$prefix/obj/sdl" && mkdir -p "$prefix/obj/sdl"
    (cd "$prefix/obj/sdl" &&
        quietly "$sdl/configure" --host="$host" --prefix="$prefix" --disable-static --enable-shared \
            --disable-rpath CFLAGS="$cflags" &&
        quietly make -j "$jobs" && quietly make install)
    "$host-strip" --strip-unneeded "$prefix/bin/SDL.dll"
fi

# The folder may have been moved since the libraries were built: pkg-config looks here.
sed -i "s|^prefix=.*|prefix=$prefix|" "$prefix"/lib/pkgconfig/*.pc
