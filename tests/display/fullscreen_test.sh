#!/usr/bin/env bash
# Fullscreen on a 1920x1080 desktop with a window manager: F11 makes the window cover the
# screen, the picture at 4x (1024x1024) in the middle between black bars, in whole pixels;
# Alt+Enter brings the 768x768 window back; --fullscreen starts so, and Escape still ends the
# demo. The fullscreen screenshot stays in the screenshot folder for a person to look at.
# usage: fullscreen_test.sh DEMO DATA_PAK SCREENSHOT_DIR
set -u
demo=$1 pak=$2 shots=$3
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1920x1080
start_window_manager || fail "openbox did not start"
mkdir -p "$shots"
work=$(mktemp -d)
trap 'kill $wm_pid $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
[ -f "$pak" ] && cp "$pak" "$work/data.pak"
cd "$work"

# The window's place and size as "X,Y WIDTHxHEIGHT".
placement() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
                             /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x "," y " " w "x" h }'
}

# Waits up to 5 s for the window's placement (or only its size, "WIDTHxHEIGHT") to be $2.
wait_for_placement() {
    local now=""
    for _ in $(seq 1 50); do
        now=$(placement "$1")
        [[ "$now" == "$2" || "$now" == *" $2" ]] && return 0
        sleep 0.1
    done
    echo "placement $now"
    return 1
}

press() {
    xdotool windowfocus --sync "$1" key "$2"
}

# Held as a person holds it: the demo reads Escape's state once a frame.
escape_ends() {
    xdotool windowfocus --sync "$1" keydown Escape
    sleep 0.5
    xdotool keyup Escape
    wait_for_exit $pid 10 || fail "Escape did not end the demo"
    [ "$status" = 0 ] || fail "exit status $status; stderr: $(cat err.txt)"
    grep -Eq '^Orbivolta  \[average FPS=[0-9]+\]$' out.txt || fail "no exit line: $(cat out.txt)"
}

SDL_AUDIODRIVER=dummy "$demo" >out.txt 2>err.txt &
pid=$!
# On a fresh machine the window manager's first start can keep the first window from being
# mapped for several seconds (seen: more than ten).
window=$(window_wait_s=60 wait_for_window --pid $pid) || fail "no window appeared; stderr: $(cat err.txt)"
wait_for_placement "$window" 768x768 || fail "the window did not open at 768x768"
sleep 1
press "$window" F11
wait_for_placement "$window" "0,0 1920x1080" || fail "F11 did not make the window cover the screen"
# The picture at 4x, the largest whole multiple of 256 on 1080 lines: 1024x1024 at (448, 28),
# black bars on every side, every 4x4 block of one colour. The opening's picture is dark grain
# that takes its time to reach every edge (longer on a slow build): screenshots until it has.
edges=""
for _ in $(seq 1 20); do
    sleep 0.5
    import -window root "$shots/fullscreen.png" || fail "no screenshot"
    convert "$shots/fullscreen.png" -crop 1024x1024+448+28 +repage picture.png
    edges=""
    for crop in 4x1024+0+0 4x1024+1020+0 1024x4+0+0 1024x4+0+1020; do
        edges+=" $(convert picture.png -crop $crop +repage -format '%[fx:maxima]' info:)"
    done
    [[ " $edges " != *" 0 "* ]] && break
done
convert "$shots/fullscreen.png" -fill black -draw 'rectangle 448,28 1471,1051' bars.png
bars=$(convert bars.png -format '%[fx:maxima]' info:)
[ "$bars" = 0 ] || fail "the bars around the 1024x1024 picture are not black (maximum $bars)"
[[ " $edges " != *" 0 "* ]] || fail "an edge of the 1024x1024 picture is black (maxima$edges): not 4x centred"
convert picture.png -filter point -resize 256x256 -filter point -resize 1024x1024 blocks.png
differing=$(compare -metric AE picture.png blocks.png null: 2>&1)
[ "$differing" = 0 ] || fail "$differing pixels differ from their 4x4 block: not whole pixels"
echo "F11: the window covers the screen, the picture 4x in whole pixels between black bars"
press "$window" alt+Return
wait_for_placement "$window" 768x768 || fail "Alt+Enter did not bring the window back"
echo "Alt+Enter: the window is back at $(placement "$window")"
escape_ends "$window"

SDL_AUDIODRIVER=dummy "$demo" --fullscreen >out.txt 2>err.txt &
pid=$!
window=$(wait_for_window --pid $pid) || fail "no window appeared with --fullscreen; stderr: $(cat err.txt)"
wait_for_placement "$window" "0,0 1920x1080" || fail "--fullscreen did not start covering the screen"
sleep 1
escape_ends "$window"
echo "fullscreen test passed: --fullscreen covers the screen, Escape ends it"
