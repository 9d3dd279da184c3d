#!/usr/bin/env bash
# The demo in a real window under Xvfb: it opens a 256x256 window titled Orbivolta, presents frames, and Escape
# sent to the window ends it with the exit line and status 0, memory.log absent and memleaks.log
# without leaks. The screenshot stays in the screenshot folder for a person to look at.
# usage: window_test.sh DEMO DATA_PAK SCREENSHOT_DIR
set -u
demo=$1 pak=$2 shots=$3
source "$(dirname "$0")/xvfb.sh"
start_xvfb
mkdir -p "$shots"
work=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
[ -f "$pak" ] && cp "$pak" "$work/data.pak"
cd "$work"

SDL_AUDIODRIVER=dummy "$demo" >out.txt 2>err.txt &
pid=$!
window=$(wait_for_window --pid $pid) || fail "no window appeared; stderr: $(cat err.txt)"
geometry=$(xdotool getwindowgeometry "$window" | grep Geometry)
[[ "$geometry" == *"256x256"* ]] || fail "window is not 256x256: $geometry"
# Its title, as the window manager and the task bar read it.
title=$(xdotool getwindowname "$window")
[ "$title" = Orbivolta ] || fail "the window's title is '$title', not Orbivolta"
names=$(xprop -id "$window" WM_NAME _NET_WM_NAME)
[ "$(grep -c '= "Orbivolta"$' <<<"$names")" = 2 ] || fail "the window's names: $names"
sleep 2
import -window root "$shots/window.png" || fail "no screenshot"
# Held as a person holds it: the demo reads the key's state once a frame, and a frame can be
# slower than an instant press and release (a sanitizer build, a loaded machine).
xdotool windowfocus --sync "$window" keydown Escape
sleep 0.5
xdotool keyup Escape
wait_for_exit $pid 10 || fail "Escape did not end the demo"
[ "$status" = 0 ] || fail "exit status $status; stderr: $(cat err.txt)"
grep -Eq '^Orbivolta  \[average FPS=[0-9]+\]$' out.txt || fail "no exit line: $(cat out.txt)"
[ "$(wc -l <out.txt)" = 1 ] || fail "more than one line on standard output"
# Nothing in the run released through the memory tracker, nothing that new handed out is left.
[ ! -e memory.log ] || fail "memory.log was written: $(wc -l <memory.log) lines"
grep -q '^No memory leaks' memleaks.log || fail "memleaks.log: $(grep found memleaks.log)"
echo "window test passed: $geometry, $(cat out.txt)"
