#!/usr/bin/env bash
# linux-archive.sh BUILD_DIR OUT_DIR: the Linux archive that needs nothing installed,
# OUT_DIR/orbivolta-VERSION-linux-x86_64.tar.gz (and its folder beside it). It holds the
# build's orbivolta in bin/, the launcher "orbivolta" that starts it in the folder (launcher.sh),
# data.pak, README.txt, and in lib/ every library the program needs that a default desktop lacks
# (sdl12-compat's libSDL-1.2, libSDL2, libmikmod, libminizip, SDL_image and what they pull in),
# found through the run path $ORIGIN/../lib (each library's own is $ORIGIN).
# Left to the desktop: the C library and the C++ runtime, zlib, xz and zstd (on every Debian
# and Ubuntu system), the X11, Wayland, ALSA and PulseAudio client libraries and the GL stack,
# which must match the desktop's own servers and drivers. Refuses when anything shipped needs a
# C library newer than 2.35 (Ubuntu 22.04's) or a C++ runtime newer than GCC 12's.
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/readme.sh"
source "$here/archive.sh"
# Every date in the archive the release's (the last commit's unless the release says).
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(bash "$here/source-date-epoch.sh" "$here/../..")}

newest_glibc=2.35
newest_glibcxx=3.4.30

for tool in patchelf objdump readelf strip; do
    command -v "$tool" >/dev/null || { echo "linux-archive: needs $tool (Debian's patchelf, binutils)" >&2; exit 2; }
done
[ -x "$build/orbivolta" ] && [ -f "$build/data.pak" ] || { echo "linux-archive: no orbivolta and data.pak in $build" >&2; exit 2; }
# The program's answers, asked in a scratch folder: every run writes memleaks.log where it runs.
scratch=$(mktemp -d "$out/.scratch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
version=$(cd "$scratch" && "$build/orbivolta" --version | awk '{print $2}')
usage=$(cd "$scratch" && "$build/orbivolta" --help)
name=orbivolta-$version-linux-x86_64
folder=$out/$name

# The desktop's own libraries: never shipped, and what they need is not looked at.
from_the_desktop() {
    case "$1" in
        ld-linux*|libc.so.*|libm.so.*|libdl.so.*|libpthread.so.*|librt.so.*|libresolv.so.*) return 0 ;;
        libstdc++.so.*|libgcc_s.so.*|libz.so.*|liblzma.so.*|libzstd.so.*|libbsd.so.*|libmd.so.*) return 0 ;;
        libX*|libxcb*|libxkbcommon*|libwayland-*|libdrm.so.*|libgbm.so.*|libGL*|libEGL*|libOpenGL*) return 0 ;;
        libasound.so.*|libpulse*.so.*) return 0 ;;
    esac
    return 1
}

# Where the loader finds each library of the program on this machine.
declare -A found
while read -r soname arrow path _; do
    [ "$arrow" = "=>" ] && [ -f "$path" ] && found[$soname]=$(readlink -f "$path")
done < <(ldd "$build/orbivolta")

needed() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

# The libraries to ship: what the program needs, and what those need, short of the desktop's.
declare -A shipped
queue=($(needed "$build/orbivolta"))
while [ ${#queue[@]} -gt 0 ]; do
    soname=${queue[0]}
    queue=("${queue[@]:1}")
    [ -n "${shipped[$soname]:-}" ] && continue
    from_the_desktop "$soname" && continue
    [ -n "${found[$soname]:-}" ] || { echo "linux-archive: $soname is not found on this machine" >&2; exit 1; }
    shipped[$soname]=${found[$soname]}
    queue+=($(needed "${found[$soname]}"))
done
# sdl12-compat loads SDL2 at run time rather than linking it: it goes along, found beside it.
if [ -n "${shipped[libSDL-1.2.so.0]:-}" ] && [ -z "${shipped[libSDL2-2.0.so.0]:-}" ]; then
    sdl2=$(ldconfig -p | awk '$1 == "libSDL2-2.0.so.0" && /x86-64/ {print $NF; exit}')
    [ -n "$sdl2" ] || { echo "linux-archive: libSDL2-2.0.so.0 is not installed" >&2; exit 1; }
    shipped[libSDL2-2.0.so.0]=$(readlink -f "$sdl2")
    for soname in $(needed "$sdl2"); do
        from_the_desktop "$soname" || { echo "linux-archive: SDL2 needs $soname, not shipped" >&2; exit 1; }
    done
fi

rm -rf "$folder" "$out/$name.tar.gz"
mkdir -p "$folder/bin" "$folder/lib"
strip --strip-unneeded -o "$folder/bin/orbivolta" "$build/orbivolta"
patchelf --set-rpath '$ORIGIN/../lib' "$folder/bin/orbivolta"
install -m 755 "$here/launcher.sh" "$folder/orbivolta"
cp "$build/data.pak" "$folder/"
for soname in "${!shipped[@]}"; do
    cp "${shipped[$soname]}" "$folder/lib/$soname"
    chmod 644 "$folder/lib/$soname"
    patchelf --set-rpath '$ORIGIN' "$folder/lib/$soname"
done

# Nothing shipped may need a newer C library or C++ runtime than the oldest desktop served.
newer_than() {  # newer_than PREFIX NEWEST FILE: the versions of PREFIX_ symbols FILE needs beyond NEWEST
    objdump -T "$3" | grep -o "$1_[0-9][0-9.]*" | sed "s/^$1_//" | sort -u -V | while read -r v; do
        [ "$v" != "$2" ] && [ "$(printf '%s\n%s\n' "$v" "$2" | sort -V | tail -1)" = "$v" ] && echo "$v"
    done || true
}
refused=0
for file in "$folder/bin/orbivolta" "$folder"/lib/*; do
    for check in "GLIBC $newest_glibc" "GLIBCXX $newest_glibcxx"; do
        set -- $check
        newer=$(newer_than "$1" "$2" "$file" | tr '\n' ' ')
        if [ -n "$newer" ]; then
            echo "linux-archive: $(basename "$file") needs $1 $newer(newer than $2)" >&2
            refused=1
        fi
    done
done
[ $refused = 0 ] || { rm -rf "$folder"; exit 1; }

# The Debian packages the libraries come from, for their licences.
packages=$(for soname in "${!shipped[@]}"; do dpkg -S "${shipped[$soname]}" 2>/dev/null | head -1 | cut -d: -f1; done | sort -u)
{
    readme_intro "$version" "Linux x86-64"
    cat <<'TEXT'
Starting it
-----------
Unpack the archive and start orbivolta in its folder, from a terminal:

    tar xzf orbivolta-*-linux-x86_64.tar.gz
    cd orbivolta-*-linux-x86_64
    ./orbivolta

or from any other folder by its path (orbivolta-*-linux-x86_64/orbivolta), or through a
symbolic link to it. That orbivolta is a small script: it starts the program, bin/orbivolta, in
the archive's folder, where the program reads data.pak, and passes the options on (a file
that an option names, as in --trace FILE, is then taken from that folder). The program
itself reads data.pak from the folder it is started in: started by hand, bin/orbivolta must
be started in the archive's folder (cd there, then bin/orbivolta).

It needs nothing installed on a desktop of Debian 12, Ubuntu 22.04 or later (x86-64): the
libraries it needs beyond the desktop's own are in lib/. The window opens at the largest whole
multiple of 256x256 that fits in 80 % of the screen's height; the exit line goes to
the terminal, and an error also to a message box. To watch it on a laptop, quietly:

    ./orbivolta --paced --sync heard

TEXT
    readme_keys
    readme_options "$usage"
    readme_files "In the folder it is started in: the archive's folder when the script orbivolta starts it."
    readme_credits
    cat <<TEXT
Third-party parts
-----------------
The libraries in lib/ are Debian 12's builds, unchanged but for their run path; each may be
replaced by another build of the same library. Their Debian packages, whose copyright files
and licences follow:

$(for package in $packages; do printf '  %-24s %s\n' "$package" "$(dpkg-query -W -f='${Version}' "$package")"; done)

The source of every one of them is in Debian's archive under the package's source name
(apt-get source PACKAGE), and in the source archive of this release.
TEXT
    for package in $packages; do
        licence_heading "$package $(dpkg-query -W -f='${Version}' "$package")"
        cat "/usr/share/doc/$package/copyright"
    done
    readme_data_licences
    common_licences $(for package in $packages; do echo "/usr/share/doc/$package/copyright"; done)
} >"$folder/README.txt"

reproducible_tar_gz "$out" "$name" "$out/$name.tar.gz"
echo "$out/$name.tar.gz"
