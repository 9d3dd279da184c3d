#!/usr/bin/env bash
# compare.sh DIST_A DIST_B: whether two releases (two dist/ folders, of two runs of
# "setup.sh release" in different folders, say) hold the same files byte for byte. For each
# archive that differs it names the members that differ, unpacking both into a scratch folder.
# Exit status 0 when every file is the same, 1 otherwise.
set -euo pipefail
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
names=$( (cd "$a" && ls; cd "$b" && ls) | sort -u)
for name in $names; do
    if [ ! -f "$a/$name" ] || [ ! -f "$b/$name" ]; then
        echo "only in one release: $name"
        status=1
    elif cmp -s "$a/$name" "$b/$name"; then
        echo "same: $name ($(stat -c %s "$a/$name") bytes)"
    else
        echo "DIFFERENT: $name"
        status=1
        for side in a b; do
            mkdir -p "$scratch/$side"
            folder=${!side}
            case "$name" in
                *.tar.gz) tar -C "$scratch/$side" -xzf "$folder/$name" ;;
                *.zip) (cd "$scratch/$side" && unzip -q "$folder/$name") ;;
            esac
        done
        case "$name" in
            *.tar.gz) diff <(tar -tvzf "$a/$name") <(tar -tvzf "$b/$name") | head -20 || true ;;
            *.zip) diff <(unzip -Z -l "$a/$name" | sed 1d) <(unzip -Z -l "$b/$name" | sed 1d) | head -20 || true ;;
        esac
        diff -rq "$scratch/a" "$scratch/b" | head -20 || true
        rm -rf "$scratch/a" "$scratch/b"
    fi
done
exit $status
