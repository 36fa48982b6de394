#!/usr/bin/env python3
"""Makes the desktop icon from one of the program's own snapshots.

    make_icon.py SNAPSHOT.png ICON.png SIZE

The snapshot (an 8-bit indexed PNG, as --snapshot writes it) is brought down
to SIZE pixels wide at 4:3, as a VGA monitor shows 320x200, by averaging the
area each icon pixel covers, and centred in a SIZE x SIZE square whose bars
are transparent.
"""
import os
import struct
import sys
import zlib


def Chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("make_icon.py: not a PNG")
    at = 8
    while at < len(data):
        (length,) = struct.unpack_from(">I", data, at)
        yield data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length


def Paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def ReadIndexed(path):
    """The picture as rows of (red, green, blue)."""
    with open(path, "rb") as f:
        data = f.read()
    palette, compressed = [], b""
    for kind, body in Chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 3 or interlace:
                sys.exit("make_icon.py: not an 8-bit indexed PNG")
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            compressed += body
    raw = zlib.decompress(compressed)
    rows, previous = [], bytes(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(width):
            left = row[x - 1] if x else 0
            up, corner = previous[x], previous[x - 1] if x else 0
            row[x] = (row[x] + (0, left, up, (left + up) // 2, Paeth(left, up, corner))[kind]) & 0xFF
        rows.append([palette[i] for i in row])
        previous = row
    return width, height, rows


def Spans(source, target):
    """For each target pixel, the source pixels it covers and how much."""
    scale = source / target
    spans = []
    for t in range(target):
        start, end = t * scale, (t + 1) * scale
        span, s = [], int(start)
        while s < end and s < source:
            weight = min(end, s + 1) - max(start, s)
            if weight > 1e-9:
                span.append((s, weight / scale))
            s += 1
        spans.append(span)
    return spans


def WriteRgba(path, size, pixels):
    def Chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in pixels)
    png = (b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
           Chunk(b"IDAT", zlib.compress(raw, 9)) + Chunk(b"IEND", b""))
    with open(path + ".part", "wb") as f:
        f.write(png)
    os.replace(path + ".part", path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, target, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    width, height, rows = ReadIndexed(source)
    shown_height = size * 3 // 4
    top = (size - shown_height) // 2
    columns, lines = Spans(width, size), Spans(height, shown_height)
    icon = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y, line in enumerate(lines):
        for x, column in enumerate(columns):
            sum_rgb = [0.0, 0.0, 0.0]
            for sy, wy in line:
                for sx, wx in column:
                    pixel = rows[sy][sx]
                    for c in range(3):
                        sum_rgb[c] += pixel[c] * wx * wy
            icon[top + y][x] = tuple(min(255, round(v)) for v in sum_rgb) + (255,)
    WriteRgba(target, size, icon)


if __name__ == "__main__":
    main()
