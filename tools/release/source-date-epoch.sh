#!/usr/bin/env bash
# source-date-epoch.sh ROOT: the date every file of the release is given, in seconds since 1970
# (SOURCE_DATE_EPOCH): the last commit's in a git tree, or the one the source archive recorded
# (source-date-epoch.txt at its top) in an unpacked source archive.
set -euo pipefail
root=$(cd "$1" && pwd -P)
# A git tree of its own, not a folder inside another project's tree.
top=$(git -C "$root" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$root" ] && git -C "$root" rev-parse --verify -q HEAD >/dev/null; then
    git -C "$root" log -1 --format=%ct HEAD
elif [ -f "$root/source-date-epoch.txt" ]; then
    tr -d '[:space:]' <"$root/source-date-epoch.txt"
    echo
elif [ -e "$root/.git" ] && ! command -v git >/dev/null; then
    echo "source-date-epoch: $root is a git tree, but git is not installed (apt-get install git)" >&2
    exit 1
else
    echo "source-date-epoch: $root is neither a git tree nor an unpacked source archive" >&2
    exit 1
fi
