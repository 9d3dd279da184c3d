#!/usr/bin/env bash
# licences_test.sh WINDOWS_BUILD: every licence licenses.txt names is there, and is a licence:
# text, not a source file's declarations (the README copies each in full).
set -euo pipefail
build=$1
status=0
while IFS=$'\t' read -r part licence path; do
    [ -n "$part" ] || continue
    if [ ! -s "$build/$path" ]; then
        echo "FAIL: $part: no licence text at $path"
        status=1
    elif grep -Eq '^[[:space:]]*#[[:space:]]*(define|include|ifndef|endif)|^[[:space:]]*extern ' "$build/$path"; then
        echo "FAIL: $part: $path holds source code, not only a licence"
        status=1
    else
        echo "$part: $licence, $(wc -l <"$build/$path") lines ($path)"
    fi
done <"$build/licenses.txt"
exit $status
