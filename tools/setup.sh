#!/usr/bin/env bash
# Installs what the demo needs (Debian packages), builds everything, then either starts the
# demo from the build folder ("demo") or runs the whole test suite ("test").
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$here/build"
jobs=$(nproc 2>/dev/null || echo 2)

# Packages to build and run the demo.
demo_packages=(build-essential cmake pkg-config libsdl1.2-compat-dev libsdl-image1.2-dev
               libmikmod-dev libminizip-dev zlib1g-dev console-setup-linux)
# Packages the test suite needs on top: unit tests, a virtual X server, screenshots, players.
test_packages=(googletest libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick sox ffmpeg python3-numpy python3-pil
               openmpt123 xmp unzip clang libclang-rt-14-dev)

install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local folder=$1
    shift
    cmake -S "$here" -B "$folder" "$@" >/dev/null
    cmake --build "$folder" -j "$jobs"
}

case "${1:-}" in
    demo)
        install_packages "${demo_packages[@]}"
        configure_and_build "$build" -DORBIVOLTA_TESTS=OFF -DORBIVOLTA_BENCH=OFF
        cd "$build"
        if [ ! -f data.pak ]; then
            echo "No data.pak in $build: the demo will stop with a message naming the missing data."
        fi
        exec ./orbivolta
        ;;
    test)
        install_packages "${demo_packages[@]}" "${test_packages[@]}"
        configure_and_build "$build"
        ctest --test-dir "$build" --output-on-failure -j "$jobs"
        # The suite again under AddressSanitizer + UndefinedBehaviorSanitizer, where the soak runs
        # the whole demo three times in place of the one long run, and under ThreadSanitizer,
        # without the capture program's runs (one thread; six minutes of CPU there).
        configure_and_build "$here/build-asan" -DORBIVOLTA_SANITIZE=address -DORBIVOLTA_BENCH=OFF
        ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs" -LE long
        configure_and_build "$here/build-tsan" -DORBIVOLTA_SANITIZE=thread -DORBIVOLTA_BENCH=OFF
        ctest --test-dir "$here/build-tsan" --output-on-failure -j "$jobs" -LE capture
        # Each fuzz target for a minute, after its regression inputs.
        CC=clang CXX=clang++ configure_and_build "$here/build-fuzz" -DORBIVOLTA_FUZZ=ON -DORBIVOLTA_TESTS=OFF -DORBIVOLTA_BENCH=OFF
        bash "$here/tests/fuzz/run.sh" "$here/build-fuzz" 60
        ;;
    *)
        echo "usage: tools/setup.sh demo|test" >&2
        exit 2
        ;;
esac
