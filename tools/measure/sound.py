#!/usr/bin/python3
"""Measures a capture's sound.wav: loudness (ffmpeg ebur128), clipped samples, the energy
below 40 Hz and per octave band, the spectral centroid and the share above 2 kHz, how much the
spectrum's shape changes from one 7.68 s block to the next, the stereo correlation in 0.2-4 kHz,
the level at the end of position 24 (from frames.txt) and the RMS curve of the last 1.5 s.

    tools/measure/sound.py CAPTURE_FOLDER
    tools/measure/sound.py RENDER.wav       (a render of the module alone, 7.68 s a position)
"""
import re
import subprocess
import sys
import wave

import numpy as np


def read_wav(path):
    with wave.open(path, 'rb') as w:
        rate = w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, w.getnchannels())
    return rate, data.astype(np.float64) / 32768.0


def loudness(path):
    out = subprocess.run(['ffmpeg', '-nostats', '-i', path, '-af', 'ebur128=peak=true', '-f', 'null', '-'],
                         capture_output=True, text=True).stderr
    summary = out[out.rfind('Summary:'):]
    def field(name):
        m = re.search(name + r':\s+(-?[\d.]+|-inf)', summary)
        return float(m.group(1)) if m else float('nan')
    return field('I'), field('LRA'), field('Peak')


def band_energy(mono, rate, low, high):
    spectrum = np.abs(np.fft.rfft(mono)) ** 2
    freqs = np.fft.rfftfreq(len(mono), 1.0 / rate)
    # Below 5 Hz is a DC offset, not sound: left out of the band as well as the total.
    audible = freqs > 5
    total = spectrum[audible].sum()
    return spectrum[audible & (freqs >= low) & (freqs < high)].sum() / total


def band_pass(signal, rate, low, high):
    spectrum = np.fft.rfft(signal)
    freqs = np.fft.rfftfreq(len(signal), 1.0 / rate)
    spectrum[(freqs < low) | (freqs > high)] = 0
    return np.fft.irfft(spectrum, len(signal))


def correlation(left, right):
    return float(np.sum(left * right) / np.sqrt(np.sum(left * left) * np.sum(right * right) + 1e-20))


def position_starts(folder):
    starts = {}
    if folder.endswith('.wav'):
        # A bare render of the module: 7.68 s a position.
        return {p: p * 7680 for p in range(26)}
    for line in open(folder + '/frames.txt'):
        if line.startswith('#'):
            continue
        frame, ms, position, row = (int(v) for v in line.split())
        starts.setdefault(position, ms)
    return starts


def main():
    folder = sys.argv[1]
    path = folder if folder.endswith('.wav') else folder + '/sound.wav'
    rate, data = read_wav(path)
    integrated, lra, peak = loudness(path)
    print(f'integrated {integrated:.1f} LUFS  LRA {lra:.1f} LU  true peak {peak:.1f} dBTP')
    print(f'clipped samples {int(np.sum(np.abs(data) >= 32767 / 32768.0))}  sample peak {20 * np.log10(np.abs(data).max()):.1f} dBFS')
    mono = data.mean(axis=1)
    print(f'energy below 40 Hz {100 * band_energy(mono, rate, 0, 40):.1f} %  22-44 Hz {100 * band_energy(mono, rate, 22, 44):.1f} %'
          f'  60-120 Hz {100 * band_energy(mono, rate, 60, 120):.1f} %  2-4 kHz {100 * band_energy(mono, rate, 2000, 4000):.1f} %')
    spectrum = np.abs(np.fft.rfft(mono)) ** 2
    freqs = np.fft.rfftfreq(len(mono), 1.0 / rate)
    centroid = float(np.sum(freqs * spectrum) / np.sum(spectrum))
    print(f'spectral centroid {centroid:.0f} Hz  above 2 kHz {100 * band_energy(mono, rate, 2000, rate / 2):.1f} %'
          f'  below 250 Hz {100 * band_energy(mono, rate, 0, 250):.1f} %')
    octaves = [(lo, lo * 2) for lo in (62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000)]
    print('octave bands, % of the energy: ' + '  '.join(f'{a / 1000:g}k {100 * band_energy(mono, rate, a, b):.1f}' for a, b in octaves))
    # Third-octave bands above 8 kHz against their neighbours: a band standing out is harsh.
    edges = [8000 * 2 ** (i / 3) for i in range(8) if 8000 * 2 ** (i / 3) < rate / 2]
    shares = [band_energy(mono, rate, a, b) for a, b in zip(edges, edges[1:])]
    print('third octaves above 8 kHz, % of the energy: ' + '  '.join(f'{a / 1000:.1f}k {100 * v:.2f}' for a, v in zip(edges, shares)))
    block = int(7.68 * rate)
    shapes = []
    for a in range(0, len(mono) - block + 1, block):
        power = np.abs(np.fft.rfft(mono[a:a + block])) ** 2
        f = np.fft.rfftfreq(block, 1.0 / rate)
        bands = np.array([power[(f >= lo) & (f < lo * 2)].sum() for lo in 31.25 * 2 ** np.arange(10)])
        shapes.append(10 * np.log10(bands / bands.sum() + 1e-12))
    change = [float(np.mean(np.abs(b - a))) for a, b in zip(shapes, shapes[1:])]
    print(f'spectral shape change between 7.68 s blocks (mean |dB| over octave bands): mean {np.mean(change):.2f}'
          f'  per block ' + ' '.join(f'{c:.1f}' for c in change))
    left = band_pass(data[:, 0], rate, 200, 4000)
    right = band_pass(data[:, 1], rate, 200, 4000)
    print(f'L/R correlation 0.2-4 kHz, whole mix {correlation(left, right):.2f}')
    full = correlation(data[:, 0], data[:, 1])
    print(f'L/R correlation full band {full:.2f}')
    starts = position_starts(folder)
    windows = []
    for p in sorted(starts):
        end = starts.get(p + 1, len(mono) * 1000 // rate)
        a, b = starts[p] * rate // 1000, end * rate // 1000
        seg = slice(a, b)
        rms = np.sqrt(np.mean(mono[seg] ** 2)) + 1e-12
        c = correlation(left[seg], right[seg])
        windows.append((p, 20 * np.log10(rms), c))
    print('position rms dBFS, L/R correlation 0.2-4 kHz:')
    print('  ' + '  '.join(f'{p}:{r:.1f}/{c:.2f}' for p, r, c in windows))
    if 25 in starts:
        end = starts[25] * rate // 1000
        last = np.abs(data[end - rate // 10:end]).max()
        print(f'peak in the last 100 ms of position 24 {20 * np.log10(last + 1e-12):.1f} dBFS'
              f'  ({last:.4f} of full scale); last sample {np.abs(data[min(end, len(data)) - 1]).max():.4f}')
    end = len(mono)
    window = rate // 20
    curve = []
    for a in range(end - 30 * window, end, window):
        rms = np.sqrt(np.mean(mono[max(a, 0):a + window] ** 2)) + 1e-12
        curve.append(20 * np.log10(rms))
    print('RMS of the last 1.5 s in 50 ms windows, dBFS: ' + ' '.join(f'{r:.0f}' for r in curve))
    quarter = mono[end - rate:end - 3 * rate // 4]
    print(f'RMS from 1 s to 0.75 s before the end {20 * np.log10(np.sqrt(np.mean(quarter ** 2)) + 1e-12):.1f} dBFS')
    short = rate // 100
    below = [a for a in range(0, end - short, short) if np.sqrt(np.mean(mono[a:a + short] ** 2)) < 10 ** (-50 / 20)]
    last_loud = max([a for a in range(0, end - short, short) if a not in set(below)] or [0])
    print(f'last 10 ms window above -50 dBFS ends {(end - last_loud - short) / rate:.3f} s before the end')
    # Largest one-sample step relative to the local level: note-on clicks show as big jumps.
    step = np.abs(np.diff(mono))
    print(f'largest one-sample step {step.max():.3f} of full scale at {step.argmax() / rate:.2f} s')


if __name__ == '__main__':
    main()
