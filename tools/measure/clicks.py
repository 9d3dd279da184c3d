#!/usr/bin/python3
"""Counts the clicks in a WAV file: one-sample steps larger than THRESHOLD of full scale (0.05
unless given) and RATIO times larger (4 unless given) than any step of the four frames either
side. They are sorted by where they fall: on a row's start (where notes are struck and cut), on
a later tick (volume slides and fadeouts), or elsewhere (the waveforms' own edges and noise: the
tracker changes notes and volumes only on ticks). Lists the first N (15 unless given). With a
capture's frames.txt beside the WAV file, the song position and row of each are those of the
frame showing it; without, a position is taken as 64 rows of 120 ms.

    clicks.py FILE.wav [THRESHOLD [N [RATIO]]]
"""
import bisect
import os
import sys
import wave

import numpy as np


def load(p):
    w = wave.open(p); n = w.getnframes(); ch = w.getnchannels(); r = w.getframerate()
    a = np.frombuffer(w.readframes(n), dtype='<i2').astype(np.float64) / 32768.0
    return a.reshape(-1, ch), r


def row_starts(wav_path):
    """The ms at which each (position, row) starts, from the capture's frame list, or None."""
    index = os.path.join(os.path.dirname(os.path.abspath(wav_path)), 'frames.txt')
    if not os.path.exists(index):
        return None
    starts = []
    for line in open(index):
        if line.startswith('#'):
            continue
        frame, ms, position, row = (int(v) for v in line.split())
        if not starts or starts[-1][1:] != (position, row):
            starts.append((ms, position, row))
    return starts


x, rate = load(sys.argv[1])
thr = float(sys.argv[2]) if len(sys.argv) > 2 else 0.05
shown = int(sys.argv[3]) if len(sys.argv) > 3 else 15
ratio = float(sys.argv[4]) if len(sys.argv) > 4 else 4.0
starts = row_starts(sys.argv[1])


def place(t):
    """The song position and row at t seconds, the row with its fraction where it is known."""
    if starts is None:
        return int(t / 7.68), (t % 7.68) / 0.12
    i = max(bisect.bisect_right([s[0] for s in starts], t * 1000) - 1, 0)
    return starts[i][1], float(starts[i][2])


rows = []
for c in range(x.shape[1]):
    d = np.diff(x[:, c])
    ad = np.abs(d)
    # local slope: max |d| over the 4 differences either side, excluding the step itself
    k = 4
    pad = np.pad(ad, k)
    neigh = np.zeros_like(ad)
    for s in list(range(-k, 0)) + list(range(1, k + 1)):
        neigh = np.maximum(neigh, pad[k + s: k + s + len(ad)])
    hits = np.where((ad > thr) & (ad > ratio * neigh))[0]
    for h in hits:
        rows.append((h + 1, c, x[h, c], x[h + 1, c]))
rows.sort()
print("clicks (step > %.3f, > %gx local slope): %d" % (thr, ratio, len(rows)))
pos = {}
for n, c, a, b in rows:
    p = place(n / rate)[0]; pos[p] = pos.get(p, 0) + 1
print("per position:", dict(sorted(pos.items())))
for n, c, a, b in rows[:shown]:
    t = n / rate
    p, r = place(t)
    print("  %.4f s  pos %d row %.2f  %s  %.3f -> %.3f" % (t, p, r, "LR"[c], a, b))
# The tracker's tick at 125 BPM; a song that changes its tempo is sorted by that tick only roughly.
tick = rate * 0.02
on_row = [r for r in rows if abs(r[0] - round(r[0] / (tick * 6)) * tick * 6) <= 1]
on_tick = [r for r in rows if abs(r[0] - round(r[0] / tick) * tick) <= 1]
to_zero = [r for r in on_row if abs(r[3]) < 0.01]
print("on a row boundary: %d (of them to zero: %d); on a later tick: %d; elsewhere: %d" % (len(on_row), len(to_zero), len(on_tick) - len(on_row), len(rows) - len(on_tick)))
