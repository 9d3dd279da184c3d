#!/usr/bin/env bash
# What a paced run costs: the demo in a window under a private Xvfb, 20 s unpaced and 20 s with
# --paced, each reported as the CPU share of one core its process took (and the X server's),
# the frame rate of its exit line, and for --paced that rate against the refresh rate. Xvfb
# reports no refresh rate, so the demo paces at its 60 Hz fallback. A measurement, not a test:
# it prints figures and the goals (--paced at most 10 % of a core, its rate within 5 % of the
# refresh rate) and exits 0 either way.
# usage: bench/paced_cpu.sh BUILD_DIR [SECONDS] [WIDTHxHEIGHT] [AUDIO_DRIVER]
#   defaults: 20 s, a 1920x1080 desktop (a 768x768 window), the disk audio driver into
#   /dev/null (the music plays at its pace, so the scenes advance as on a desktop).
set -u
build=$(cd "$1" && pwd)
seconds=${2:-20}
desktop=${3:-1920x1080}
audio=${4:-disk}
refresh=60
source "$(dirname "$0")/../tests/display/xvfb.sh"
start_xvfb "$desktop"
work=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
cp "$build/data.pak" "$work/data.pak"
cd "$work"
ticks=$(getconf CLK_TCK)

# utime + stime of a process, clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Runs the demo with the given arguments for $seconds and prints one line of figures.
measure() {
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=$audio SDL_DISKAUDIOFILE=/dev/null "$build/orbivolta" "$@" >out.txt 2>err.txt &
    local pid=$!
    wait_for_window --pid $pid >/dev/null || fail "no window appeared; stderr: $(cat err.txt)"
    sleep 1
    local demo0 x0 demo1 x1
    demo0=$(cpu_ticks $pid)
    x0=$(cpu_ticks $xvfb_pid)
    sleep "$seconds"
    demo1=$(cpu_ticks $pid)
    x1=$(cpu_ticks $xvfb_pid)
    kill -TERM $pid
    wait_for_exit $pid 10 || fail "the demo did not end on SIGTERM"
    local fps
    fps=$(sed -n 's/^Orbivolta  \[average FPS=\([0-9]*\)\]$/\1/p' out.txt)
    awk -v d=$((demo1 - demo0)) -v x=$((x1 - x0)) -v t="$ticks" -v s="$seconds" -v fps="$fps" \
        -v refresh=$refresh -v what="${*:-unpaced}" 'BEGIN {
        demo = 100 * d / t / s; server = 100 * x / t / s
        line = sprintf("%-10s demo %5.1f %% of a core, X server %5.1f %%, exit line %s FPS", what, demo, server, fps)
        if (what == "--paced") {
            off = 100 * (fps - refresh) / refresh
            line = line sprintf(" (%+.1f %% against %i Hz); goals: CPU <= 10 %%: %s, rate within 5 %%: %s", off, refresh,
                                demo <= 10 ? "met" : "missed", (off <= 5 && off >= -5) ? "met" : "missed")
        }
        print line }'
}

echo "desktop $desktop, audio driver $audio, ${seconds} s each, $(nproc) cores"
measure
measure --paced
