#!/usr/bin/env bash
# Installs what the demo needs (Debian packages), builds everything, then either starts the
# demo from the build folder ("demo"), runs the whole test suite ("test"), or builds everything
# and writes the release's archives into dist/ ("release").
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$here/build"
jobs=$(nproc 2>/dev/null || echo 2)

# Packages to build and run the demo.
demo_packages=(build-essential cmake pkg-config libsdl1.2-compat-dev libsdl-image1.2-dev
               libmikmod-dev libminizip-dev zlib1g-dev console-setup-linux fluid-soundfont-gm libpulse-dev)
# Packages the test suite needs on top: unit tests, a virtual X server with the core fonts that
# SDL's message box draws its text in (only a recommendation of the server's packages), screenshots,
# players, Python's numpy and Pillow for the measuring scripts under tools/measure, and the sound
# servers the output's latency is read from (PulseAudio, and PipeWire's with its session bus),
# debootstrap for the Linux archive's test (which also needs the SDL 2 headers below), and git,
# whose last commit dates the files of the release's archives that the tests pack.
test_packages=(googletest libgtest-dev libbenchmark-dev xvfb xfonts-base xdotool x11-utils openbox imagemagick
               sox ffmpeg openmpt123 xmp unzip clang libclang-rt-14-dev python3-numpy python3-pil
               pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus patchelf debootstrap git)

# Packages of the browser build and its tests: emscripten, Chromium and Firefox, PulseAudio (a
# private server for Firefox's sound), Python for the page's web server and the browser drivers,
# and dpkg-dev to unpack the Debian source packages the browser build compiles its libraries from.
web_packages=(emscripten chromium firefox-esr pulseaudio pulseaudio-utils python3 dpkg-dev)

# Packages of the Windows x64 build: mingw-w64 in its posix thread model and dpkg-dev for the
# Debian source packages its libraries are compiled from.
windows_packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev dpkg-dev)
# Packages of its tests under Wine: Wine (its 64-bit loader), a virtual X server, xdotool,
# ImageMagick and a PulseAudio null sink.
wine_packages=(wine wine64 xvfb xdotool imagemagick pulseaudio pulseaudio-utils python3)

# Headers of the display's and the sound server's client libraries, for the Linux archive's SDL 2
# (tools/linux/build-deps.sh), which loads the libraries themselves at run time.
sdl2_header_packages=(libx11-dev libxext-dev libxcursor-dev libxi-dev libxrandr-dev libxss-dev libxfixes-dev
                      libxkbcommon-dev libwayland-dev wayland-protocols libegl-dev libpulse-dev libasound2-dev
                      dpkg-dev)

# Packages of the release on top of the demo's, the browser build's and the Windows build's: the
# Linux archive's run paths and its SDL 2's headers, the video, and git for the source archive.
release_packages=(patchelf ffmpeg git "${sdl2_header_packages[@]}")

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

# apt-get source needs deb-src lines: added for the same archive and suites as the binary
# packages' (deb822 or one-line form), once.
enable_debian_sources() {
    [ -n "$(apt-cache showsrc zlib 2>/dev/null)" ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${sudo[@]}" tee /etc/apt/sources.list.d/orbivolta-deb-src.sources >/dev/null
    else
        grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | sed 's/^deb /deb-src /' |
            "${sudo[@]}" tee /etc/apt/sources.list.d/orbivolta-deb-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get update -qq
}

# Every suite runs all its tests, whatever an earlier configure of the same folder chose; a run
# that finds no test at all is a failure.
run_tests() {
    ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$jobs" "${@:2}"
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
        configure_and_build "$build" -DORBIVOLTA_SANITIZE= -DORBIVOLTA_FUZZ=OFF -DORBIVOLTA_TESTS=OFF -DORBIVOLTA_BENCH=OFF
        cd "$build"
        if [ ! -f data.pak ]; then
            echo "No data.pak in $build: the demo will stop with a message naming the missing data."
        fi
        exec ./orbivolta
        ;;
    test)
        install_packages "${demo_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" "${windows_packages[@]}" \
            "${wine_packages[@]}" "${sdl2_header_packages[@]}"
        # The Linux archive's test builds its libraries from Debian's source packages too.
        enable_debian_sources
        configure_and_build "$build" -DORBIVOLTA_SANITIZE= -DORBIVOLTA_FUZZ=OFF -DORBIVOLTA_TESTS=ON -DORBIVOLTA_BENCH=ON \
            -DORBIVOLTA_ARCHIVE_TEST=ON
        run_tests "$build"
        # The suite again under AddressSanitizer + UndefinedBehaviorSanitizer, where the soak runs
        # the whole demo three times in place of the one long run, and under ThreadSanitizer,
        # without the capture program's runs (one thread; six minutes of CPU there).
        configure_and_build "$here/build-asan" -DORBIVOLTA_SANITIZE=address -DORBIVOLTA_TESTS=ON -DORBIVOLTA_BENCH=OFF
        run_tests "$here/build-asan" -LE long
        configure_and_build "$here/build-tsan" -DORBIVOLTA_SANITIZE=thread -DORBIVOLTA_TESTS=ON -DORBIVOLTA_BENCH=OFF
        run_tests "$here/build-tsan" -LE capture
        # Each fuzz target for a minute, after its regression inputs.
        CC=clang CXX=clang++ configure_and_build "$here/build-fuzz" -DORBIVOLTA_FUZZ=ON -DORBIVOLTA_TESTS=OFF -DORBIVOLTA_BENCH=OFF
        bash "$here/tests/fuzz/run.sh" "$here/build-fuzz" 60
        # The browser build, its libraries compiled from Debian's source packages into the
        # folder, and its page in headless Chromium, with the native build's data.pak.
        emcmake cmake -S "$here" -B "$here/build-web" -DCMAKE_BUILD_TYPE=Release -DORBIVOLTA_NATIVE_BUILD="$build" >/dev/null
        cmake --build "$here/build-web" -j "$jobs"
        run_tests "$here/build-web" --repeat until-pass:3
        # The Windows x64 folder, its libraries compiled from Debian's source packages into
        # build-windows/deps, and the executable under Wine.
        bash "$here/tools/windows/build.sh" "$build" "$here/build-windows"
        run_tests "$here/build-windows" -L wine
        ;;
    release)
        install_packages "${demo_packages[@]}" "${web_packages[@]}" "${windows_packages[@]}" "${release_packages[@]}"
        # Reproducible: every date the compilers, linkers and archives write is the last commit's
        # (the source archive's own record of it where there is no git tree).
        SOURCE_DATE_EPOCH=$(bash "$here/tools/release/source-date-epoch.sh" "$here")
        export SOURCE_DATE_EPOCH
        configure_and_build "$build" -DORBIVOLTA_SANITIZE= -DORBIVOLTA_FUZZ=OFF -DORBIVOLTA_TESTS=OFF -DORBIVOLTA_BENCH=OFF
        enable_debian_sources
        emcmake cmake -S "$here" -B "$here/build-web" -DCMAKE_BUILD_TYPE=Release -DORBIVOLTA_NATIVE_BUILD="$build" >/dev/null
        cmake --build "$here/build-web" -j "$jobs"
        bash "$here/tools/windows/build.sh" "$build" "$here/build-windows"
        bash "$here/tools/release/release.sh" "$here"
        ;;
    *)
        echo "usage: tools/setup.sh demo|test|release" >&2
        exit 2
        ;;
esac
