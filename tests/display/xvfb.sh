# Shared by the window tests: a private Xvfb server for the test, stopped on exit.
# Sets DISPLAY; needs Debian's xvfb and xdotool.
# usage: start_xvfb [WIDTHxHEIGHT]   (the screen's size, 640x480 unless given)
start_xvfb() {
    local fifo size=${1:-640x480}
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    local number
    read -r -t 10 number <"$fifo" || { echo "Xvfb did not start"; exit 1; }
    rm -f "$fifo"
    export DISPLAY=":$number"
    trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null' EXIT
}

# A window manager on the server, as every desktop has one: fullscreen needs it. Sets
# wm_pid; needs Debian's openbox. Returns once the manager has taken the screen.
start_window_manager() {
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 50); do
        # Openbox names its theme once it has loaded it, fonts and all.
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
            xprop -root _OB_THEME 2>/dev/null | grep -q '= "' && return 0
        sleep 0.1
    done
    return 1
}

# Waits for a window (xdotool search arguments) and prints its id; up to $window_wait_s
# seconds, 10 unless set.
wait_for_window() {
    local window=""
    for _ in $(seq 1 $(( ${window_wait_s:-10} * 10 ))); do
        window=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && { echo "$window"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds for the process to end; its exit status goes to $status.
wait_for_exit() {
    local pid=$1 seconds=$2
    for _ in $(seq 1 $((seconds * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            return 0
        fi
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    return 1
}

fail() {
    echo "FAIL: $*"
    exit 1
}
