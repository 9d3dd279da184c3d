#!/bin/bash
# Captures the demo at 60 fps with a font picture whose glyph pixels are magenta and all else
# black (a disk file data/font.bmp overrides the archive's member), for frames.py to find the
# texts' glyphs.   tools/measure/mask-capture.sh BUILD_FOLDER OUT_FOLDER
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/datagen" --font /usr/share/consolefonts/Lat15-TerminusBold14.psf.gz --pak "$work/data.pak" --members "$work/members"
mkdir -p "$work/data"
/usr/bin/python3 - "$work/members/data/font.bmp" "$work/data/font.bmp" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
px = im.load()
out = Image.new('RGB', im.size)
o = out.load()
# The glyphs are the gradient's colours; black and the near-black outline are left out.
for y in range(im.size[1]):
    for x in range(im.size[0]):
        r, g, b = px[x, y]
        if max(r, g, b) > 60:
            o[x, y] = (255, 0, 255)
out.save(sys.argv[2])
PY
cd "$work" && "$build/orbivolta-capture" --fps 60 "$out"
# frames.py finds the closing scroller by the archive's own glyphs and outline
cp "$work/members/data/font.bmp" "$out/font.bmp"
