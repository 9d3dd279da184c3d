#!/usr/bin/env bash
# launcher_test.sh BUILD_DIR: the Linux archive's launcher as a viewer uses it. The archive made
# from the build (tools/release/linux-archive.sh) is unpacked into a folder whose name has a
# space, and its "orbivolta" started from another folder by its path, and through a symbolic
# link: each time the demo finds data.pak in the archive's folder, plays the short test module
# (a disk override beside it) to its end headless and exits 0 with its exit line, the options
# passed on, its memory tracker's report in the archive's folder and nothing written where it
# was called from. The program itself, started from there, names the missing data.pak.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orbivolta-launcher.XXXXXX")
trap 'rm -rf "$work"' EXIT
archive=$(bash "$source/tools/release/linux-archive.sh" "$build" "$work/out" | tail -1)
mkdir -p "$work/unpacked here" "$work/elsewhere" "$work/links"
tar -C "$work/unpacked here" -xzf "$archive"
folder="$work/unpacked here/$(basename "$archive" .tar.gz)"
[ -x "$folder/orbivolta" ] && [ -x "$folder/bin/orbivolta" ] || fail "no launcher and program in $folder"
mkdir -p "$folder/data"
"$build/tools/datagen" --short-module "$folder/data/zik.xm" >/dev/null
ln -s "$folder/orbivolta" "$work/links/orbivolta"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for launcher in "$folder/orbivolta" "$work/links/orbivolta"; do
    rm -f "$folder/memleaks.log"
    status=0
    (cd "$work/elsewhere" && timeout 60 "$launcher" --no-sound --trace trace.txt >"$work/out.txt" 2>"$work/err.txt") || status=$?
    echo "$launcher: status $status, standard output: $(cat "$work/out.txt")"
    [ "$status" = 0 ] || fail "$launcher ended with status $status: $(cat "$work/err.txt")"
    [ ! -s "$work/err.txt" ] || fail "$launcher wrote on standard error: $(cat "$work/err.txt")"
    grep -Eq '^Orbivolta  \[average FPS=[0-9]+\]$' "$work/out.txt" || fail "$launcher: no exit line"
    # The trace's last line: the song at its last position, 25.
    [ "$(tail -1 "$folder/trace.txt" | awk '{print $2}')" = 25 ] || fail "$launcher: the last scene was not reached"
    grep -q "No memory leaks" "$folder/memleaks.log" || fail "$launcher: no leak report in the archive's folder"
    [ -z "$(ls -A "$work/elsewhere")" ] || fail "$launcher wrote where it was called from: $(ls -A "$work/elsewhere")"
done

# Started by its own path from elsewhere, the program looks for data.pak there, and says so.
status=0
(cd "$work/elsewhere" && timeout 60 "$folder/bin/orbivolta" >"$work/out.txt" 2>"$work/err.txt") || status=$?
message=$(cat "$work/err.txt")
echo "bin/orbivolta from elsewhere: status $status, standard error: $message"
[ "$status" = 0 ] || fail "bin/orbivolta ended with status $status"
[ "$message" = "Cannot Load Module: 'zip:data.pak,data/zik.xm' (data.pak: no such file)" ] || fail "the message: $message"
echo PASS
