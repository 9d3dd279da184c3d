#!/usr/bin/env bash
# The error box on a real desktop: it appears with the caption "Error", a key dismisses it,
# and only then does the message reach standard error.
# usage: errorbox_test.sh PROBE SCREENSHOT_DIR
set -u
probe=$1 shots=$2
source "$(dirname "$0")/xvfb.sh"
start_xvfb
mkdir -p "$shots"
work=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
expected="Cannot Load Bitmap: 'zip:data.pak,data/font.bmp'"

"$probe" >out.txt 2>err.txt &
pid=$!
# SDL2 shows the box from a child process; xwininfo finds it by its caption. A loaded machine
# (a parallel test run) can take seconds to start the probe and open the box.
window=""
for _ in $(seq 1 300); do
    window=$(xwininfo -root -tree | awk '/"Error"/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    kill -0 $pid 2>/dev/null && running="still running" || running="ended"
    fail "no message box captioned Error appeared (the probe: $running; stderr: $(cat err.txt);" \
         "windows: $(xwininfo -root -tree | grep -c '"') named)"
fi
sleep 0.5
import -window root "$shots/errorbox.png" || fail "no screenshot"
[ ! -s err.txt ] || fail "standard error written before the box was dismissed"
kill -0 $pid 2>/dev/null || fail "the box did not wait"
xdotool windowfocus --sync "$window" key Return
wait_for_exit $pid 10 || fail "the key did not dismiss the box"
[ "$status" = 0 ] || fail "exit status $status"
[ "$(cat err.txt)" = "$expected" ] || fail "standard error: $(cat err.txt)"
[ "$(tail -c 1 err.txt)" = "'" ] || fail "a line feed follows the message"
echo "error box test passed"
