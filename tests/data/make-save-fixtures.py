#!/usr/bin/env python3
"""Writes the fixtures of the metadata a save must carry, beside this script,
from test pictures already here:

gps-slong.jpg: GPS.jpg with its GPS directory pointer stored as an SLONG, as
  some cameras and tools write it.
olympus-note.tif: a 16 x 12 RGB TIFF holding the EXIF of Olympus.jpg, whose
  Olympus maker note ("OLYMP\0\1") counts its offsets from the TIFF header
  (camera type and id).
minolta-note-mm.tif: a 16 x 12 RGB TIFF (big-endian) holding the EXIF of
  Minolta.jpg, whose Minolta maker note reads in the file's byte order and
  counts its offsets from the TIFF header.
olympus-thumbnail-outside.tif: olympus-note.tif with the note's first entry
  made its ThumbnailImage (the EXIF thumbnail of DSCN0010.jpg), whose bytes lie
  behind the file's first directory, outside the note, at a file offset.
nikon-preview-outside.tif: a 16 x 12 RGB TIFF (big-endian) holding the EXIF of
  NikonD70.jpg, the maker note's byte count cut so that its preview directory
  and preview picture lie past the counted bytes, as Coolpix cameras write it.

ifd0-bad-entry.jpg: DSCN0010.jpg cut losslessly to its top left 64 x 48 pixels
  (jpegtran -crop, every marker copied), with a malformed entry (tag 0x0001,
  type 0) put in the middle of IFD0: a reader that stops at a bad first entry
  reads this directory, GPS and the Nikon maker note only while the bad one
  stays behind good ones. The new IFD0 goes at the end of the EXIF block, so
  that every other offset in it holds.

strip-boxes.jpg: DSCN0010.jpg cut as for ifd0-bad-entry.jpg (EXIF with GPS,
  the Nikon maker note and a thumbnail), with the colour profile of
  BlueSquare.jpg and the XMP of ExtendedXMP.jpg (its main packet and both
  extension segments) in place of its own put behind the EXIF: all that the delete dialog's strip
  boxes take or must keep, in one small file.

restated-defaults.tif: a 16 x 12 RGB TIFF holding the EXIF and GPS of GPS.jpg,
  whose first directory restates the default sample format (SampleFormat 1
  for each sample) and whose FocalLength has a count of 0.

palette-bkgd.png: a 16 x 12 PNG of a 4-colour palette (8 bits an entry) with
  a background colour (bKGD), the time of its last change (tIME) and a text.

The TIFF files keep the EXIF block's bytes where they stood (offset 0 of the
block is the file's header), so that every offset in it still holds, and add a
new first directory with the pixel entries at the end.
"""
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 16, 12
TAG_EXIF, TAG_MAKERNOTE = 0x8769, 0x927C
TYPE_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8, 11: 4, 12: 8}


def read(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def exif_block(jpeg):
    """The TIFF block of the EXIF APP1 segment and where it starts."""
    at = jpeg.index(b"Exif\0\0") + 6
    length = struct.unpack(">H", jpeg[at - 8:at - 6])[0]
    return at, jpeg[at:at - 8 + length]


def entries(block, e, ifd):
    n = struct.unpack(e + "H", block[ifd:ifd + 2])[0]
    return [(ifd + 2 + 12 * i,) + struct.unpack(e + "HHI", block[ifd + 2 + 12 * i:ifd + 10 + 12 * i])
            for i in range(n)]


def gps_slong():
    jpeg = bytearray(read("GPS.jpg"))
    at, block = exif_block(jpeg)
    e = "<" if block[:2] == b"II" else ">"
    for entry, tag, _, _ in entries(block, e, struct.unpack(e + "I", block[4:8])[0]):
        if tag == 0x8825:
            jpeg[at + entry + 2:at + entry + 4] = struct.pack(e + "H", 9)
    write("gps-slong.jpg", bytes(jpeg))


def pixels():
    rows = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            rows.append(bytes((x * 16, y * 20, 255 if x < WIDTH // 2 else 0)))
    return b"".join(rows)


def tiff_from_exif(block, note_count=None, sample_format=False):
    out = bytearray(block)
    e = "<" if block[:2] == b"II" else ">"
    ifd0 = struct.unpack(e + "I", block[4:8])[0]
    kept = []
    for entry, tag, typ, count in entries(block, e, ifd0):
        if tag in (0x100, 0x101, 0x102, 0x103, 0x106, 0x111, 0x115, 0x116, 0x117, 0x11C,
                   0x201, 0x202):
            continue
        kept.append(bytes(block[entry:entry + 12]))
        if tag == TAG_EXIF and note_count is not None:
            exif = struct.unpack(e + "I", block[entry + 8:entry + 12])[0]
            for sub, t, _, _ in entries(block, e, exif):
                if t == TAG_MAKERNOTE:
                    out[sub + 4:sub + 8] = struct.pack(e + "I", note_count)
    if len(out) % 2:
        out += b"\0"
    bits_at = len(out)
    out += struct.pack(e + "HHH", 8, 8, 8)
    formats_at = len(out)
    if sample_format:
        out += struct.pack(e + "HHH", 1, 1, 1)
    strip_at = len(out)
    out += pixels()
    if len(out) % 2:
        out += b"\0"

    def entry(tag, typ, count, value):
        if typ == 3 and count == 1:
            return struct.pack(e + "HHIHH", tag, typ, count, value, 0)
        return struct.pack(e + "HHII", tag, typ, count, value)

    new = [entry(0x100, 3, 1, WIDTH), entry(0x101, 3, 1, HEIGHT), entry(0x102, 3, 3, bits_at),
           entry(0x103, 3, 1, 1), entry(0x106, 3, 1, 2), entry(0x111, 4, 1, strip_at),
           entry(0x115, 3, 1, 3), entry(0x116, 3, 1, HEIGHT),
           entry(0x117, 4, 1, WIDTH * HEIGHT * 3), entry(0x11C, 3, 1, 1)]
    if sample_format:
        new.append(entry(0x153, 3, 3, formats_at))
    table = sorted(kept + new, key=lambda b: struct.unpack(e + "H", b[:2])[0])
    ifd_at = len(out)
    out += struct.pack(e + "H", len(table)) + b"".join(table) + struct.pack(e + "I", 0)
    out[4:8] = struct.pack(e + "I", ifd_at)
    return bytes(out)


def olympus_thumbnail_outside():
    tiff = bytearray(tiff_from_exif(exif_block(read("Olympus.jpg"))[1]))
    e = "<" if tiff[:2] == b"II" else ">"
    ifd0 = struct.unpack(e + "I", tiff[4:8])[0]
    exif = [struct.unpack(e + "I", tiff[x + 8:x + 12])[0]
            for x, t, _, _ in entries(tiff, e, ifd0) if t == TAG_EXIF][0]
    note = [struct.unpack(e + "I", tiff[x + 8:x + 12])[0]
            for x, t, _, _ in entries(tiff, e, exif) if t == TAG_MAKERNOTE][0]
    thumbnail = subprocess.run(
        ["exiftool", "-b", "-ThumbnailImage", os.path.join(HERE, "DSCN0010.jpg")],
        check=True, capture_output=True).stdout
    if len(tiff) % 2:
        tiff += b"\0"
    thumbnail_at = len(tiff)
    tiff += thumbnail
    # "OLYMP\0\1\0", then the directory; its first entry becomes ThumbnailImage.
    first = entries(tiff, e, note + 8)[0][0]
    tiff[first:first + 12] = struct.pack(e + "HHII", 0x0100, 7, len(thumbnail), thumbnail_at)
    write("olympus-thumbnail-outside.tif", bytes(tiff))


def without_focal_length_values(block):
    """The block with the EXIF directory's FocalLength given a count of 0."""
    out = bytearray(block)
    e = "<" if block[:2] == b"II" else ">"
    ifd0 = struct.unpack(e + "I", block[4:8])[0]
    exif = [struct.unpack(e + "I", block[x + 8:x + 12])[0]
            for x, t, _, _ in entries(block, e, ifd0) if t == TAG_EXIF][0]
    for x, t, _, _ in entries(block, e, exif):
        if t == 0x920A:
            out[x + 4:x + 8] = struct.pack(e + "I", 0)
    return bytes(out)


def nikon_note_count(block):
    """The Nikon note's bytes up to its preview directory."""
    e = "<" if block[:2] == b"II" else ">"
    ifd0 = struct.unpack(e + "I", block[4:8])[0]
    exif = [struct.unpack(e + "I", block[x + 8:x + 12])[0]
            for x, t, _, _ in entries(block, e, ifd0) if t == TAG_EXIF][0]
    note = [struct.unpack(e + "I", block[x + 8:x + 12])[0]
            for x, t, _, _ in entries(block, e, exif) if t == TAG_MAKERNOTE][0]
    base = note + 10
    ne = "<" if block[base:base + 2] == b"II" else ">"
    main = struct.unpack(ne + "I", block[base + 4:base + 8])[0]
    for x, t, _, _ in entries(block, ne, base + main):
        if t == 0x11:
            return 10 + struct.unpack(ne + "I", block[x + 8:x + 12])[0]
    raise SystemExit("no preview directory in the Nikon note")


def bad_entry_jpeg():
    jpeg = bytearray(subprocess.run(
        ["jpegtran", "-copy", "all", "-crop", "64x48+0+0", os.path.join(HERE, "DSCN0010.jpg")],
        check=True, capture_output=True).stdout)
    at, block = exif_block(jpeg)
    block = bytearray(block)
    e = "<" if block[:2] == b"II" else ">"
    rows = [bytes(block[x:x + 12]) for x, _, _, _ in entries(block, e, struct.unpack(e + "I", block[4:8])[0])]
    ifd0 = struct.unpack(e + "I", block[4:8])[0]
    next_ifd = block[ifd0 + 2 + 12 * len(rows):ifd0 + 6 + 12 * len(rows)]
    rows.insert(len(rows) // 2, struct.pack(e + "HHII", 0x0001, 0, 1, 0))
    if len(block) % 2:
        block += b"\0"
    new_at = len(block)
    block += struct.pack(e + "H", len(rows)) + b"".join(rows) + next_ifd
    block[4:8] = struct.pack(e + "I", new_at)
    segment = b"Exif\0\0" + bytes(block)
    start = at - 10
    old_length = struct.unpack(">H", jpeg[start + 2:start + 4])[0]
    jpeg[start:start + 2 + old_length] = b"\xff\xe1" + struct.pack(">H", len(segment) + 2) + segment
    write("ifd0-bad-entry.jpg", bytes(jpeg))


def segments(jpeg):
    """The marker segments before the scan: (start, end) of each."""
    out, at = [], 2
    while jpeg[at] == 0xFF and jpeg[at + 1] != 0xDA:
        end = at + 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        out.append((at, end))
        at = end
    return out


def strip_boxes_jpeg():
    jpeg = subprocess.run(
        ["jpegtran", "-copy", "all", "-crop", "64x48+0+0", os.path.join(HERE, "DSCN0010.jpg")],
        check=True, capture_output=True).stdout
    icc = b"".join(read("BlueSquare.jpg")[a:b] for a, b in segments(read("BlueSquare.jpg"))
                   if read("BlueSquare.jpg")[a + 4:a + 16] == b"ICC_PROFILE\0")
    xmp_file = read("ExtendedXMP.jpg")
    xmp = b"".join(xmp_file[a:b] for a, b in segments(xmp_file) if xmp_file[a + 1] == 0xE1)
    # The cut picture's own XMP makes way for the extended one.
    kept = [(a, b) for a, b in segments(jpeg) if jpeg[a + 4:a + 33] != b"http://ns.adobe.com/xap/1.0/\0"]
    exif = next(jpeg[a:b] for a, b in kept if jpeg[a + 4:a + 10] == b"Exif\0\0")
    rest = b"".join(jpeg[a:b] for a, b in kept if jpeg[a + 4:a + 10] != b"Exif\0\0")
    write("strip-boxes.jpg", jpeg[:2] + exif + icc + xmp + rest + jpeg[segments(jpeg)[-1][1]:])


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def palette_png():
    palette = bytes((255, 0, 0, 0, 128, 0, 0, 0, 255, 250, 250, 210))
    rows = b"".join(b"\0" + bytes(((x // 4 + y // 6) % 4 for x in range(WIDTH)))
                    for y in range(HEIGHT))
    data = (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 3, 0, 0, 0))
            + png_chunk(b"tIME", struct.pack(">HBBBBB", 2019, 5, 4, 3, 2, 1))
            + png_chunk(b"PLTE", palette)
            + png_chunk(b"bKGD", bytes((3,)))
            + png_chunk(b"IDAT", zlib.compress(rows, 9))
            + png_chunk(b"tEXt", b"Comment\0palette with a background")
            + png_chunk(b"IEND", b""))
    write("palette-bkgd.png", data)


def main():
    palette_png()
    gps_slong()
    bad_entry_jpeg()
    strip_boxes_jpeg()
    write("olympus-note.tif", tiff_from_exif(exif_block(read("Olympus.jpg"))[1]))
    write("minolta-note-mm.tif", tiff_from_exif(exif_block(read("Minolta.jpg"))[1]))
    olympus_thumbnail_outside()
    nikon = exif_block(read("NikonD70.jpg"))[1]
    write("nikon-preview-outside.tif", tiff_from_exif(nikon, nikon_note_count(nikon)))
    gps = without_focal_length_values(exif_block(read("GPS.jpg"))[1])
    write("restated-defaults.tif", tiff_from_exif(gps, sample_format=True))


if __name__ == "__main__":
    main()
