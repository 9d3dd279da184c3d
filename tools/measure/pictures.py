#!/usr/bin/python3
"""Measures how a 60 fps folder capture looks, stretch by stretch: per song position the
noise share, the saturation, the distinct colours and the frame change; the flicker and the
clutter around the titles of positions 18-19; the opening logo's letters against the gaps
between them.

    tools/measure/pictures.py CAPTURE_FOLDER LOGO_BMP [--positions FIRST-LAST]

LOGO_BMP is the archive's logo picture (datagen --members writes it as data/vorlant.bmp).

Per frame, on the luma (Rec. 709 of the 0..255 values):
- luma std: the std-dev of the frame's luma.
- noise share: of the luma with its mean removed, the share of the 2-D spectral power above
  0.25 cycles per pixel; noise std: the std-dev of the luma less its 9x9 box blur.
- saturation: the mean of (max - min) / max over R, G and B (0 where max is 0).
- colours: distinct values of the top 4 bits of R, G and B.
- frame change: the mean absolute RGB difference from the previous frame.
A position's figure is the median over its frames; the frame change's is its 95th percentile
(and its mean, for the stretches that barely move).
- flicker (positions 18-19): a pixel's luma steps by more than 32 between two frames; a step
  against the direction of its last step is half a flicker. The share of the screen that
  flickers more than 3 times a second.
- clutter (positions 18-19): the ring 2 to 8 pixels around each title's box (the title at
  (92, 120), 9 characters, and the bottom line at (0, 240), 17), less the corner picture;
  the share of its pixels whose luma reaches 0.8 of the median luma of the box's brightest
  quarter (the glyphs).
- letter against gap (positions 0-2): the logo picture is placed where the scene draws it;
  its letter pixels (those that differ from its top-left pixel, the ground, by more than 48
  in a channel, 3 pixels in from their edge) against its ground 6 pixels or more away from
  them inside the letters' rows, both on the 9x9-blurred frame: the contrast of their mean
  relative luminances, (L1 + 0.05) / (L2 + 0.05), and the ratio of their mean luma.
"""
import sys

import numpy as np
from PIL import Image

from capture_frames import frames, load, luma, relative


def box_blur(a, size=9):
    """A size x size mean, the edges repeated."""
    r = size // 2
    pad = np.pad(a, [(r, r), (r, r)] + [(0, 0)] * (a.ndim - 2), mode='edge')
    c = pad.cumsum(0).cumsum(1)
    c = np.pad(c, [(1, 0), (1, 0)] + [(0, 0)] * (a.ndim - 2))
    h, w = a.shape[:2]
    return (c[size:size + h, size:size + w] - c[:h, size:size + w] - c[size:size + h, :w] + c[:h, :w]) / size ** 2


def dilate(mask, steps):
    out = mask.copy()
    for _ in range(steps):
        grown = out.copy()
        grown[1:] |= out[:-1]
        grown[:-1] |= out[1:]
        grown[:, 1:] |= out[:, :-1]
        grown[:, :-1] |= out[:, 1:]
        out = grown
    return out


FREQUENCY = np.hypot(*np.meshgrid(np.fft.fftfreq(256), np.fft.fftfreq(256)))


def noise_share(y):
    power = np.abs(np.fft.fft2(y - y.mean())) ** 2
    return power[FREQUENCY > 0.25].sum() / max(power.sum(), 1e-9)


def saturation(rgb):
    top = rgb.max(axis=2)
    return np.where(top > 0, (top - rgb.min(axis=2)) / np.maximum(top, 1), 0.0).mean()


def colours(rgb):
    q = rgb.astype(np.int64) >> 4
    return len(np.unique((q[..., 0] << 8) | (q[..., 1] << 4) | q[..., 2]))


def logo_masks(path):
    logo = np.asarray(Image.open(path).convert('RGB'), dtype=np.float64)
    ink = np.abs(logo - logo[0, 0]).max(axis=2) > 48
    letter = ~dilate(~ink, 3)
    rows = np.flatnonzero(ink.any(axis=1))
    gap = ~dilate(ink, 6)
    gap[:rows.min()] = False
    gap[rows.max() + 1:] = False
    return letter, gap


def placed(mask, x):
    """The picture's mask as the scene blits it at (x, 0) on the 256x256 buffer."""
    out = np.zeros((256, 256), dtype=bool)
    h = min(mask.shape[0], 256)
    lo, hi = max(x, 0), min(x + mask.shape[1], 256)
    if hi > lo:
        out[:h, lo:hi] = mask[:h, lo - x:hi - x]
    return out


TITLE_BOXES = [(92, 120, 9 * 8, 14), (0, 240, 17 * 8, 14)]


def main():
    folder, logo_path = sys.argv[1], sys.argv[2]
    first, last = 0, 25
    if '--positions' in sys.argv:
        first, last = (int(v) for v in sys.argv[sys.argv.index('--positions') + 1].split('-'))
    letter_mask, gap_mask = logo_masks(logo_path)
    table = frames(folder)
    per = {}
    logo_x = np.float32(356.0)
    last_ms = None
    previous = None
    flick = {'last': None, 'step': None, 'count': None, 'frames': 0}
    for n, ms, position, row in table:
        delta = 1 if last_ms is None else ms - last_ms
        last_ms = ms
        if not first <= position <= last:
            if position <= 2:
                logo_x = np.float32(logo_x - np.float32(delta * 0.05))
            previous = None
            continue
        rgb = load(folder, n)
        y = luma(rgb)
        f = per.setdefault(position, {k: [] for k in ('share', 'std', 'spread', 'sat', 'colours', 'change', 'letter',
                                                       'ratio', 'clutter')})
        f['share'].append(noise_share(y))
        f['std'].append((y - box_blur(y)).std())
        f['spread'].append(y.std())
        f['sat'].append(saturation(rgb))
        f['colours'].append(colours(rgb))
        if previous is not None:
            f['change'].append(np.abs(rgb - previous).mean())
        previous = rgb
        if position <= 2:
            logo_x = np.float32(logo_x - np.float32(delta * 0.05))
            x = int(np.trunc(logo_x))
            letter, gap = placed(letter_mask, x), placed(gap_mask, x)
            if letter.sum() > 200 and gap.sum() > 200:
                blurred = box_blur(rgb)
                a, b = relative(blurred[letter]).mean(), relative(blurred[gap]).mean()
                f['letter'].append((max(a, b) + 0.05) / (min(a, b) + 0.05))
                la, lb = luma(blurred[letter]).mean(), luma(blurred[gap]).mean()
                f['ratio'].append(max(la, lb) / max(min(la, lb), 1e-9))
        if position in (18, 19):
            if flick['last'] is not None:
                d = y - flick['last']
                big = np.abs(d) > 32
                sign = np.sign(d)
                if flick['step'] is None:
                    flick['step'] = np.zeros_like(y)
                    flick['count'] = np.zeros_like(y)
                flick['count'] += big & (flick['step'] != 0) & (sign != flick['step'])
                flick['step'] = np.where(big, sign, flick['step'])
            flick['last'] = y
            flick['frames'] += 1
            for bx, by, bw, bh in TITLE_BOXES:
                box = np.zeros((256, 256), dtype=bool)
                box[by:by + bh, bx:bx + bw] = True
                ring = dilate(box, 8) & ~dilate(box, 2)
                ring[192:, 192:] = False
                glyph = np.sort(y[box])[-len(y[box]) // 4:]
                f['clutter'].append((y[ring] >= 0.8 * np.median(glyph)).mean())
    print('pos  noise share / std  luma std  saturation  colours  change p95 / mean   (medians over the frames)')
    for p in sorted(per):
        f = per[p]
        change = np.array(f['change']) if f['change'] else np.zeros(1)
        print(f'{p:3d}  {np.median(f["share"]):5.3f} / {np.median(f["std"]):5.1f}    {np.median(f["spread"]):5.1f}'
              f'     {np.median(f["sat"]):5.3f}'
              f'      {np.median(f["colours"]):5.0f}    {np.percentile(change, 95):5.1f} / {change.mean():5.2f}')
    for name, positions in (('logo', (0, 1, 2)), ('title', (18, 19))):
        share = [v for p in positions for v in per.get(p, {}).get('share', [])]
        if share:
            print(f'{name} {positions[0]}-{positions[-1]}: noise share median {np.median(share):.3f}')
    letter = [v for p in (0, 1, 2) for v in per.get(p, {}).get('letter', [])]
    ratio = [v for p in (0, 1, 2) for v in per.get(p, {}).get('ratio', [])]
    if letter:
        print(f'logo letter against gap, blurred: contrast median {np.median(letter):.2f} '
              f'(10th percentile {np.percentile(letter, 10):.2f}), luma ratio median {np.median(ratio):.2f} '
              f'(10th percentile {np.percentile(ratio, 10):.2f}), {len(letter)} frames')
    clutter = [v for p in (18, 19) for v in per.get(p, {}).get('clutter', [])]
    if clutter:
        print(f'title clutter in the ring around the texts: median {np.median(clutter) * 100:.1f} %, '
              f'90th percentile {np.percentile(clutter, 90) * 100:.1f} %')
    if flick['count'] is not None:
        seconds = flick['frames'] / 60.0
        rate = flick['count'] / 2.0 / seconds
        print(f'title flicker: share of the screen flickering more than 3 times a second {np.mean(rate > 3) * 100:.1f} %, '
              f'the screen\'s 75th percentile {np.percentile(rate, 75):.1f} a second')


if __name__ == '__main__':
    main()
