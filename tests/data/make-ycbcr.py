#!/usr/bin/env python3
"""Writes ycbcr-2x1.tif beside this script: an uncompressed TIFF whose pixels are
stored as YCbCr with 2x1 chroma sub-sampling, as early digital cameras wrote
their TIFF files (one Cb and one Cr for each pair of pixels on a row, co-sited).

The picture is 64 x 48 pixels in four quadrants: red top left, green top right,
blue bottom left, white bottom right, with a dark grey frame one pixel wide
around the red quadrant's outer corner, so that a turn or a mirror shows.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 64, 48


def colour(x, y):
    if x == 0 or y == 0:
        return (64, 64, 64)
    top, left = y < HEIGHT // 2, x < WIDTH // 2
    if top:
        return (255, 0, 0) if left else (0, 255, 0)
    return (0, 0, 255) if left else (255, 255, 255)


def ycbcr(r, g, b):
    y = 0.299 * r + 0.587 * g + 0.114 * b
    cb = (b - y) / 1.772 + 128
    cr = (r - y) / 1.402 + 128
    clamp = lambda v: max(0, min(255, int(round(v))))
    return clamp(y), clamp(cb), clamp(cr)


def samples():
    # Each data unit: the two lumas of a pair, then its Cb and Cr, which are
    # the left pixel's (co-sited).
    out = bytearray()
    for y in range(HEIGHT):
        for x in range(0, WIDTH, 2):
            y0, cb, cr = ycbcr(*colour(x, y))
            y1, _, _ = ycbcr(*colour(x + 1, y))
            out += bytes((y0, y1, cb, cr))
    return bytes(out)


def rational(n, d):
    return struct.pack('<II', n, d)


def tiff():
    data = samples()
    make = b'Orvanta\0'
    model = b'YCbCr 2x1 camera\0'
    reference = b''.join(rational(v, 1) for v in (0, 255, 128, 255, 128, 255))
    coefficients = rational(299, 1000) + rational(587, 1000) + rational(114, 1000)
    # (tag, type, count, value bytes); values longer than four bytes go behind
    # the directory.
    entries = [
        (256, 3, 1, struct.pack('<H', WIDTH)),
        (257, 3, 1, struct.pack('<H', HEIGHT)),
        (258, 3, 3, struct.pack('<HHH', 8, 8, 8)),
        (259, 3, 1, struct.pack('<H', 1)),
        (262, 3, 1, struct.pack('<H', 6)),
        (271, 2, len(make), make),
        (272, 2, len(model), model),
        (273, 4, 1, None),  # the strip, placed below
        (274, 3, 1, struct.pack('<H', 1)),
        (277, 3, 1, struct.pack('<H', 3)),
        (278, 3, 1, struct.pack('<H', HEIGHT)),
        (279, 4, 1, struct.pack('<I', len(data))),
        (282, 5, 1, rational(72, 1)),
        (283, 5, 1, rational(72, 1)),
        (284, 3, 1, struct.pack('<H', 1)),
        (296, 3, 1, struct.pack('<H', 2)),
        (529, 5, 3, coefficients),
        (530, 3, 2, struct.pack('<HH', 2, 1)),
        (531, 3, 1, struct.pack('<H', 2)),
        (532, 5, 6, reference),
    ]
    directory_at = 8
    values_at = directory_at + 2 + 12 * len(entries) + 4
    values = bytearray()
    fields = []
    for tag, typ, count, value in entries:
        if value is None:
            fields.append((tag, typ, count, None))
        elif len(value) > 4:
            fields.append((tag, typ, count, struct.pack('<I', values_at + len(values))))
            values += value + (b'\0' if len(value) % 2 else b'')
        else:
            fields.append((tag, typ, count, value.ljust(4, b'\0')))
    strip_at = values_at + len(values)
    out = bytearray(b'II*\0' + struct.pack('<I', directory_at))
    out += struct.pack('<H', len(fields))
    for tag, typ, count, value in fields:
        out += struct.pack('<HHI', tag, typ, count)
        out += struct.pack('<I', strip_at) if value is None else value
    out += struct.pack('<I', 0)
    out += values
    out += data
    return bytes(out)


if __name__ == '__main__':
    data = tiff()
    with open(os.path.join(HERE, 'ycbcr-2x1.tif'), 'wb') as f:
        f.write(data)
    print('ycbcr-2x1.tif: %d bytes' % len(data))
