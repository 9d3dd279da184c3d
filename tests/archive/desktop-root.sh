#!/usr/bin/env bash
# desktop-root.sh TARBALL: makes TARBALL once, a minimal Debian 12 root (debootstrap minbase)
# with only an X server added (Xvfb here, with xauth): no sound server's or toolkit's client
# library, no Wayland, no package of the demo's own libraries. What the Linux archive needs
# beyond that is in the archive. Needs root; the mirror is the one this machine's apt uses. A
# tarball already there is kept.
set -euo pipefail
tarball=$1
[ -f "$tarball" ] && exit 0
[ "$(id -u)" = 0 ] || { echo "desktop-root: needs root" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "desktop-root: needs Debian's debootstrap" >&2; exit 2; }
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null ||
         awk '/^deb / {print $2; exit}' /etc/apt/sources.list)
desktop=xvfb,xauth
work=$(mktemp -d "$(dirname "$tarball")/root.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root"
debootstrap --variant=minbase --include="$desktop" bookworm "$work/root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log" >&2; echo "desktop-root: debootstrap failed" >&2; exit 1; }
# Nothing of the root is needed but its files: no package cache.
rm -rf "$work/root/var/cache/apt/archives/"*.deb
tar -C "$work/root" -cf "$work/root.tar" .
mv "$work/root.tar" "$tarball"
