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
        local version fetched=""
        for version in "" $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p'); do
            if (cd "$sources" && apt-get source --download-only "$package${version:+=$version}" >/dev/null 2>&1); then
                fetched=yes
                break
            fi
            rm -f "$sources/${package}_"*
        done
        [ -n "$fetched" ] ||
            { echo "apt-get source $package failed: are deb-src lines set up (tools/setup.sh test)?" >&2; return 1; }
        (cd "$sources" && dpkg-source -x --no-check "$(ls "$package"_*.dsc | head -1)" >/dev/null)
        folder=$(find "$sources" -maxdepth 1 -type d -name "$package-*" | head -1)
    fi
    echo "$folder"
}
