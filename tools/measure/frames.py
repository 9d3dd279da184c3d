#!/usr/bin/python3
"""Measures a 60 fps folder capture's frames: luminance per position, the marble scenes'
spread, the opening logo's brightness and the step at its lower edge (y 95/96), and the
contrast of every text against the ring of pixels around its glyphs.

    tools/measure/frames.py CAPTURE_FOLDER [MASK_FOLDER] [--every N]

MASK_FOLDER is a capture of the same build run with a font picture whose glyph pixels are
magenta (255, 0, 255) and all else black, put at data/font.bmp in the working directory
(tools/measure/mask-capture.sh makes it, and copies the archive's own font picture there as
font.bmp): the texts' glyphs are where its frames are magenta and this capture's are a glyph
colour; the closing scroller's, drawn at half strength, where the scroller's strip of glyphs
fits the band it runs in. The mask folder must come from the same build as the capture.
Luminance is Rec. 709 on 0..255 sRGB values; contrast is (L1 + 0.05) / (L2 + 0.05) of the
mean relative luminance of the glyph pixels and of their one-pixel ring.
"""
import os
import re
import sys

import numpy as np
from PIL import Image

from capture_frames import frames, load, luma, relative

TEXT_SCENES = [('birthday', 7, 8), ('greetings', 9, 11), ('eye caption', 12, 14), ('position 15', 15, 15),
               ('credits', 16, 17), ('title', 18, 19), ('closing scroller', 20, 24)]


def dilate(mask):
    out = mask.copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            out |= np.roll(np.roll(mask, dy, axis=0), dx, axis=1)
    return out


def packed(rgb):
    rgb = rgb.astype(np.int64)
    return (rgb[..., 0] << 16) | (rgb[..., 1] << 8) | rgb[..., 2]


def font_colours(mask_folder):
    """The glyph colours of the archive's font picture (mask-capture.sh copies it)."""
    font = np.asarray(Image.open(mask_folder + '/font.bmp').convert('RGB'))
    return np.unique(packed(font[font.max(axis=2) > 60]))


def scroller_template(mask_folder):
    """The closing scroller as one strip 14 pixels high: +1 on glyph pixels, -1 on the
    outline ring, 0 elsewhere (from the archive's font picture, copied into the mask folder
    by mask-capture.sh, and the text in the demo's sources)."""
    font = np.asarray(Image.open(mask_folder + '/font.bmp').convert('RGB')).astype(int)
    source = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../src/demo/SceneTexts.cpp')).read()
    body = source[source.index('closingScroller ='):]
    body = body[:body.index(';')]
    text = ''.join(re.findall(r'"((?:[^"\\]|\\.)*)"', body)).replace("\\'", "'")
    strip = np.zeros((14, 8 * len(text)))
    for k, ch in enumerate(text):
        n = ord(ch) - 32
        cell = font[n // 16 * 14:n // 16 * 14 + 14, n % 16 * 8:n % 16 * 8 + 8]
        strip[:, 8 * k:8 * k + 8] = np.where(cell.max(axis=2) > 60, 1.0, np.where(cell.max(axis=2) > 0, -1.0, 0.0))
    return strip


def scroller_glyphs(strip, rgb, mask_rgb):
    """Where the closing scroller's glyphs are in one frame. Its texts before it were fed back
    and leave magenta all over the mask capture's first frames of it, so the glyphs are found
    by sliding the strip along the band y 210..223 to where the two captures differ most in
    magenta on the glyphs against the outline ring."""
    d = mask_rgb[210:224] - rgb[210:224]
    magenta = d[..., 0] + d[..., 2] - 2.0 * d[..., 1]
    width = strip.shape[1]
    score = sum(np.correlate(np.concatenate([np.zeros(width), magenta[r], np.zeros(width)]), strip[r], 'valid')
                for r in range(14))
    # score[i] puts the strip's first column at x = i - width
    x = int(np.argmax(score)) - width
    glyph = np.zeros(rgb.shape[:2], dtype=bool)
    lo, hi = max(x, 0), min(x + width, 256)
    if hi > lo:
        glyph[210:224, lo:hi] = strip[:, lo - x:hi - x] > 0
    # no text in the band (it has not come in yet, or has gone): the glyphs would differ by
    # half of magenta against gold and rose, some 250 in this measure
    if not glyph.any() or magenta[glyph[210:224]].mean() < 100:
        glyph[:] = False
    return glyph


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    every = int(sys.argv[sys.argv.index('--every') + 1]) if '--every' in sys.argv else 6
    if '--every' in sys.argv:
        args.remove(str(every))
    folder = args[0]
    mask_folder = args[1] if len(args) > 1 else None
    table = frames(folder)
    per_position = {}
    seams, logo_means = [], []
    contrasts = {name: [] for name, _, _ in TEXT_SCENES}
    strip = scroller_template(mask_folder) if mask_folder is not None else None
    glyph_colours = font_colours(mask_folder) if mask_folder is not None else None
    for n, ms, position, row in table[::every]:
        rgb = load(folder, n)
        y = luma(rgb)
        per_position.setdefault(position, []).append((y.mean(), y.std()))
        if position in (1, 2):
            logo_means.append(y.mean())
        if position <= 2:
            rows = y.mean(axis=1)
            step = abs(rows[96] - rows[95])
            around = np.median(np.abs(np.diff(rows[80:112])))
            seams.append(step - around)
        if mask_folder is not None:
            mask_rgb = load(mask_folder, n)
            if position >= 20:
                # drawn at half strength over the picture
                glyph = scroller_glyphs(strip, rgb, mask_rgb)
            else:
                # drawn opaque: exactly magenta in the mask capture (the pictures hold pinks and
                # violets, never this) and exactly a glyph colour of the font in this capture. The
                # texts fed back into the buffers keep some exact magenta for a few ticks, where
                # the picture is blended at an alpha of 1 to 3; the second test leaves out those
                # copies, which this frame shows blended and dissolving, and keeps the glyphs
                # drawn in this frame.
                glyph = ((mask_rgb[..., 0] > 250) & (mask_rgb[..., 1] < 5) & (mask_rgb[..., 2] > 250) &
                         np.isin(packed(rgb), glyph_colours))
            if glyph.sum() < 20:
                continue
            ring = dilate(glyph) & ~glyph
            # the corner picture covers what lies under it
            glyph[192:, 192:] = False
            ring[192:, 192:] = False
            if glyph.sum() < 20 or ring.sum() < 20:
                continue
            lum = relative(rgb)
            a, b = lum[glyph].mean(), lum[ring].mean()
            ratio = (max(a, b) + 0.05) / (min(a, b) + 0.05)
            for name, first, last in TEXT_SCENES:
                if first <= position <= last:
                    contrasts[name].append(ratio)
    print('position: mean luminance / std-dev (median over its frames; min std-dev)')
    for p in sorted(per_position):
        values = np.array(per_position[p])
        print(f'  {p:2d}: {np.median(values[:, 0]):6.1f} / {np.median(values[:, 1]):5.1f}  (min {values[:, 1].min():5.1f})')
    marble = [s for p in (9, 10, 11, 16, 17) for _, s in per_position.get(p, [])]
    if marble:
        print(f'marble scenes 9-11, 16-17: luminance std-dev min {min(marble):.1f}, median {np.median(marble):.1f}')
    if logo_means:
        print(f'logo 1-2: mean luminance {min(logo_means):.1f}..{max(logo_means):.1f} (median {np.median(logo_means):.1f})')
        print(f'logo 0-2: step at y 95/96 beyond the rows around it: median {np.median(seams):.1f}, max {max(seams):.1f}')
    if mask_folder is not None:
        print('text contrast against the ring around the glyphs: median / 10th percentile / min (frames)')
        for name, first, last in TEXT_SCENES:
            values = np.array(contrasts[name])
            if len(values):
                print(f'  {name:17s} {np.median(values):5.2f} / {np.percentile(values, 10):5.2f} / {values.min():5.2f}  ({len(values)})')


if __name__ == '__main__':
    main()
