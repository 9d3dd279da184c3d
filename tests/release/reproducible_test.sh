#!/usr/bin/env bash
# reproducible_test.sh SOURCE_DIR BUILD_DIR: the release's Linux and source archives packed twice
# from the same build, in two output folders of different names (one with a space), a second
# apart and under different umasks: byte for byte the same (tools/release/compare.sh). And the
# source archive, unpacked into a folder with a space in its name, makes the same source
# archive again, without a git tree.
set -euo pipefail
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orbivolta-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
(umask 022 && ORBIVOLTA_NATIVE_BUILD=$build ORBIVOLTA_DIST=$work/first \
    bash "$source/tools/release/release.sh" "$source" linux source) >"$work/first.log" 2>&1 ||
    fail "the first release: $(tail -5 "$work/first.log")"
sleep 1
(umask 077 && ORBIVOLTA_NATIVE_BUILD=$build ORBIVOLTA_DIST="$work/second one" \
    bash "$source/tools/release/release.sh" "$source" linux source) >"$work/second.log" 2>&1 ||
    fail "the second release: $(tail -5 "$work/second.log")"
bash "$source/tools/release/compare.sh" "$work/first" "$work/second one" || fail "the two releases differ"
# Every member dated the last commit, owned by 0, and no group or other write permission.
epoch=$(bash "$source/tools/release/source-date-epoch.sh" "$source")
for archive in "$work"/first/*.tar.gz; do
    tar --full-time -tvzf "$archive" | awk -v when="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" -v name="$(basename "$archive")" '
        $2 != "0/0" || $4 " " $5 != when || substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w" {
            print name ": " $0; bad = 1 } END { exit bad }' || fail "members not normalised"
done
mkdir -p "$work/unpacked here"
tar -C "$work/unpacked here" -xzf "$work"/first/orbivolta-*-source.tar.gz
unpacked=$(echo "$work/unpacked here"/orbivolta-*-source)
[ ! -e "$unpacked/.git" ] || fail "the source archive holds a git tree"
(ORBIVOLTA_NATIVE_BUILD=$build ORBIVOLTA_DIST=$work/again bash "$unpacked/tools/release/release.sh" "$unpacked" source) \
    >"$work/again.log" 2>&1 || fail "the release from the unpacked source archive: $(tail -5 "$work/again.log")"
cmp "$work"/first/orbivolta-*-source.tar.gz "$work"/again/orbivolta-*-source.tar.gz ||
    fail "the source archive made from the unpacked one differs"
echo "the source archive made again from the unpacked one: the same bytes"
echo PASS
