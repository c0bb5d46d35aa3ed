#!/usr/bin/env python3
"""Writes TwoFamilies.ttc: a TrueType collection of two fonts of different
families (Liberation Mono Regular and Liberation Sans Narrow Regular from
Debian's fonts-liberation), each font's tables copied whole after the
collection header with their offsets moved by the font's place in the file.

Usage: make-collection.py [output]"""
import struct
import sys

SOURCES = [
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf",
]


def main():
    fonts = [open(path, "rb").read() for path in SOURCES]
    out = bytearray(12 + 4 * len(fonts))
    starts = []
    for data in fonts:
        while len(out) % 4:
            out.append(0)
        base = len(out)
        starts.append(base)
        font = bytearray(data)
        tables = struct.unpack(">H", data[4:6])[0]
        for i in range(tables):
            at = 12 + 16 * i
            tag, checksum, offset, length = struct.unpack(">4sIII", data[at:at + 16])
            struct.pack_into(">4sIII", font, at, tag, checksum, offset + base, length)
        out += font
    struct.pack_into(">4sHHI", out, 0, b"ttcf", 1, 0, len(fonts))
    for i, start in enumerate(starts):
        struct.pack_into(">I", out, 12 + 4 * i, start)
    with open(sys.argv[1] if len(sys.argv) > 1 else "TwoFamilies.ttc", "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
