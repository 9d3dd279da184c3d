#!/usr/bin/env python3
"""When each row of an XM module starts, in ms of the song, as its player plays it: each
position's pattern with its own number of rows, the speed and the tempo changed where a row's
effect column sets them (Fxx: below 32 the ticks a row, else the BPM; a tick is 2500 / BPM ms),
a pattern break (Dxx) ending its position at that row.

  song_timing.py MODULE.xm|data.pak      prints each position's start, ms, one a line

As a module: RowStarts(data) gives, for each position of the order table, the list of its rows'
start times in ms; SongMs(starts, position, row) the start of one row."""
import io
import struct
import sys
import zipfile

MEMBER = "data/zik.xm"


def Patterns(data, header_end, count, channels):
    """Each pattern as a list of rows, a row a list of (effect, parameter) per channel."""
    patterns, offset = [], header_end
    for _ in range(count):
        length, _, rows, packed = struct.unpack_from("<IBHH", data, offset)
        cells, at, end = [], offset + length, offset + length + packed
        while at < end:
            flags = data[at]
            if flags & 0x80:
                at += 1
                note = [0, 0, 0, 0, 0]
                for bit in range(5):
                    if flags & (1 << bit):
                        note[bit] = data[at]
                        at += 1
            else:
                note = list(data[at:at + 5])
                at += 5
            cells.append((note[3], note[4]))
        grid = [cells[row * channels:(row + 1) * channels] for row in range(rows)] if cells else [[] for _ in range(rows)]
        patterns.append(grid)
        offset = end
    return patterns


def RowStarts(data):
    if data[:4] == b"PK\x03\x04":
        data = zipfile.ZipFile(io.BytesIO(data)).read(MEMBER)
    header_size, = struct.unpack_from("<I", data, 60)
    length, _, channels, count, _, _, speed, bpm = struct.unpack_from("<8H", data, 64)
    order = data[80:80 + length]
    patterns = Patterns(data, 60 + header_size, count, channels)
    starts, now = [], 0.0
    for pattern in order:
        rows, position = patterns[pattern] if pattern < len(patterns) else [[]] * 64, []
        for cells in rows:
            broken = False
            for effect, parameter in cells:
                if effect == 0x0F and parameter:
                    if parameter < 32:
                        speed = parameter
                    else:
                        bpm = parameter
                broken = broken or effect == 0x0D
            position.append(now)
            now += speed * 2500.0 / bpm
            if broken:
                break
        starts.append(position)
    starts.append([now])
    return starts


def SongMs(starts, position, row):
    rows = starts[min(position, len(starts) - 1)]
    return rows[min(row, len(rows) - 1)]


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    with open(sys.argv[1], "rb") as source:
        for rows in RowStarts(source.read()):
            print("%d" % round(rows[0]))
