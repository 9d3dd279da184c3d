#!/usr/bin/env bash
# Fullscreen on a 1920x1080 desktop with a window manager: F11 makes the window cover the
# screen, the picture 1080x1080 in the middle between black bars; Alt+Enter brings the 768x768
# window back; --fullscreen starts so, and Escape still ends the demo. The fullscreen
# screenshot stays in the screenshot folder for a person to look at.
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
sleep 1
import -window root "$shots/fullscreen.png" || fail "no screenshot"
# The bars: the 420 columns on each side of the 1080x1080 picture are black, the picture not.
left=$(convert "$shots/fullscreen.png" -crop 420x1080+0+0 +repage -format '%[fx:maxima]' info:)
right=$(convert "$shots/fullscreen.png" -crop 420x1080+1500+0 +repage -format '%[fx:maxima]' info:)
middle=$(convert "$shots/fullscreen.png" -crop 1080x1080+420+0 +repage -format '%[fx:maxima]' info:)
[ "$left" = 0 ] && [ "$right" = 0 ] || fail "the bars are not black: maxima $left and $right"
[ "$middle" != 0 ] || fail "the picture in the middle is black"
echo "F11: the window covers the screen, the picture between black bars"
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
