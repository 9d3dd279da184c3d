#!/usr/bin/env bash
# The window's size on a 1920x1080 desktop: three times the display by itself, with square
# 3x3 blocks of one colour (nearest-neighbour scaling); --scale chooses another factor; a
# scale the user has set in the environment stays; a sound driver that fails changes nothing.
# The screenshot of the 3x window and its corner blown up stay in the screenshot folder for a
# person to look at.
# usage: window_size_test.sh DEMO DATA_PAK SCREENSHOT_DIR
set -u
demo=$1 pak=$2 shots=$3
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1920x1080
mkdir -p "$shots"
work=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
[ -f "$pak" ] && cp "$pak" "$work/data.pak"
cd "$work"

# Starts the demo (environment words, then --, then its arguments), checks the size xwininfo
# reads of its window and leaves the window's id in $window and the process in $pid.
start_and_measure() {
    local expected=$1
    shift
    local environment=()
    while [ "$1" != "--" ]; do environment+=("$1"); shift; done
    shift
    env SDL_AUDIODRIVER=dummy "${environment[@]}" "$demo" "$@" >out.txt 2>err.txt &
    pid=$!
    window=$(wait_for_window --pid $pid) || fail "no window appeared; stderr: $(cat err.txt)"
    local width height
    width=$(xwininfo -id "$window" | awk '/Width:/ { print $2 }')
    height=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
    [ "${width}x${height}" = "$expected" ] || fail "window is ${width}x${height}, not $expected ($*)"
    echo "window ${width}x${height} with '${environment[*]}' and '$*'"
}

stop_demo() {
    kill -TERM $pid
    wait_for_exit $pid 10 || fail "the demo did not end on SIGTERM"
    [ "$status" = 0 ] || fail "exit status $status; stderr: $(cat err.txt)"
    grep -Eq '^Orbivolta  \[average FPS=[0-9]+\]$' out.txt || fail "no exit line: $(cat out.txt)"
}

start_and_measure 768x768 --
sleep 2
import -window "$window" "$shots/window-3x.png" || fail "no screenshot"
stop_demo
# Every 3x3 block is one colour: the window shrunk to one pixel a block and blown up again
# is the window itself. A picture of one colour would pass too, so it must have many.
convert "$shots/window-3x.png" -filter point -resize 256x256 -filter point -resize 768x768 blocks.png
differing=$(compare -metric AE "$shots/window-3x.png" blocks.png null: 2>&1)
[ "$differing" = 0 ] || fail "$differing pixels differ from their 3x3 block: the scaling is not nearest-neighbour"
colours=$(convert "$shots/window-3x.png" -format %k info:)
[ "$colours" -ge 20 ] || fail "the screenshot has $colours colours: no picture to judge the blocks by"
echo "3x3 blocks: all of one colour ($colours colours in the picture)"
# The corner's planet blown up six times, where a person sees the blocks.
convert "$shots/window-3x.png" -crop 120x120+600+600 +repage -filter point -resize 600% "$shots/window-3x-corner.png"

start_and_measure 512x512 -- --scale 2
stop_demo
start_and_measure 256x256 SDL12COMPAT_WINDOW_SCALING=1 --
stop_demo
# A sound driver that is not there leaves the window's size as it is: the sound fails alone.
start_and_measure 768x768 SDL_AUDIODRIVER=no-such-driver --
stop_demo
grep -q '^Audio Init Error \[' err.txt || fail "no audio error on standard error: $(cat err.txt)"
echo "window size test passed"
