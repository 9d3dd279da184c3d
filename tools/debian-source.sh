# Libraries compiled from Debian's source packages: sourced by the browser build's and the
# Windows build's tools/*/build-deps.sh. The sources come through apt (deb-src lines for the
# archive apt already uses, see setup.sh).
#
# The caller sets before use:
#   prefix   the folder of the results (include/, lib/, lib/pkgconfig/; the sources in src/)
#   jobs     how many compilers run at once
#   log      the file the build steps' output goes to
#   cc, ar   the C compiler and the archiver of the target

# path_without_spaces FOLDER: FOLDER itself, or where its path has a space or a tab (which
# autoconf's configure, libtool and pkg-config's flags do not survive), a link to it without
# one, under the temporary folder and named after FOLDER, so every run and the build that
# reads the .pc files find the same link. Printed.
path_without_spaces() {
    case $1 in
        *[[:space:]]*)
            local link
            link=${TMPDIR:-/tmp}/orbivolta-deps-$(printf '%s' "$1" | md5sum | cut -c1-12)
            ln -sfn "$1" "$link"
            echo "$link"
            ;;
        *) echo "$1" ;;
    esac
}

# Runs a build step with its output in the log; on failure shows the log's end.
quietly() {
    if ! "$@" >>"$log" 2>&1; then
        echo "failed: $* (the end of $log:)" >&2
        tail -30 "$log" >&2
        exit 1
    fi
}

# unpack_debian_source PACKAGE [upstream-if-needed]: the package's .dsc and tarballs downloaded
# into $prefix/src (they stay there), unpacked with Debian's patches once; prints the source
# folder. With upstream-if-needed, a package whose Debian changes the mirror lacks is unpacked
# from its upstream tarball alone, and says so.
unpack_debian_source() {
    local sources=$prefix/src package=$1 fallback=${2:-}
    local folder
    mkdir -p "$sources"
    folder=$(find "$sources" -maxdepth 1 -type d -name "$package-*" | head -1)
    if [ -z "$folder" ]; then
        # The newest version first, then the others the archive lists (an update's files may
        # be missing from a mirror while the release's are there). One package at a time: a
        # download that fails aborts the whole apt-get call.
        # Three rounds, a few seconds apart: apt's lists can be in the middle of an update, or
        # the mirror briefly away; not for a file the mirror answers it has not.
        local version fetched="" round problem=""
        for round in 1 2 3; do
            for version in "" $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p'); do
                if problem=$(cd "$sources" && apt-get source --download-only "$package${version:+=$version}" 2>&1 >/dev/null); then
                    fetched=yes
                    break 2
                fi
                rm -f "$sources/${package}_"*
            done
            # A file the mirror does not have will not come by waiting.
            case "$problem" in *"404  Not Found"*) break ;; esac
            sleep $((round * 5))
        done
        if [ -z "$fetched" ] && [ "$fallback" = upstream-if-needed ] &&
            (cd "$sources" && apt-get source --download-only --tar-only "$package" >/dev/null 2>&1 &&
                apt-get source --download-only --dsc-only "$package" >/dev/null 2>&1); then
            local tarball upstream
            tarball=$(ls "$sources/${package}_"*.orig.tar.* | head -1)
            upstream=${tarball##*/${package}_}
            upstream=${upstream%.orig.tar.*}
            echo "$package: Debian's changes are missing from the mirror; its upstream source $upstream is used as it is" >&2
            rm -rf "$sources/.upstream" && mkdir "$sources/.upstream"
            tar -C "$sources/.upstream" -xf "$tarball"
            mv "$sources/.upstream/"* "$sources/$package-$upstream"
            rmdir "$sources/.upstream"
            echo "$sources/$package-$upstream"
            return 0
        fi
        [ -n "$fetched" ] || {
            echo "apt-get source $package failed: are deb-src lines set up (tools/setup.sh test)? Its last words:" >&2
            echo "$problem" | tail -3 >&2
            return 1
        }
        (cd "$sources" && dpkg-source -x --no-check "$(ls "$package"_*.dsc | head -1)" >/dev/null)
        folder=$(find "$sources" -maxdepth 1 -type d -name "$package-*" | head -1)
    fi
    echo "$folder"
}

# compile_library LIBRARY FLAGS... -- FILES...: the C files compiled with -O2 and FLAGS (no
# warnings: the code is not ours), $jobs at a time, into the static library LIBRARY; the
# build folder is written as "deps" in what is compiled (assertions' file names), so the
# library does not depend on where it was built.
compile_library() {
    local library=$1
    shift
    local flags=()
    while [ "$1" != "--" ]; do flags+=("$1"); shift; done
    shift
    local objects="$prefix/obj/$(basename "$library" .a)"
    rm -rf "$objects" && mkdir -p "$objects"
    # Each object numbered in the list's order: files of different folders may share a name,
    # and no build path goes into the library.
    local file number=0
    for file in "$@"; do
        number=$((number + 1))
        printf '%s\0%s\0' "$objects/$number-$(basename "$file" .c).o" "$file"
    done | quietly xargs -0 -n 2 -P "$jobs" bash -c \
        'object=${@: -2:1} file=${@: -1}; set -- "${@:1:$#-2}"; exec "$@" -c "$file" -o "$object"' \
        _ "$cc" -O2 -w -ffile-prefix-map="$prefix"=deps "${flags[@]}"
    rm -f "$library"
    quietly "$ar" rcs "$library" "$objects"/*.o
}

# write_pc NAME DESCRIPTION VERSION LIBS [CFLAGS]: pkg-config's file for a library in $prefix
# (written on every run: the folder may have been moved since the library was built).
write_pc() {
    cat > "$prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$prefix
Name: $1
Description: $2
Version: $3
Libs: -L\${prefix}/lib $4
Cflags: -I\${prefix}/include ${5:-}
PC
}

# build_zlib_and_minizip: zlib and zlib's minizip reader (only unzip, over the 32-bit file
# functions) as the static libraries libz.a and libminizip.a, with their headers and .pc files.
build_zlib_and_minizip() {
    mkdir -p "$prefix/include/minizip" "$prefix/lib/pkgconfig"
    local zlib
    if [ ! -f "$prefix/lib/libz.a" ] || [ ! -f "$prefix/lib/libminizip.a" ]; then
        echo "zlib and minizip"
        zlib=$(unpack_debian_source zlib)
        cp "$zlib"/zlib.h "$zlib"/zconf.h "$prefix/include/"
        cp "$zlib"/contrib/minizip/{unzip.h,ioapi.h,crypt.h} "$prefix/include/minizip/"
        compile_library "$prefix/lib/libz.a" -- \
            $(for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do echo "$zlib/$f.c"; done)
        compile_library "$prefix/lib/libminizip.a" -I"$prefix/include" -DIOAPI_NO_64 -- \
            "$zlib/contrib/minizip/unzip.c" "$zlib/contrib/minizip/ioapi.c"
    fi
    local version
    version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$prefix/include/zlib.h")
    write_pc zlib "zlib, static" "$version" -lz
    write_pc minizip "zlib's minizip reader, static" "$version" "-lminizip -lz" "-I\${prefix}/include/minizip"
}

# build_sdl_image_tga: SDL_image 1.2 with its TGA reader only (IMG_LoadTGA_RW; it needs no other
# library) as the static library libSDL_image.a, after SDL 1.2's headers are in include/SDL/.
build_sdl_image_tga() {
    if [ ! -f "$prefix/lib/libSDL_image.a" ]; then
        echo "SDL_image 1.2's TGA reader"
        local image
        image=$(unpack_debian_source sdl-image1.2 upstream-if-needed)
        cp "$image/SDL_image.h" "$prefix/include/SDL/"
        # Linked into the program: it exports nothing (SDL's headers would mark it for a DLL).
        compile_library "$prefix/lib/libSDL_image.a" -DLOAD_TGA -DDECLSPEC= -I"$prefix/include/SDL" -- \
            "$image/IMG_tga.c"
    fi
    local version
    version=$(sed -n -E 's/^#define[[:space:]]+SDL_IMAGE_(MAJOR_VERSION|MINOR_VERSION|PATCHLEVEL)[[:space:]]+([0-9]+).*/\2/p' "$prefix/include/SDL/SDL_image.h" | paste -sd.)
    write_pc SDL_image "SDL_image 1.2, its TGA reader only, static" "$version" -lSDL_image "-I\${prefix}/include/SDL"
}

# write_source_list [BINARY_PACKAGE...]: $prefix/source-packages.txt, the Debian source package
# of every library the build ships, one "NAME VERSION" a line: those unpacked in $prefix/src,
# and those of the installed binary packages named (a toolchain's runtime linked in).
write_source_list() {
    local dsc package
    {
        for dsc in "$prefix"/src/*.dsc; do
            [ -f "$dsc" ] && echo "$(sed -n 's/^Source: //p' "$dsc") $(sed -n 's/^Version: //p' "$dsc")"
        done
        for package in "$@"; do
            dpkg-query -W -f='${source:Package} ${source:Version}\n' "$package"
        done
    } | sort -u >"$prefix/source-packages.txt"
}

# download_debian_sources LIST DIR: the files of every source package LIST names (a
# source-packages.txt) downloaded into DIR (apt skips a file already there whole). Prints each
# package whose files the mirror lacks, in part or in whole (what it has stays), and returns 1
# when there is one.
download_debian_sources() {
    local list=$1 folder=$2 package version missing=0
    mkdir -p "$folder"
    while read -r package version; do
        [ -n "$package" ] || continue
        if ! (cd "$folder" && apt-get source --download-only "$package=$version" >/dev/null 2>&1); then
            echo "$package $version: not all of its files are on the mirror" >&2
            missing=1
        fi
    done <"$list"
    return $missing
}
