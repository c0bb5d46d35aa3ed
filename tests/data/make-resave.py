#!/usr/bin/env python3
"""Writes two JPEG files beside this script for the tests of saving a JPEG again.

resave-segments.jpg: the picture of orientation6.jpg (64x48, four quadrants,
its tables, frame and scan as they are) with metadata segments that a save must
carry byte for byte:
  - a big-endian EXIF block: IFD0 (Make, Model, Orientation 1, an EXIF
    directory with the pixel size) and IFD1, an uncompressed 16x12 RGB
    thumbnail of the same quadrants in one strip;
  - a Ducky APP12 segment (quality, comment and copyright);
  - two Photoshop APP13 segments, each with an IPTC record of its own;
  - a COM comment.

cmyk-profile.jpg: a 32x16 CMYK picture (YCCK with Adobe's marker, made by
ImageMagick: cyan left, magenta right, inks inverted as Adobe writes them) with
a small CMYK ICC profile written here (output-device class, `desc` only) in an
APP2 segment.
"""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def segments(jpeg):
    """(marker, whole segment bytes) of the header, then the rest from SOS."""
    pos, out = 2, []
    while jpeg[pos] == 0xFF and jpeg[pos + 1] != 0xDA:
        length = struct.unpack('>H', jpeg[pos + 2:pos + 4])[0]
        out.append((jpeg[pos + 1], jpeg[pos:pos + 2 + length]))
        pos += 2 + length
    return out, jpeg[pos:]


def segment(marker, data):
    return bytes((0xFF, marker)) + struct.pack('>H', len(data) + 2) + data


def quadrant(x, y, w, h):
    top, left = y < h // 2, x < w // 2
    if top:
        return (255, 0, 0) if left else (0, 255, 0)
    return (0, 0, 255) if left else (255, 255, 255)


def directory(entries, at, next_at=0):
    """A big-endian IFD at offset `at`: its bytes and its values behind it.
    entries: (tag, type, count, value bytes)."""
    count = len(entries)
    values_at = at + 2 + 12 * count + 4
    head, values = struct.pack('>H', count), b''
    for tag, kind, n, value in entries:
        if len(value) <= 4:
            head += struct.pack('>HHI', tag, kind, n) + value.ljust(4, b'\0')
        else:
            head += struct.pack('>HHII', tag, kind, n, values_at + len(values))
            values += value + (b'\0' if len(value) % 2 else b'')
    return head + struct.pack('>I', next_at) + values


def exif_block():
    tw, th = 16, 12
    strip = b''.join(bytes(quadrant(x, y, tw, th)) for y in range(th) for x in range(tw))
    make, model = b'Orvanta\0', b'Resave Camera\0'
    ifd0 = lambda exif_at, next_at: directory([
        (0x010F, 2, len(make), make),
        (0x0110, 2, len(model), model),
        (0x0112, 3, 1, struct.pack('>H', 1)),
        (0x8769, 4, 1, struct.pack('>I', exif_at)),
    ], 8, next_at)
    size0 = len(ifd0(0, 0))
    exif_at = 8 + size0
    exif = directory([
        (0xA002, 3, 1, struct.pack('>H', 64)),
        (0xA003, 3, 1, struct.pack('>H', 48)),
    ], exif_at)
    ifd1_at = exif_at + len(exif)
    ifd1 = lambda strip_at: directory([
        (0x0100, 3, 1, struct.pack('>H', tw)),
        (0x0101, 3, 1, struct.pack('>H', th)),
        (0x0102, 3, 3, struct.pack('>HHH', 8, 8, 8)),
        (0x0103, 3, 1, struct.pack('>H', 1)),
        (0x0106, 3, 1, struct.pack('>H', 2)),
        (0x0111, 4, 1, struct.pack('>I', strip_at)),
        (0x0115, 3, 1, struct.pack('>H', 3)),
        (0x0116, 3, 1, struct.pack('>H', th)),
        (0x0117, 4, 1, struct.pack('>I', len(strip))),
    ], ifd1_at)
    strip_at = ifd1_at + len(ifd1(0))
    return b'MM\0\x2a' + struct.pack('>I', 8) + ifd0(exif_at, ifd1_at) + exif + ifd1(strip_at) + strip


def ducky():
    def text(tag, s):
        data = struct.pack('>I', len(s)) + s.encode('utf-16-be')
        return struct.pack('>HH', tag, len(data)) + data
    return (b'Ducky' + struct.pack('>HHI', 1, 4, 60) + text(2, 'Ducky comment') +
            text(3, 'Ducky copyright') + b'\0\0')


def iptc_resource(datasets):
    record = b'\x1c\x02\x00\x00\x02\x00\x04'
    for number, value in datasets:
        record += b'\x1c\x02' + bytes((number,)) + struct.pack('>H', len(value)) + value
    resource = b'8BIM\x04\x04\0\0' + struct.pack('>I', len(record)) + record
    return b'Photoshop 3.0\0' + resource + (b'\0' if len(record) % 2 else b'')


def resave_segments():
    with open(os.path.join(HERE, 'orientation6.jpg'), 'rb') as f:
        source = f.read()
    header, scan = segments(source)
    coding = b''.join(s for marker, s in header if not (0xE0 <= marker <= 0xEF or marker == 0xFE))
    out = (b'\xff\xd8' + segment(0xE1, b'Exif\0\0' + exif_block()) + segment(0xEC, ducky()) +
           segment(0xED, iptc_resource([(25, b'first'), (5, b'First block')])) +
           segment(0xED, iptc_resource([(25, b'second'), (120, b'Second block')])) +
           segment(0xFE, b'resave comment') + coding + scan)
    with open(os.path.join(HERE, 'resave-segments.jpg'), 'wb') as f:
        f.write(out)


def cmyk_profile():
    text = b'Orvanta test CMYK\0'
    desc = b'desc\0\0\0\0' + struct.pack('>I', len(text)) + text + b'\0' * (4 + 4 + 2 + 1 + 67)
    tags = struct.pack('>I', 1) + b'desc' + struct.pack('>II', 128 + 4 + 12, len(desc))
    size = 128 + len(tags) + len(desc)
    header = (struct.pack('>I', size) + b'ORVT' + struct.pack('>I', 0x02100000) + b'prtrCMYKLab ' +
              struct.pack('>6H', 2026, 12, 14, 0, 0, 0) + b'acsp' + b'\0' * 4 + b'\0' * 4 +
              b'\0' * 8 + b'\0' * 8 + b'\0' * 4 +
              struct.pack('>3I', 0x0000F6D6, 0x00010000, 0x0000D32D) + b'ORVT')
    header = header.ljust(128, b'\0')
    return header + tags + desc


def cmyk_picture():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'cmyk.jpg')
        subprocess.run(['convert', '-size', '16x16', 'xc:cmyk(100%,0,0,0)', '-size', '16x16',
                        'xc:cmyk(0,100%,0,0)', '+append', '-colorspace', 'CMYK',
                        '-quality', '90', '-strip', path], check=True)
        with open(path, 'rb') as f:
            source = f.read()
    header, scan = segments(source)
    icc = segment(0xE2, b'ICC_PROFILE\0\x01\x01' + cmyk_profile())
    out = b'\xff\xd8'
    for marker, s in header:
        out += s
        if marker == 0xEE:
            out += icc
    with open(os.path.join(HERE, 'cmyk-profile.jpg'), 'wb') as f:
        f.write(out + scan)


if __name__ == '__main__':
    resave_segments()
    cmyk_picture()
