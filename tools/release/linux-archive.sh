#!/usr/bin/env bash
# linux-archive.sh BUILD_DIR OUT_DIR: the Linux archive that needs nothing installed,
# OUT_DIR/orbivolta-VERSION-linux-x86_64.tar.gz (and its folder beside it). It holds the
# build's orbivolta in bin/, the launcher "orbivolta" that starts it in the folder (launcher.sh),
# data.pak, README.txt, and in lib/ every library the program needs beyond the C and C++
# runtimes, found through the run path $ORIGIN/../lib (each library's own is $ORIGIN):
# sdl12-compat's libSDL-1.2 and libminizip as Debian builds them, and, built from Debian's
# source packages by tools/linux/build-deps.sh into BUILD_DIR/linux-deps (once), SDL 2
# with its X11, Wayland, PulseAudio and ALSA back-ends loaded at run time, libmikmod without
# output drivers and SDL_image with its TGA reader only. So the archive starts on a system with
# only an X server, or a Wayland compositor, and plays on whatever sound server is there.
# Left to the system: the C library and the C++ runtime, zlib, xz and zstd (on every Debian
# and Ubuntu system), and the display's and the sound server's client libraries, which SDL 2
# loads when they are there. BUILD_DIR/linux-deps/source-packages.txt lists the Debian source
# package of every shipped library, one "NAME VERSION" a line. Refuses when anything shipped
# needs a C library newer than 2.35 (Ubuntu 22.04's) or a C++ runtime newer than GCC 12's.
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

# The system's own libraries: never shipped, and what they need is not looked at.
from_the_desktop() {
    case "$1" in
        ld-linux*|libc.so.*|libm.so.*|libdl.so.*|libpthread.so.*|librt.so.*|libresolv.so.*) return 0 ;;
        libstdc++.so.*|libgcc_s.so.*|libz.so.*|liblzma.so.*|libzstd.so.*) return 0 ;;
    esac
    return 1
}
# The display's and the sound server's client libraries, which must match the system's servers
# and drivers: SDL 2 loads them when they are there; nothing shipped may link them.
of_the_servers() {
    case "$1" in
        libX*|libxcb*|libxkbcommon*|libwayland-*|libdrm.so.*|libgbm.so.*|libGL*|libEGL*|libOpenGL*) return 0 ;;
        libasound.so.*|libpulse*.so.*|libpipewire*|libjack*|libsndio*|libopenal*) return 0 ;;
    esac
    return 1
}

# Where the loader finds each library of the program on this machine, but for those built for
# the archive.
bash "$here/../linux/build-deps.sh" "$build/linux-deps"
deps=$build/linux-deps/lib
declare -A found
while read -r soname arrow path _; do
    [ "$arrow" = "=>" ] && [ -f "$path" ] && found[$soname]=$(readlink -f "$path")
done < <(ldd "$build/orbivolta")
declare -A built
for soname in libSDL2-2.0.so.0 libmikmod.so.3 libSDL_image-1.2.so.0; do
    built[$soname]=$(readlink -f "$deps/$soname")
    found[$soname]=${built[$soname]}
done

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
    ! of_the_servers "$soname" ||
        { echo "linux-archive: $soname is linked, but it is the display's or the sound server's" >&2; exit 1; }
    [ -n "${found[$soname]:-}" ] || { echo "linux-archive: $soname is not found on this machine" >&2; exit 1; }
    shipped[$soname]=${found[$soname]}
    queue+=($(needed "${found[$soname]}"))
done
# sdl12-compat loads SDL2 at run time rather than linking it: it goes along, found beside it.
shipped[libSDL2-2.0.so.0]=${built[libSDL2-2.0.so.0]}
for soname in $(needed "${built[libSDL2-2.0.so.0]}"); do
    from_the_desktop "$soname" || { echo "linux-archive: SDL2 needs $soname, not shipped" >&2; exit 1; }
done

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

# The Debian packages the libraries taken as Debian builds them come from, for their licences.
packages=$(for soname in "${!shipped[@]}"; do
    [ -n "${built[$soname]:-}" ] || dpkg -S "${shipped[$soname]}" 2>/dev/null | head -1 | cut -d: -f1
done | sort -u)
# The Debian source package of every shipped library, in linux-deps/source-packages.txt: those
# the built ones come from and those of the Debian builds.
(prefix=$build/linux-deps && source "$here/../debian-source.sh" && write_source_list $packages)
# source_version PACKAGE: the version of a source package built for the archive.
source_version() {
    local folder
    folder=$(find "$build/linux-deps/src" -maxdepth 1 -type d -name "$1-*" | head -1)
    if [ -d "$folder/debian" ]; then
        echo "$1 $(sed -n 's/^Version: //p' "$build/linux-deps/src/$1"_*.dsc)"
    else
        echo "$1 ${folder##*/$1-} as released upstream, without Debian's changes"
    fi
}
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

It needs nothing installed on Debian 12, Ubuntu 22.04 or later (x86-64) beyond a display: the
libraries it needs are in lib/. It shows its window on the X11 server or the Wayland compositor
of the desktop (SDL_VIDEODRIVER=x11 or wayland picks one) and plays its sound through
PulseAudio (or PipeWire's PulseAudio server), ALSA or OSS, whichever answers first
(SDL_AUDIODRIVER=pulseaudio, alsa or dsp picks one); their client libraries are the system's,
used when they are there. With no display it ends with a message saying so; with no sound
server or device it says "Audio Init Error" on the terminal (--no-sound plays it silently).
The window opens at the largest whole multiple of 256x256 that fits in 80 % of the screen's
height; the exit line goes to the terminal, and an error also to a message box. To watch it
on a laptop, quietly:

    ./orbivolta --paced --sync heard

TEXT
    readme_keys
    readme_options "$usage"
    readme_files "In the folder it is started in: the archive's folder when the script orbivolta starts it."
    readme_credits
    cat <<TEXT
Third-party parts
-----------------
In lib/, built for this archive from Debian 12's source packages (their copyright files and
licences follow):

  libSDL2-2.0.so.0       SDL 2 (zlib licence), its display and sound back-ends loaded at
                         run time; source: $(source_version libsdl2)
  libmikmod.so.3         libmikmod (GNU LGPL) without output drivers; source: $(source_version libmikmod)
  libSDL_image-1.2.so.0  SDL_image 1.2 (zlib licence), its TGA reader only; source:
                         $(source_version sdl-image1.2)

The others are Debian 12's builds, unchanged but for their run path; their Debian packages,
whose copyright files and licences follow:

$(for package in $packages; do printf '  %-24s %s\n' "$package" "$(dpkg-query -W -f='${Version}' "$package")"; done)

Each library may be replaced by another build of the same library. The source of every one of
them is in Debian's archive under the package's source name (apt-get source PACKAGE), and in
the source archive of this release.
TEXT
    source_licences "$build/linux-deps/src"
    for package in $packages; do
        licence_heading "$package $(dpkg-query -W -f='${Version}' "$package")"
        cat "/usr/share/doc/$package/copyright"
    done
    readme_data_licences
    common_licences $(for package in $packages; do echo "/usr/share/doc/$package/copyright"; done) \
        "$build"/linux-deps/src/*/debian/copyright
} >"$folder/README.txt"

reproducible_tar_gz "$out" "$name" "$out/$name.tar.gz"
echo "$out/$name.tar.gz"
