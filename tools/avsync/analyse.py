#!/usr/bin/env python3
"""Reads a recording of the A/V rig (one file: the screen from x11grab, the sound from the
PulseAudio monitor, both on the wall clock) and reports when things were seen and heard.

  analyse.py calibrate REC                 flashes against clicks: the chain's own offset, ms
  analyse.py demo REC SOUND.WAV OFFSET MODULE FIRST LAST
                                           each hard cut of the picture at a row start of the
                                           positions FIRST to LAST of MODULE (an XM file or the
                                           data.pak holding it; its rows timed as its player
                                           plays them) (a step of the mean luma that stands out)
                                           against the moment of the song heard, less the
                                           chain's OFFSET, ms

With AVSYNC_TRACE naming the run's --trace file, every cut of a scene that draws its changes at
the frame clock's 30 ms tick is also given less the wait from the frame that first showed its row
to the next tick: the picture shows it that much later by design, and that wait's phase to the
rows stays nearly the same through a run (a row is four ticks) and differs from run to run. What
is left is the clock's own offset.

The picture's time of a frame is the midpoint between its grab and the grab before it; the sound's
time of a sample is its packet's time plus its place in the packet.
"""
import bisect
import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "measure"))
from song_timing import RowStarts  # noqa: E402

RATE = 44100
HARD_CUT_STEP = 4.0         # mean luma, of 255
HARD_CUT_RATIO = 2.0        # the cut's step against the largest other step near it
# The positions whose steps are no cuts: the eye's scene and the face with its text (12-15) zoom
# their feedback by 1.12 a tick, so a new picture comes in over many ticks in steps alike, and the
# largest of them, which may be at any of those ticks, marks no row (it stood out in 2 of 8
# browser runs, both Firefox, 28-30 ms late: two ticks after the row's first).
NO_CUTS_IN = range(12, 16)
# Stretches of the song whose means are compared, as positions: a step between them is a clock
# that moved. The face's zoom to the beat (3-4), the birthday scene's beats (7-8), and the hard
# cuts into the credits (16) and into the closing scroller (20), each of those within 1 s of its
# position's start.
STRETCHES = [(3, 4), (7, 8), (16, 16), (20, 20)]
# The song positions whose scenes draw their changes at the frame clock's 30 ms animation tick
# (src/demo/Timeline.cpp, from the birthday scene on); those before draw the beat's zoom in the
# very frame that shows the row. The first of them shows at once: its first frame shows the
# feedback buffer that the zoom scenes before it, drawing elsewhere, left as it was.
TICK_DRAWN_FROM = 7


def run(args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def video_luma(rec):
    """(time, mean luma) of every frame."""
    out = run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-copyts", "-i", rec, "-map", "0:v",
               "-vf", "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-", "-f", "null", "-"])
    base = run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=time_base",
                "-of", "csv=p=0", rec]).decode().strip().split("/")
    seconds_per_tick = float(base[0]) / float(base[1])
    frames = []
    t = None
    for line in out.decode().splitlines():
        if line.startswith("frame:"):
            t = int(line.split("pts:")[1].split()[0]) * seconds_per_tick
        elif line.startswith("lavfi.signalstats.YAVG=") and t is not None:
            frames.append((t, float(line.split("=")[1])))
    return frames


def audio(rec):
    """The sound as mono samples and the time of each, from the packets' times."""
    info = json.loads(run(["ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                           "packet=pts_time,size", "-of", "json", rec]))
    raw = run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-i", rec, "-map", "0:a", "-ac", "1",
               "-ar", str(RATE), "-f", "s16le", "-"])
    samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
    starts = []                 # (sample index, time) of each packet
    index = 0
    for packet in info["packets"]:
        starts.append((index, float(packet["pts_time"])))
        index += int(packet["size"]) // 4
    return samples, starts


def sample_time(starts, i):
    lo, hi = 0, len(starts) - 1
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if starts[mid][0] <= i:
            lo = mid
        else:
            hi = mid - 1
    return starts[lo][1] + (i - starts[lo][0]) / RATE


def best_lag(reference, signal, lags):
    """The lag of signal that matches reference best (normalised correlation)."""
    best, best_score = None, -2.0
    ref_mean = sum(reference) / len(reference)
    ref = [r - ref_mean for r in reference]
    ref_norm = sum(r * r for r in ref) ** 0.5 or 1.0
    for lag in lags:
        window = signal[lag:lag + len(ref)]
        if len(window) < len(ref):
            continue
        mean = sum(window) / len(window)
        num = sum(r * (w - mean) for r, w in zip(ref, window))
        norm = sum((w - mean) ** 2 for w in window) ** 0.5 or 1.0
        score = num / (ref_norm * norm)
        if score > best_score:
            best, best_score = lag, score
    return best, best_score


def calibrate(rec):
    frames = video_luma(rec)
    samples, starts = audio(rec)
    flashes = [(frames[i - 1][0] + frames[i][0]) / 2 for i in range(1, len(frames))
               if frames[i - 1][1] < 128 <= frames[i][1]]
    # A click: a sample above 10000 within 2 ms of an onset above 1000 that follows 100 ms of
    # quiet (a server that resamples, as PipeWire's does, smooths the click's first samples).
    clicks = []
    quiet = 0
    onset = None
    for i, s in enumerate(samples):
        if abs(s) > 1000 and quiet > RATE // 10:
            onset = i
        if onset is not None and abs(s) > 10000:
            if i - onset <= RATE // 500:
                clicks.append(sample_time(starts, i))
            onset = None
        quiet = 0 if abs(s) > 1000 else quiet + 1
    offsets = []
    for f in flashes:
        nearest = min(clicks, key=lambda c: abs(c - f)) if clicks else None
        if nearest is not None and abs(nearest - f) < 0.2:
            offsets.append((f - nearest) * 1000)
    report(offsets, "flash after click")
    return offsets


def place_of(song_s, row_starts):
    """The (position, row) whose start is nearest song_s."""
    ms = song_s * 1000
    return min(((p, r) for p, rows in enumerate(row_starts) for r in range(len(rows))),
               key=lambda place: abs(row_starts[place[0]][place[1]] - ms))


def demo(rec, wav, chain_ms, row_starts, first_position, last_position):
    frames = video_luma(rec)
    times = [t for t, _ in frames]
    samples, starts = audio(rec)
    with open(wav, "rb") as f:
        data = f.read()
    ref = struct.unpack("<%dh" % ((len(data) - 44) // 2), data[44:])
    ref = [(ref[2 * i] + ref[2 * i + 1]) // 2 for i in range(len(ref) // 2)]
    # Where the song starts in the recording: its first loud sample, after the silence that the
    # device plays before the music starts; each position is then matched sample by sample near it.
    loud = 2000
    first_ref = next(i for i, x in enumerate(ref) if abs(x) > loud)
    first_rec = next(i for i, x in enumerate(samples) if abs(x) > loud)
    origin = first_rec - first_ref          # the recording's sample of the song's first
    print("the song starts %.3f s into the recording" % (origin / RATE))
    offsets = []
    moments = []                            # (song s, offset) of every cut found
    scene_cuts = []                         # those at the positions' first rows
    for n in range(first_position, last_position + 1):
        position = row_starts[n][0]
        cut_sample = int(position * RATE / 1000)
        # The sample of the position's start in the recording: 8000 samples of the song from
        # 45 ms before it, matched sample by sample within 3 ms of where the song's start puts it.
        expected = origin + cut_sample
        window = ref[cut_sample - 2000:cut_sample + 6000]
        fine, score = best_lag(window, samples, range(expected - 2000 - 132, expected - 2000 + 132))
        if score < 0.9:
            # Not where it was: the device fell behind (a dropout) or the song's start was taken
            # wrongly. Looked for within 1.5 s on every 16th sample, then sample by sample there.
            step = 16
            coarse, _ = best_lag(window[::step], samples[::step],
                                 range((expected - 2000) // step - 4134, (expected - 2000) // step + 4134))
            if coarse is not None:
                fine, score = best_lag(window, samples, range(coarse * step - 32, coarse * step + 32))
            if score >= 0.9:
                print("position at %8.0f ms of song: the recorded sound is %+.1f ms from where it was"
                      % (position, (fine - (expected - 2000)) * 1000 / RATE))
        if score < 0.9:
            # The recorded sound is not the song here (a dropout, a device that fell behind).
            print("position at %8.0f ms of song: the sound does not match the song (%.2f), left out" % (position, score))
            continue
        origin = fine + 2000 - cut_sample
        if n in NO_CUTS_IN:
            print("position at %8.0f ms of song: sound match %.2f, its steps are no cuts" % (position, score))
            continue
        # Every row start of the position is a moment where the picture may cut hard: the largest
        # step of the mean luma within 0.4 rows of it, if it stands out from every other step
        # there (a scene that moves smoothly, or fades, has no single moment). The step's time
        # is the midpoint between its two grabs.
        rows = row_starts[n] + [row_starts[n + 1][0] if n + 1 < len(row_starts) else row_starts[n][-1]]
        found = []
        for number, row in enumerate(rows[:-1]):
            row_ms = rows[number + 1] - row
            heard = sample_time(starts, origin + int(row * RATE / 1000))
            lo = bisect.bisect_left(times, heard - 0.4 * row_ms / 1000)
            hi = bisect.bisect_right(times, heard + 0.4 * row_ms / 1000)
            steps = [(abs(frames[i][1] - frames[i - 1][1]), i) for i in range(max(lo, 1), hi)]
            if not steps:
                continue
            size, i = max(steps)
            others = max([z for z, j in steps if abs(times[j] - times[i]) > 0.01] or [0.0])
            if size < HARD_CUT_STEP or size < HARD_CUT_RATIO * others:
                continue
            seen = (times[i - 1] + times[i]) / 2
            found.append((seen - heard) * 1000 - chain_ms)
            moments.append((row / 1000, found[-1]))
            if number == 0:
                scene_cuts.append(found[-1])
        if found:
            mean = sum(found) / len(found)
            print("position at %8.0f ms of song: sound match %.2f, %3d hard cuts, picture %+6.1f ms "
                  "(%+.1f … %+.1f)" % (position, score, len(found), mean, min(found), max(found)))
        else:
            print("position at %8.0f ms of song: sound match %.2f, no hard cut" % (position, score))
        offsets += found
    report(scene_cuts, "picture after sound at the positions' first rows")
    report(offsets, "picture after sound at every row")
    waits = tick_waits(os.environ["AVSYNC_TRACE"]) if os.environ.get("AVSYNC_TRACE") else None
    clock = []                              # (song s, offset less the tick's wait)
    if waits is not None:
        timed = []                          # (song s, offset, the tick's wait or None: shown at once)
        for t, offset in moments:
            place = place_of(t, row_starts)
            if place[0] < TICK_DRAWN_FROM or place == (TICK_DRAWN_FROM, 0):
                timed.append((t, offset, None))
            elif place in waits:
                timed.append((t, offset, waits[place]))
        clock = [(t, offset - (wait or 0)) for t, offset, wait in timed]
        report([offset for _, offset in clock], "picture after sound, less the tick's designed wait")
        print("each cut, song s: ms after the sound - the tick's wait: " +
              " ".join("%.2f:%+.1f" % (t, offset) + ("" if wait is None else "-%d" % wait) for t, offset, wait in timed))
    for from_position, to_position in STRETCHES:
        first = row_starts[from_position][0] / 1000 - (1 if from_position == to_position else 0)
        last = row_starts[to_position + 1][0] / 1000 if from_position != to_position else first + 2
        inside = [offset for t, offset in moments if first <= t < last]
        if not inside:
            continue
        line = "stretch %5.1f-%5.1f s of song: %2d cuts, mean %+.1f ms" % (first, last, len(inside), sum(inside) / len(inside))
        less = [offset for t, offset in clock if first <= t < last]
        if less:
            line += ", less the tick's wait %+.1f ms" % (sum(less) / len(less))
        print(line)


def tick_waits(trace):
    """{(position, row): ms from the first frame showing it to the next animation tick}, the
    ticks followed from the trace's frame times as the frame clock counts them."""
    waits = {}
    first_shown = []
    ticks = []
    accumulator = 0
    last = None
    with open(trace) as f:
        for line in f:
            elapsed, position, row = (int(x) for x in line.split())
            accumulator += 1 if last is None else elapsed - last
            last = elapsed
            if accumulator >= 30:
                accumulator = 0
                ticks.append(elapsed)
            if not first_shown or first_shown[-1][1] != (position, row):
                first_shown.append((elapsed, (position, row)))
    for elapsed, place in first_shown:
        i = bisect.bisect_left(ticks, elapsed)
        if place not in waits and i < len(ticks):
            waits[place] = ticks[i] - elapsed
    return waits


def report(values, what):
    if not values:
        print("nothing found")
        return
    mean = sum(values) / len(values)
    deviation = (sum((v - mean) ** 2 for v in values) / max(len(values) - 1, 1)) ** 0.5
    print("%s: %d events, mean %+.1f ms, spread (max-min) %.1f ms, min %+.1f, max %+.1f, "
          "standard deviation %.1f ms" %
          (what, len(values), mean, max(values) - min(values), min(values), max(values), deviation))


if __name__ == "__main__":
    if sys.argv[1] == "calibrate":
        calibrate(sys.argv[2])
    else:
        with open(sys.argv[5], "rb") as module:
            row_starts = RowStarts(module.read())
        demo(sys.argv[2], sys.argv[3], float(sys.argv[4]), row_starts, int(sys.argv[6]), int(sys.argv[7]))
