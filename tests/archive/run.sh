#!/usr/bin/env bash
# run.sh BUILD_DIR: the Linux archive made from the build (tools/release/linux-archive.sh) on a
# machine that has nothing but a minimal Debian and an X server (Xvfb and xauth): unpacked in a
# fresh copy of that root (desktop-root.sh, kept as a tarball in BUILD_DIR/archive-test), where
# it starts under a private Xvfb with the short test module beside it, shows the scene (a
# screenshot from outside), plays the module to its end on SDL's disk audio driver and exits 0
# with its exit line; with no display it ends saying so, and with no sound server it says so.
# Everything it starts in the root is stopped before the root is
# removed. Needs root (chroot, mounts); exit status 77, a skip, without it.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source=$(cd "$here/../.." && pwd)
[ "$(id -u)" = 0 ] || { echo "SKIP: the archive test needs root (chroot)"; exit 77; }
work=$build/archive-test
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

started=$(date +%s)
bash "$here/desktop-root.sh" "$work/xvfb-bookworm.tar"
archive=$(bash "$source/tools/release/linux-archive.sh" "$build" "$work/out" | tail -1)
"$build/tools/datagen" --short-module "$work/short.xm" >/dev/null

root=$(mktemp -d /var/tmp/orbivolta-archive.XXXXXX)
xvfb_pid=""
# The processes whose root is the test's root: what it started there and has not ended.
in_the_root() {
    local process
    for process in /proc/[0-9]*; do
        if [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ]; then
            echo "${process#/proc/}"
        fi
    done
}
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    local left
    left=$(in_the_root | tr '\n' ' ')
    if [ -n "$left" ]; then
        echo "archive test: processes left in the root, stopped: $left" >&2
        kill $left 2>/dev/null || true
    fi
    for m in tmp dev proc; do umount -l "$root/$m" 2>/dev/null || true; done
    # Never delete through a mount that is still there (the host's /dev is bound in).
    if grep -q " $root/" /proc/self/mounts; then
        echo "archive test: $root still has mounts; left in place" >&2
    else
        rm -rf "$root"
    fi
}
trap cleanup EXIT
tar -C "$root" -xf "$work/xvfb-bookworm.tar"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
tar -C "$root/opt" -xzf "$archive"
demo=/opt/$(basename "$archive" .tar.gz)
mkdir -p "$root$demo/data"
cp "$work/short.xm" "$root$demo/data/zik.xm"
# None of the demo's own libraries is in the root: they can only come from the archive.
for library in libSDL-1.2.so.0 libSDL2-2.0.so.0 libmikmod.so.3 libminizip.so.1 libSDL_image-1.2.so.0; do
    [ -z "$(find "$root/usr" "$root/lib" -name "$library" 2>/dev/null | head -1)" ] || fail "$library is in the root"
done
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

# The X server in the root; its socket in the abstract namespace reaches the screenshot from
# outside as well.
fifo=$root/tmp/display
mkfifo "$fifo"
# Started straight, not through in_root (a function runs in a subshell of its own when sent to
# the background): $! is then the server itself, chroot and env having exec'ed it.
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 \
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$fifo" || fail "Xvfb did not start in the root"
in_root sh -c "cd $demo && DISPLAY=:$number SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/tmp/sound.raw \
    timeout 60 ./orbivolta >/tmp/out.txt 2>/tmp/err.txt; echo \$? >/tmp/status" &
demo_pid=$!
sleep 4
DISPLAY=:$number import -window root "$work/screenshot.png" || fail "no screenshot"
wait "$demo_pid"
status=$(cat "$root/tmp/status")
echo "exit status $status; standard output: $(cat "$root/tmp/out.txt")"
[ -s "$root/tmp/err.txt" ] && { echo "standard error:"; cat "$root/tmp/err.txt"; }
[ "$status" = 0 ] || fail "the demo ended with status $status"
grep -Eq '^Orbivolta  \[average FPS=[0-9]+\]$' "$root/tmp/out.txt" || fail "no exit line"
# The scene: the window (2 x 256 on 768 lines) is far from black.
mean=$(convert "$work/screenshot.png" -colorspace gray -format '%[fx:mean]' info:)
echo "screenshot $work/screenshot.png: mean brightness $mean"
awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' || fail "the screenshot is black"
# The music: about 8 s of 16-bit stereo at 44100 Hz, not silent.
bytes=$(stat -c %s "$root/tmp/sound.raw")
echo "sound: $bytes bytes"
[ "$bytes" -gt $((44100 * 4 * 5)) ] || fail "less than 5 s of sound"
! cmp -s -n "$bytes" "$root/tmp/sound.raw" /dev/zero || fail "the sound is silent"
grep -q "No memory leaks" "$root$demo/memleaks.log" || fail "memleaks.log: $(cat "$root$demo/memleaks.log")"

# No sound server and no sound device in the root: it says so on standard error, and plays on
# until it is ended (SIGTERM: its exit line).
in_root sh -c "cd $demo && DISPLAY=:$number timeout 5 ./orbivolta >/tmp/out.txt 2>/tmp/err.txt; true"
echo "no sound: standard output: $(cat "$root/tmp/out.txt"); standard error: $(cat "$root/tmp/err.txt")"
grep -q '^Audio Init Error \[' "$root/tmp/err.txt" || fail "no sound, and it did not say so"
grep -Eq '^Orbivolta  \[average FPS=[0-9]+\]$' "$root/tmp/out.txt" || fail "no sound: no exit line"
# No display: it ends at once, saying so.
in_root sh -c "cd $demo && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null timeout 20 ./orbivolta >/tmp/out.txt 2>/tmp/err.txt; echo \$? >/tmp/status"
echo "no display: exit status $(cat "$root/tmp/status"); standard error: $(cat "$root/tmp/err.txt")"
[ "$(cat "$root/tmp/status")" = 0 ] || fail "no display: exit status $(cat "$root/tmp/status")"
grep -q 'Cannot open the display' "$root/tmp/err.txt" || fail "no display, and it did not say so"
echo "PASS in $(( $(date +%s) - started )) s"
