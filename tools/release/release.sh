#!/usr/bin/env bash
# release.sh ROOT [PART]...: writes ROOT/dist from the build folders that are already built:
# build/ (native), build-web/ (browser) and build-windows/ (tools/windows/build.sh). PARTs,
# all of them unless named: linux, windows, web, video, source; SHA256SUMS lists whatever dist/
# then holds.
#   orbivolta-VERSION-linux-x86_64.tar.gz   the demo and the libraries a desktop lacks (linux-archive.sh)
#   orbivolta-VERSION-windows-x64.zip       the files of build-windows/release-files.txt
#   orbivolta-VERSION-web.zip               the page's files in build-web (web-files.txt, or
#                                           the page, its scripts, the WebAssembly and data.pak)
#   orbivolta-VERSION-1080p.mp4             the whole demo captured at 1920x1080, 60 fps
#   orbivolta-VERSION-source.tar.gz         git archive of HEAD and the Debian source packages
#                                           the Windows and web builds compiled
# Every archive holds a README.txt: how to start it there, keys, options, the files it writes,
# credits and the licences of the third-party parts in it.
set -euo pipefail
root=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/readme.sh"
build=$root/build
web=$root/build-web
windows=$root/build-windows
dist=$root/dist
[ $# -gt 0 ] || set -- linux windows web video source
[ -x "$build/orbivolta" ] || { echo "release: no native build in $build" >&2; exit 1; }
mkdir -p "$dist"
stage=$(mktemp -d "$dist/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
# The program's answers, asked in the stage: every run writes memleaks.log where it runs.
mkdir -p "$stage/scratch"
version=$(cd "$stage/scratch" && "$build/orbivolta" --version | awk '{print $2}')
usage=$(cd "$stage/scratch" && "$build/orbivolta" --help)
# The Windows program's usage is the same but for the note on sdl12-compat's scaling variable,
# which nothing reads there (its Wine tests compare the two the same way).
scale_note=$', unless\n                     SDL12COMPAT_WINDOW_SCALING is set'
[[ "$usage" == *"$scale_note"* ]] || { echo "release: the usage has no note on sdl12-compat's scaling" >&2; exit 1; }
windows_usage=${usage/"$scale_note"/}

# make_zip ZIP FOLDER: FOLDER and everything in it, under its own name, deflated.
make_zip() {
    rm -f "$1"
    (cd "$(dirname "$2")" && python3 - "$1" "$(basename "$2")" <<'PY'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for folder, _, files in os.walk(sys.argv[2]):
        for name in sorted(files):
            archive.write(os.path.join(folder, name))
PY
    )
}

# copy_listed FROM LIST TO: the files LIST names (one a line, relative to FROM) into TO.
copy_listed() {
    local file
    while IFS= read -r file || [ -n "$file" ]; do
        [ -z "$file" ] && continue
        [ -f "$1/$file" ] || { echo "release: $1/$file is listed but missing" >&2; exit 1; }
        mkdir -p "$3/$(dirname "$file")"
        cp "$1/$file" "$3/$file"
    done <"$2"
}

# listed_licences FROM LIST: LIST's lines (part, licence, path of its text under FROM, tab
# separated) as a table, then each text in full.
listed_licences() {
    local part licence path
    [ -f "$2" ] || { echo "release: no $2" >&2; exit 1; }
    while IFS=$'\t' read -r part licence path; do
        [ -n "$part" ] && printf '  %s: %s\n' "$part" "$licence"
    done <"$2"
    while IFS=$'\t' read -r part licence path; do
        [ -n "$path" ] || continue
        [ -f "$1/$path" ] || { echo "release: the licence of $part, $1/$path, is missing" >&2; exit 1; }
        licence_heading "$part: $licence ($path)"
        cat "$1/$path"
    done <"$2"
}

# The size of each archive written, for the log.
tell() {
    echo "release: $(basename "$1") $(du -h "$1" | cut -f1) ($(stat -c %s "$1") bytes)"
}

part_linux() {
    local archive
    archive=$(bash "$here/linux-archive.sh" "$build" "$stage" | tail -1)
    mv "$archive" "$dist/"
    tell "$dist/$(basename "$archive")"
}

part_windows() {
    [ -f "$windows/release-files.txt" ] ||
        { echo "release: no Windows build in $windows (tools/windows/build.sh NATIVE_BUILD OUT makes it)" >&2; exit 1; }
    local name=orbivolta-$version-windows-x64
    local folder=$stage/$name
    mkdir -p "$folder"
    copy_listed "$windows" "$windows/release-files.txt" "$folder"
    {
        readme_intro "$version" "Windows x64"
        cat <<'TEXT'
Starting it
-----------
Unpack the zip into a folder and start orbivolta.exe there (a double click). It needs
nothing installed: the libraries it uses lie beside it, and Windows' own DLLs do the rest.
The window is the largest whole multiple of 256x256 that fits in 80 % of the screen's height;
F11 or Alt+Enter shows it on the whole screen at the desktop's resolution, between black bars. The
exit line goes to stdout.txt in the folder, errors to stderr.txt and a message box.

Sound goes through DirectSound or waveout. With --sync heard the scenes follow a model of the
sound queue that was measured on Linux (PulseAudio), not on these outputs: where the picture
runs ahead of the music, --av-offset MS adds what the Windows output holds beyond it.

TEXT
        readme_keys
        readme_options "$windows_usage"
        readme_files
        readme_credits
        cat <<'TEXT'
Third-party parts
-----------------
The DLLs beside the program are built from Debian 12's source packages (in the release's
source archive); SDL 1.2 and libmikmod are under the GNU LGPL and may be replaced by another
build of the same version. The parts, then the text of each licence:

TEXT
        listed_licences "$windows" "$windows/licenses.txt"
        readme_data_licences
    } | sed 's/$/\r/' >"$folder/README.txt"
    make_zip "$dist/$name.zip" "$folder"
    tell "$dist/$name.zip"
}

part_web() {
    [ -f "$web/orbivolta.wasm" ] || { echo "release: no browser build in $web" >&2; exit 1; }
    local name=orbivolta-$version-web
    local folder=$stage/$name
    mkdir -p "$folder"
    if [ -f "$web/web-files.txt" ]; then
        copy_listed "$web" "$web/web-files.txt" "$folder"
    else
        # The page and what it loads, at the top of the build folder: no build files, no tests.
        find "$web" -maxdepth 1 -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name 'data.pak' \
            -o -name '*.ico' -o -name '*.css' -o -name '*.svg' -o -name '*.png' -o -name '*.webmanifest' \) \
            -exec cp {} "$folder/" \;
    fi
    {
        readme_intro "$version" "for web browsers"
        cat <<'TEXT'
Starting it
-----------
Put the folder's files on a web server (any one serves them: they are static files) and open
index.html there, then click "Click to start" ("Tap to start" on a touch screen): browsers
start sound only after one. On one's own machine, with Python 3:

    cd orbivolta-*-web
    python3 -m http.server 8000 --bind 127.0.0.1
    # then open http://127.0.0.1:8000/

Firefox also plays index.html opened straight from the disk (file://); Chromium and the
browsers built on it do not read the files beside such a page, and the page says how to serve
it. The picture is scaled to the largest whole multiple of 256 device pixels that fits the
window (on a phone too); the Fullscreen button scales it in the same way to the screen. At the
end, or after Escape, "Play again" starts it afresh. At the end the exit line with the average
frame rate appears under the picture, and an error as soon as it happens. The page plays the
picture in step with the sound heard (--sync heard); "?sync=mixer" in the address follows the
mixer instead, "?args=..." adds options, and "?autostart" skips the click where the browser
allows sound without one. The page writes no files. Its sound plays on an AudioWorklet in a
secure context (https, or http from 127.0.0.1 or localhost) and on a ScriptProcessorNode
elsewhere (plain http from another machine).

TEXT
        cat <<'TEXT'
Keys
----
  Escape                          ends the demo (in fullscreen: leaves fullscreen)
  F1 held                         slow motion (every frame waits 30 ms)

TEXT
        readme_credits
        cat <<'TEXT'
Third-party parts
-----------------
Compiled into orbivolta.wasm from Debian 12's source packages (in the release's source
archive): SDL 1.2 and libmikmod (GNU LGPL), zlib with minizip (zlib licence). Their copyright
files and licences:
TEXT
        source_licences "$web/deps/src"
        readme_data_licences
    } >"$folder/README.txt"
    make_zip "$dist/$name.zip" "$folder"
    tell "$dist/$name.zip"
}

part_video() {
    command -v ffmpeg >/dev/null || { echo "release: the video needs Debian's ffmpeg" >&2; exit 1; }
    local video=$dist/orbivolta-$version-1080p.mp4
    local start end
    start=$(date +%s.%N)
    (cd "$build" && ./orbivolta-capture --size 1920x1080 "$stage/video.mp4" </dev/null)
    end=$(date +%s.%N)
    mv "$stage/video.mp4" "$video"
    local length
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
    echo "release: the 1080p video, $length s of demo, took $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s to capture and encode"
    tell "$video"
}

part_source() {
    git -C "$root" rev-parse HEAD >/dev/null 2>&1 || { echo "release: the source archive needs the git tree" >&2; exit 1; }
    local name=orbivolta-$version-source
    local tarball=$stage/$name.tar
    git -C "$root" archive --format=tar --prefix="$name/" HEAD >"$tarball"
    # The Debian source packages of the libraries the Windows and browser builds compiled,
    # each once, in debian-sources/.
    local packages=$stage/debian-sources
    mkdir -p "$packages"
    local file
    for file in "$windows"/deps/src/* "$web"/deps/src/*; do
        case "$file" in
            *.dsc|*.orig.tar.*|*.debian.tar.*|*.diff.gz|*.tar.gz|*.tar.xz|*.tar.bz2) cp -n "$file" "$packages/" ;;
        esac
    done
    [ -n "$(ls "$packages")" ] || echo "release: no Debian source packages in build-windows or build-web" >&2
    {
        readme_intro "$version" "source"
        cat <<'TEXT'
What is here
------------
The project's tree as committed (README.md describes it in full) and, in debian-sources/, the
Debian 12 source packages of the libraries that the Windows and browser builds compile: SDL 1.2,
libmikmod and zlib (with its minizip reader). "dpkg-source -x debian-sources/NAME.dsc" unpacks
one with Debian's patches, as the builds do.

Building it
-----------
On Debian 12, from the folder (each command installs the Debian packages it needs):

    bash tools/setup.sh demo       # builds build/ and starts the demo
    bash tools/setup.sh test       # the whole test suite, with the browser and Windows builds
    bash tools/setup.sh release    # every archive of the release, into dist/

TEXT
        readme_credits
        cat <<'TEXT'
Third-party parts
-----------------
Each package in debian-sources/ is under its own licence, given in full inside it (its
debian/copyright and the licence files at the top of its tree): SDL 1.2 and libmikmod under the
GNU LGPL, zlib and minizip under the zlib licence.
TEXT
        readme_data_licences
    } >"$stage/README.txt"
    tar -C "$stage" --owner=0 --group=0 --transform "s|^debian-sources|$name/debian-sources|;s|^README.txt|$name/README.txt|" \
        -rf "$tarball" debian-sources README.txt
    gzip -9 -n -c "$tarball" >"$dist/$name.tar.gz"
    tell "$dist/$name.tar.gz"
}

for part in "$@"; do
    case "$part" in
        linux|windows|web|video|source) "part_$part" ;;
        *) echo "release: no part '$part' (linux, windows, web, video, source)" >&2; exit 2 ;;
    esac
done
(cd "$dist" && sha256sum orbivolta-"$version"-* >SHA256SUMS)
echo "release: $dist"
