#!/bin/bash
# The A/V measuring rig: the demo in a window of a private Xvfb, its sound on a private
# PulseAudio server's null sink, both recorded by one ffmpeg process (x11grab at 200 frames a
# second and the sink's monitor, on the same wall clock). The chain is calibrated first with
# avcalibrate, which flashes when the server plays its click; then the picture's hard scene cuts are timed
# against the moments of the song they belong to, found in the recorded sound by matching the
# song as orbivolta-capture mixes it.
#
# usage: tools/avsync/measure.sh BUILD_DIR WORK_DIR [DEMO OPTION]...
#   e.g. tools/avsync/measure.sh build /tmp/av-heard --sync heard
# AVSYNC_SERVER=pipewire runs PipeWire's PulseAudio server instead (pipewire, pipewire-pulse and
# wireplumber, with a private session bus for wireplumber), its null sink made the default.
# AVSYNC_WEB=WEB_BUILD_DIR measures the browser page of that folder in place of the program: a
# Chromium kiosk window filling the screen, the page served from 127.0.0.1 and started with
# ?autostart, AVSYNC_QUERY added to its address (measure-web.sh sets both); AVSYNC_BROWSER=firefox
# plays it in a Firefox ESR kiosk window instead.
# Needs Debian's xvfb, pulseaudio (or the PipeWire packages), ffmpeg and python3 (and chromium
# or firefox-esr for the page); takes about eight minutes (the whole song, then the analysis).
# Not part of the test suite: it measures, and prints the figures.
set -euo pipefail

build=$(realpath "$1")
work=$2
shift 2
here=$(dirname "$(realpath "$0")")
mkdir -p "$work/run" "$work/demo"
work=$(realpath "$work")

# The moments where the picture may cut hard: every row start of the song, from the second
# position through the last, where the end scene starts, each row as long as the module makes it
# (tools/measure/song_timing.py). The sound is matched at each position's start; the analysis
# keeps the rows where the mean brightness of the picture takes one step that stands out (the
# scene table's changes, the closing scene's waves, the scenes' beats), not the changes that fade.
last_position=$(sed -n 's/^const int lastPosition = \([0-9]*\);.*/\1/p' "$here/../../src/demo/LastPosition.h")
song_ms=$(python3 "$here/../measure/song_timing.py" "$build/data.pak" | sed -n "$((last_position + 1))p")
run_seconds=$((song_ms / 1000 + 3))
calibration_seconds=${AVSYNC_CALIBRATION_SECONDS:-40}

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

# The screen is the demo's window; for the page, a browser's window is never narrower than some
# 500 pixels, so the screen is 512x256 and the canvas, centred on it, is recorded.
screen=256x256
grab=+0,0
if [ -n "${AVSYNC_WEB:-}" ]; then
    screen=512x256
    grab=+128,0
fi
fifo="$work/displayfd"
rm -f "$fifo"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 ${screen}x24 -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 number <"$fifo"
rm -f "$fifo"
export DISPLAY=":$number"

if [ "${AVSYNC_SERVER:-pulseaudio}" = pipewire ]; then
    # Everything of PipeWire's in the work folder: its runtime folder, its settings and state,
    # and the session bus wireplumber needs.
    chmod 700 "$work/run"
    export HOME="$work" XDG_RUNTIME_DIR="$work/run" PIPEWIRE_RUNTIME_DIR="$work/run"
    export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
    dbus-daemon --session --address="unix:path=$work/bus" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
    pids+=($!)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
    sleep 0.3
    pipewire >"$work/pipewire.log" 2>&1 &
    pids+=($!)
    sleep 0.5
    wireplumber >"$work/wireplumber.log" 2>&1 &
    pids+=($!)
    pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
    pids+=($!)
    export PULSE_SERVER="unix:$work/run/pulse/native"
else
    HOME="$work" XDG_RUNTIME_DIR="$work/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --disallow-exit --disable-shm=yes --use-pid-file=no \
        -L "module-null-sink sink_name=rig rate=44100 channels=2" \
        -L "module-native-protocol-unix socket=$work/native auth-anonymous=1" >"$work/pulse.log" 2>&1 &
    pids+=($!)
    export PULSE_SERVER="unix:$work/native"
fi
export SDL_AUDIODRIVER=pulseaudio
for _ in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
if [ "${AVSYNC_SERVER:-pulseaudio}" = pipewire ]; then
    pactl load-module module-null-sink sink_name=rig rate=44100 channels=2 >/dev/null
    pactl set-default-sink rig
fi

# The sink's monitor is read in fragments of 10 ms. The null sink plays in steps as long as the
# shortest latency any of its streams asks for, its monitor's included, and ffmpeg's timestamps
# of the monitor's sound come out late by a part of that step: with ffmpeg's own 50 ms fragments
# the sink follows the demo's stream at some 26 ms and the sound was stamped 12.8 ms after the
# server plays it (PipeWire 22.8), with 10 ms fragments 1.7 (5.6). avcalibrate's stream is set up
# as the demo's, so that the sink takes the same steps in both runs and the calibration takes
# out what is left.
fragment_bytes=$((44100 / 100 * 4))

# Records the screen and the sink into $1 until stop_recording.
start_recording() {
    ffmpeg -hide_banner -loglevel error -y \
        -thread_queue_size 1024 -f x11grab -framerate 200 -video_size 256x256 -i "$DISPLAY$grab" \
        -thread_queue_size 1024 -f pulse -fragment_size "$fragment_bytes" -sample_rate 44100 -channels 2 -i rig.monitor \
        -copyts -c:v ffv1 -c:a pcm_s16le "$1" >"$work/ffmpeg.log" 2>&1 &
    recorder=$!
    # The sink's monitor delivers its first packets a second or more after ffmpeg starts.
    sleep 3
}
stop_recording() {
    sleep 0.5
    kill -INT "$recorder"
    wait "$recorder" || true
}

echo "== calibration: avcalibrate's flashes and clicks"
start_recording "$work/calibration.mkv"
SDL_VIDEO_WINDOW_POS=${grab#+} "$build/tools/avcalibrate" "$calibration_seconds" >/dev/null
stop_recording
calibration=$(python3 "$here/analyse.py" calibrate "$work/calibration.mkv")
echo "$calibration"
chain_ms=$(echo "$calibration" | sed -n 's/.*mean \([-+0-9.]*\) ms.*/\1/p')

echo "== the song as mixed offline"
cp "$build/data.pak" "$work/demo/"
(cd "$work/demo" && "$build/orbivolta-capture" --fps 1 reference >/dev/null)

if [ -n "${AVSYNC_WEB:-}" ]; then
    web=$(realpath "$AVSYNC_WEB")
    # The page writes the demo's trace to its console at the end, which comes some seconds after
    # the song's (the page loads first).
    query=${AVSYNC_QUERY:-}
    case "$query" in
        *args=*) query=${query/args=/args=--trace+\/trace.txt+} ;;
        *) query=${query:+$query&}args=--trace+/trace.txt ;;
    esac
    run_seconds=$((run_seconds + 10))
    echo "== the page ?autostart&$query for $run_seconds s"
    server_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 -m http.server "$server_port" --bind 127.0.0.1 --directory "$web" >"$work/server.log" 2>&1 &
    pids+=($!)
    sleep 1
    start_recording "$work/demo.mkv"
    url="http://127.0.0.1:$server_port/index.html?autostart&$query"
    if [ "${AVSYNC_BROWSER:-chromium}" = firefox ]; then
        # A fresh profile that plays sound without a click, asks nothing at its first start and
        # writes the page's console to standard output.
        mkdir -p "$work/profile"
        for pref in '"media.autoplay.default", 0' '"media.autoplay.blocking_policy", 0' \
                    '"browser.shell.checkDefaultBrowser", false' '"datareporting.policy.dataSubmissionEnabled", false' \
                    '"toolkit.telemetry.reportingpolicy.firstRun", false' '"browser.aboutwelcome.enabled", false' \
                    '"browser.startup.homepage_override.mstone", "ignore"' '"app.update.disabledForTesting", true' \
                    '"devtools.console.stdout.content", true'; do
            echo "user_pref($pref);"
        done >"$work/profile/user.js"
        timeout -s TERM "$run_seconds" firefox-esr --kiosk -no-remote -profile "$work/profile" --width 512 --height 256 \
            "$url" >"$work/demo.out" 2>"$work/demo.err" || true
    else
        sandbox=()
        [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
        timeout -s TERM "$run_seconds" chromium "${sandbox[@]}" --kiosk --window-position=0,0 --window-size=512,256 \
            --autoplay-policy=no-user-gesture-required --no-first-run --disable-gpu --user-data-dir="$work/profile" \
            --enable-logging=stderr --v=0 \
            "$url" >"$work/demo.out" 2>"$work/demo.err" || true
    fi
    # The page's console: the song's positions with the output's queue and delay as it read them.
    grep -ah 'position [0-9]* row' "$work/demo.out" "$work/demo.err" | sed 's/.*\(position [0-9]* row\)/\1/' |
        cut -d'"' -f1 >"$work/console.txt" || true
    grep -aoh 'trace [0-9]\+ [0-9]\+ [0-9]\+' "$work/demo.out" "$work/demo.err" | cut -d' ' -f2- >"$work/trace.txt" || true
    stop_recording
    if [ -s "$work/trace.txt" ]; then
        export AVSYNC_TRACE="$work/trace.txt"
    else
        echo "the page wrote no trace: the figures keep the tick's wait"
    fi
else
    echo "== orbivolta $* for $run_seconds s"
    start_recording "$work/demo.mkv"
    # The trace tells the analysis when the frame clock ticked.
    (cd "$work/demo" && timeout -s TERM "$run_seconds" "$build/orbivolta" --scale 1 --trace "$work/trace.txt" "$@" \
        >"$work/demo.out" 2>"$work/demo.err") || true
    stop_recording
    cat "$work/demo.out"
    export AVSYNC_TRACE="$work/trace.txt"
fi
python3 "$here/analyse.py" demo "$work/demo.mkv" "$work/demo/reference/sound.wav" "$chain_ms" "$work/demo/data.pak" 1 "$last_position"
