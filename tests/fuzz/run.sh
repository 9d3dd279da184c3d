#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (-DORBIVOLTA_FUZZ=ON): each first on its regression inputs,
# once each, then for SECONDS from its seed corpus and the build's own data, the three at once.
# Fails when any target finds a crash, a leak, a hang or an allocation beyond its limits; the
# input that did it is left in FOLDER/fuzz-work/artifacts-NAME.
# usage: run.sh BUILD_FOLDER SECONDS
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work="$build/fuzz-work"

# Seeds from the build's data: the archive itself, its pictures, its module and a short one.
rm -rf "$work"
mkdir -p "$work/seeds-resource" "$work/seeds-surface" "$work/seeds-music" "$work/members"
cp "$build/data.pak" "$work/seeds-resource/"
unzip -q "$build/data.pak" -d "$work/members"
cp "$work/members/data/"*.bmp "$work/seeds-surface/"
cp "$work/members/data/zik.xm" "$work/seeds-music/"
"$build/tools/datagen" --short-module "$work/seeds-music/short.xm"

run_target() {
    local name=$1
    local log="$work/$name.log"
    mkdir -p "$work/corpus-$name" "$work/artifacts-$name"
    # The targets refuse to run where a data/ folder would override the archive's members.
    cd "$work"
    local regressions=("$here/regressions/$name/"*)
    if [ -e "${regressions[0]}" ]; then
        "$build/fuzz_$name" -artifact_prefix="$work/artifacts-$name/" "${regressions[@]}" >"$log" 2>&1 || return 1
    fi
    "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts-$name/" "$work/corpus-$name" "$here/corpus/$name" "$work/seeds-$name" >>"$log" 2>&1
}

pids=()
for name in resource surface music; do
    run_target "$name" &
    pids+=($!)
done
failed=0
failed_count=0
names=(resource surface music)
for i in 0 1 2; do
    if wait "${pids[$i]}"; then
        echo "fuzz_${names[$i]}: $(grep -E '^Done [0-9]+ runs' "$work/${names[$i]}.log"), $(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$work/${names[$i]}.log" | tail -n 1)"
    else
        failed=1
        failed_count=$((failed_count + 1))
        echo "fuzz_${names[$i]} FAILED; the end of its log:"
        tail -n 40 "$work/${names[$i]}.log"
    fi
done
echo "fuzz: $((3 - failed_count)) passed, $failed_count failed"
exit $failed
