#!/usr/bin/env bash
# release.sh ROOT [PART]...: writes ROOT/dist from the build folders that are already built:
# build/ (native), build-web/ (browser) and build-windows/ (tools/windows/build.sh). PARTs,
# all of them unless named: linux, windows, web, video, source; SHA256SUMS lists whatever dist/
# then holds.
#   orbivolta-VERSION-linux-x86_64.tar.gz   the demo and the libraries a desktop lacks (linux-archive.sh)
#   orbivolta-VERSION-windows-x64.zip       the files of build-windows/release-files.txt
#   orbivolta-VERSION-web.zip               the page's files in build-web (web-files.txt, or
#                                           the page, its scripts, the WebAssembly and data.pak)
#   orbivolta-VERSION-1080p.mp4             the whole demo captured at 1920x1080, 60 fps, its sound
#                                           loudness-normalised for video sites (-14 LUFS)
#   orbivolta-VERSION-source.tar.gz         the tree as committed (or, from an unpacked source
#                                           archive, as it lists itself) and the Debian source
#                                           packages of the libraries the builds ship
# Every archive holds a README.txt: how to start it there, keys, options, the files it writes,
# credits and the licences of the third-party parts in it. The archives are reproducible: every
# date in them is SOURCE_DATE_EPOCH (the last commit's unless set), and the same build folders
# give the same bytes wherever and whenever they are packed (tools/release/compare.sh compares
# two releases). ORBIVOLTA_NATIVE_BUILD and ORBIVOLTA_DIST, when set, name the native build
# folder and the output folder in place of ROOT/build and ROOT/dist.
set -euo pipefail
root=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/readme.sh"
source "$here/archive.sh"
build=$(cd "${ORBIVOLTA_NATIVE_BUILD:-$root/build}" && pwd)
web=$root/build-web
windows=$root/build-windows
dist=$(mkdir -p "${ORBIVOLTA_DIST:-$root/dist}" && cd "${ORBIVOLTA_DIST:-$root/dist}" && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(bash "$here/source-date-epoch.sh" "$root")}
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
# which nothing reads there (its Wine tests compare the two the same way); the note is read
# from the one line of the source that holds it.
printf -v scale_note '%b' "$(sed -n 's/^const char \*const sdl12CompatScaleNote = "\(.*\)";$/\1/p' \
    "$root/src/demo/WindowScaleNote.h")"
[ -n "$scale_note" ] && [[ "$usage" == *"$scale_note"* ]] || { echo "release: the usage has no note on sdl12-compat's scaling" >&2; exit 1; }
windows_usage=${usage/"$scale_note"/}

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
Unpack the zip into a folder and start orbivolta.exe there (a double click): Windows starts
it in its own folder, where it reads data.pak.

To watch it on a laptop, or wherever the fan should stay quiet, start "Orbivolta (paced).bat"
beside it instead (a double click too): the same show, drawn once per refresh of the screen and
asleep the rest of the time (orbivolta.exe --paced), a tenth of a core busy instead of most of
one. Without it the demo draws every frame the machine can, as it was made to.

The program reads data.pak from the folder it is started in, so from a command prompt change
to that folder first (cd /d FOLDER, then orbivolta.exe); a shortcut to it made in Explorer
starts it there ("Start in"). Started elsewhere it stops with "Cannot Load Module: ...
(data.pak: no such file)". It needs nothing installed: the libraries it uses lie beside it, and
Windows' own DLLs do the rest.
The window is the largest whole multiple of 256x256 that fits in 80 % of the screen's height;
F11 or Alt+Enter shows it on the whole screen at the desktop's resolution, between black bars. The
exit line goes to stdout.txt beside orbivolta.exe, errors to stderr.txt there and a message box.

Sound goes through DirectSound or waveout. With --sync heard the scenes follow a model of the
sound queue that was measured on Linux (PulseAudio), not on these outputs: where the picture
runs ahead of the music, --av-offset MS adds what the Windows output holds beyond it.

TEXT
        readme_keys
        readme_options "$windows_usage"
        readme_files "Beside orbivolta.exe, wherever it is started from (SDL's start-up code), each removed at
exit when it stayed empty:
  stdout.txt     the exit line, or what --help and --version answer
  stderr.txt     an error's message, also shown in a message box
In the folder it is started in (its own folder on a double click):"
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
    reproducible_zip "$stage" "$name" "$dist/$name.zip"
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
archive): SDL 1.2 and libmikmod (GNU LGPL), zlib with minizip and SDL_image's TGA reader (zlib
licence). Their copyright files and licences:
TEXT
        source_licences "$web/deps/src"
        readme_data_licences
    } >"$folder/README.txt"
    reproducible_zip "$stage" "$name" "$dist/$name.zip"
    tell "$dist/$name.zip"
}

# The loudness a video site plays at, and the margin under it that a lossy encoding keeps.
loudness_target=-14         # LUFS, integrated
peak_ceiling=-1.0           # dBTP, the highest true peak the release's video may have
peak_target=-1.5            # dBTP asked of loudnorm: AAC's encoding lifts the peaks a little

# loudness FILE: "integrated LUFS, true peak dBTP" of FILE's sound (EBU R128, ffmpeg's ebur128).
loudness() {
    ffmpeg -nostdin -hide_banner -nostats -i "$1" -vn -af ebur128=peak=true -f null - 2>&1 |
        sed -n '/Summary:/,$p' | awk '$1 == "I:" {i = $2} $1 == "Peak:" {p = $2} END {print i " " p}'
}

# normalised_video CAPTURE WAV OUT: CAPTURE's picture, copied, with the sound of WAV, as long as
# the picture, normalised to the video sites' loudness by ffmpeg's loudnorm in two passes: the
# first measures, the second applies the measured figures (in one gain where that keeps the peaks
# under the target, else riding the gain slowly), resampled back to 44100 Hz and encoded as the
# capture's own AAC.
normalised_video() {
    local settings="I=$loudness_target:TP=$peak_target:LRA=11"
    local length report
    length=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$1")
    report=$(ffmpeg -nostdin -hide_banner -nostats -t "$length" -i "$2" -af "loudnorm=$settings:print_format=json" \
        -f null - 2>&1 | sed -n '/^{/,/^}/p')
    field() { awk -F'"' -v name="$1" '$2 == name {print $4}' <<<"$report"; }
    local measured="measured_I=$(field input_i):measured_TP=$(field input_tp):measured_LRA=$(field input_lra)"
    measured+=":measured_thresh=$(field input_thresh):offset=$(field target_offset)"
    [ -n "$(field input_i)" ] || { echo "release: loudnorm measured nothing in $2" >&2; exit 1; }
    report=$(ffmpeg -nostdin -hide_banner -nostats -y -i "$1" -t "$length" -i "$2" -map 0:v:0 -map 1:a:0 -c:v copy \
        -af "loudnorm=$settings:$measured:linear=true:print_format=json" -ar 44100 -c:a aac -b:a 192k \
        -metadata comment="Sound loudness-normalised to $loudness_target LUFS, true peak at most $peak_ceiling dBTP" \
        -movflags +faststart "$3" 2>&1 | sed -n '/^{/,/^}/p')
    echo "release: the video's sound normalised by loudnorm in two passes ($(field normalization_type))"
}

part_video() {
    command -v ffmpeg >/dev/null || { echo "release: the video needs Debian's ffmpeg" >&2; exit 1; }
    local video=$dist/orbivolta-$version-1080p.mp4
    local start end
    start=$(date +%s.%N)
    (cd "$build" && ./orbivolta-capture --size 1920x1080 "$stage/capture.mp4" </dev/null)
    end=$(date +%s.%N)
    # The same run's sound as the mixer made it, lossless: a folder capture mixes the same samples
    # at any frame rate (one frame a second here, thrown away), to at most a second past the end.
    (cd "$build" && ./orbivolta-capture --fps 1 "$stage/sound" </dev/null >/dev/null)
    normalised_video "$stage/capture.mp4" "$stage/sound/sound.wav" "$stage/video.mp4"
    local before after
    before=$(loudness "$stage/capture.mp4")
    after=$(loudness "$stage/video.mp4")
    echo "release: the video's sound, integrated loudness and true peak: ${before% *} LUFS, ${before#* } dBTP" \
         "as captured, ${after% *} LUFS, ${after#* } dBTP in the release"
    awk -v i="${after% *}" -v p="${after#* }" -v target="$loudness_target" -v ceiling="$peak_ceiling" \
        'BEGIN { exit !(i >= target - 0.5 && i <= target + 0.5 && p <= ceiling) }' ||
        { echo "release: the video's sound is not at $loudness_target LUFS with peaks under $peak_ceiling dBTP" >&2; exit 1; }
    rm -rf "$stage/sound" "$stage/capture.mp4"
    mv "$stage/video.mp4" "$video"
    local length
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
    echo "release: the 1080p video, $length s of demo, took $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s to capture and encode"
    tell "$video"
}

# git_tree DIR: whether DIR is a git tree of its own (not a folder inside another one's).
git_tree() {
    local top
    top=$(git -C "$1" rev-parse --show-toplevel 2>/dev/null) && [ "$(cd "$top" && pwd -P)" = "$(cd "$1" && pwd -P)" ] &&
        git -C "$1" rev-parse --verify -q HEAD >/dev/null
}

# The Debian source packages of the libraries the builds ship, each once, into the folder $1:
# those the Windows and browser builds unpacked and compiled, those a build's
# deps/source-packages.txt (or the Linux archive's linux-deps/source-packages.txt) names, one
# "NAME VERSION" a line, found there, in an unpacked source archive's debian-sources/ or fetched
# with apt-get source into the native build's release-sources/ (kept for the next release).
collect_debian_sources() {
    local into=$1 file list name version
    local cache=$build/release-sources
    local -A told=()
    for file in "$windows"/deps/src/* "$web"/deps/src/* "$root"/debian-sources/*; do
        case "$file" in
            *.dsc|*.tar.*|*.diff.gz) cp -n "$file" "$into/" ;;
        esac
    done
    for list in "$windows/deps/source-packages.txt" "$web/deps/source-packages.txt" "$build/linux-deps/source-packages.txt"; do
        [ -f "$list" ] || continue
        while read -r name version; do
            [ -n "$name" ] || continue
            local dsc=${name}_${version#*:}.dsc
            whole_source "$into" "$dsc" && continue
            if ! whole_source "$cache" "$dsc"; then
                mkdir -p "$cache"
                if ! (cd "$cache" && apt-get source --download-only "$name=$version" >/dev/null 2>&1); then
                    # Said once, though several builds may name the package.
                    if [ -z "${told[$name]:-}" ]; then
                        told[$name]=1
                        if [ -f "$into/$dsc" ]; then
                            echo "release: the Debian source package $name $version is not whole on the mirror: what a build fetched of it is included" >&2
                        else
                            echo "release: the Debian source package $name $version could not be fetched: left out" >&2
                        fi
                    fi
                    continue
                fi
            fi
            cp -n "$cache/$dsc" "$into/"
            for file in $(source_files "$cache/$dsc"); do
                cp -n "$cache/$file" "$into/"
            done
        done <"$list"
    done
}

# source_files DSC: the files besides itself that a Debian source package's .dsc names.
source_files() {
    awk '/^Files:/ {on = 1; next} /^[^ ]/ {on = 0} on && NF == 3 {print $3}' "$1"
}

# whole_source DIR DSC: whether DIR holds DSC and every file it names.
whole_source() {
    local file
    [ -f "$1/$2" ] || return 1
    for file in $(source_files "$1/$2"); do
        [ -f "$1/$file" ] || return 1
    done
}

part_source() {
    local name=orbivolta-$version-source
    local tree=$stage/$name
    mkdir -p "$tree"
    # The project's files as committed, or, in an unpacked source archive, the files it lists
    # as its own: the same tree either way, and a source archive made from it the same bytes.
    if git_tree "$root"; then
        git -C "$root" archive --format=tar HEAD | tar -C "$tree" -xf -
        git -C "$root" ls-tree -r --name-only HEAD >"$tree/source-files.txt"
    elif [ -f "$root/source-files.txt" ]; then
        local file
        while IFS= read -r file; do
            mkdir -p "$tree/$(dirname "$file")"
            cp -P "$root/$file" "$tree/$file"
        done <"$root/source-files.txt"
        cp "$root/source-files.txt" "$tree/"
    else
        echo "release: $root is neither a git tree nor an unpacked source archive (no source-files.txt)" >&2
        exit 1
    fi
    echo "$SOURCE_DATE_EPOCH" >"$tree/source-date-epoch.txt"
    mkdir -p "$tree/debian-sources"
    collect_debian_sources "$tree/debian-sources"
    [ -n "$(ls "$tree/debian-sources")" ] || echo "release: no Debian source packages for the source archive" >&2
    local packages
    packages=$(for dsc in "$tree"/debian-sources/*.dsc; do
        [ -f "$dsc" ] && printf '  %-24s %s\n' "$(sed -n 's/^Source: //p' "$dsc")" "$(sed -n 's/^Version: //p' "$dsc")"
    done)
    {
        readme_intro "$version" "source"
        cat <<TEXT
What is here
------------
The project's tree as committed (README.md describes it in full; source-files.txt lists its
files, source-date-epoch.txt holds the date of its last commit, which every file of a release
made from it carries) and, in debian-sources/, the Debian 12 source packages of the libraries
the release's builds compile or ship:

$packages

"dpkg-source -x debian-sources/NAME_VERSION.dsc" unpacks one with Debian's patches, as the
builds do; a package whose Debian changes could not be fetched is there as its upstream
tarball alone, as the build compiled it.

Building it
-----------
On Debian 12, from the folder (each command installs the Debian packages it needs):

    bash tools/setup.sh demo       # builds build/ and starts the demo
    bash tools/setup.sh test       # the whole test suite, with the browser and Windows builds
    bash tools/setup.sh release    # every archive of the release, into dist/

The Windows and browser builds fetch their libraries' Debian source packages with apt-get
source, which needs deb-src lines in apt's sources (setup.sh adds them). A release made here
gives the same archives as the one this came from, byte for byte, where the same Debian
packages are installed.

TEXT
        readme_credits
        cat <<'TEXT'
Third-party parts
-----------------
Each package in debian-sources/ is under its own licence, given in full inside it (its
debian/copyright and the licence files at the top of its tree): SDL 1.2 and libmikmod under the
GNU LGPL; SDL 2, sdl12-compat, zlib, minizip and SDL_image under the zlib licence.
TEXT
        readme_data_licences
    } >"$tree/README.txt"
    reproducible_tar_gz "$stage" "$name" "$dist/$name.tar.gz"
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
