# Fetches and unpacks Debian source packages: sourced by the Windows build's scripts.
# unpack_debian_source DIR PACKAGE: the package's .dsc and tarballs downloaded into DIR (they
# stay there), unpacked with Debian's patches once; prints the source folder.

unpack_debian_source() {
    local sources=$1 package=$2
    local folder
    folder=$(find "$sources" -maxdepth 1 -type d -name "$package-*" | head -1)
    if [ -z "$folder" ]; then
        # The newest version first, then the others the archive lists (an update's files may
        # be missing from a mirror while the release's are there). One package at a time: a
        # download that fails aborts the whole apt-get call.
        # Three rounds, a few seconds apart: apt's lists can be in the middle of an update, or
        # the mirror briefly away.
        local version fetched="" round problem=""
        for round in 1 2 3; do
            for version in "" $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p'); do
                if problem=$(cd "$sources" && apt-get source --download-only "$package${version:+=$version}" 2>&1 >/dev/null); then
                    fetched=yes
                    break 2
                fi
                rm -f "$sources/${package}_"*
            done
            sleep $((round * 5))
        done
        [ -n "$fetched" ] || {
            echo "apt-get source $package failed: are deb-src lines set up (tools/setup.sh test)? Its last words:" >&2
            echo "$problem" | tail -3 >&2
            return 1
        }
        (cd "$sources" && dpkg-source -x --no-check "$(ls "$package"_*.dsc | head -1)" >/dev/null)
        folder=$(find "$sources" -maxdepth 1 -type d -name "$package-*" | head -1)
    fi
    echo "$folder"
}
