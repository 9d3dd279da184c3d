#!/bin/bash
# The A/V measuring rig for the browser page: the page of a browser build folder in Chromium (or,
# with AVSYNC_BROWSER=firefox, Firefox ESR), a kiosk window filling the rig's private Xvfb, all
# else as measure.sh does it for the program (the calibration with the native build's
# avcalibrate, the song as its orbivolta-capture mixes it, AVSYNC_SERVER).
#
# usage: tools/avsync/measure-web.sh BUILD_DIR WEB_BUILD_DIR WORK_DIR [QUERY]
#   e.g. tools/avsync/measure-web.sh build build-web /tmp/av-web            (the page as shipped)
#        tools/avsync/measure-web.sh build build-web /tmp/av-web sync=mixer
# It prints the picture after the sound, + when the picture is late.
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 BUILD_DIR WEB_BUILD_DIR WORK_DIR [QUERY]" >&2; exit 2; }
AVSYNC_WEB=$2 AVSYNC_QUERY=${4:-} exec "$(dirname "$(realpath "$0")")/measure.sh" "$1" "$3"
