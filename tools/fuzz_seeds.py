#!/usr/bin/env python3
"""Writes the seed corpus of one libFuzzer target from the test pictures.

Usage: fuzz_seeds.py <target> <corpus folder> <test data folder>

Every target gets seeds in the form its fuzzer reads (see fuzz/*_fuzzer.cpp):
  metadata    whole pictures, and maker notes behind one byte naming the maker
              code (code >> 28, high bit for "MM")
  makernote   maker notes behind two bytes: the index of the camera's make in
              the fuzzer's list, then the byte order (bit 0 set for "MM")
  picture     the pictures of at most 16 KB, the hostile ones among them
  value_texts the values of every EXIF entry behind three bytes (type, count
              / 37, byte order), and texts: dates and formatted names
  icc, photoshop, xmp_iptc
              the ICC profiles, APP13 segments and XMP/IPTC blocks
  raw_walk    the camera RAW files
"""
import os
import struct
import sys

RAW_EXTENSIONS = ('.nef', '.cr2', '.crw', '.raw', '.arw', '.mrw', '.raf', '.dng', '.rw2',
                  '.orf', '.pef', '.mos')
PICTURE_EXTENSIONS = ('.jpg', '.jpeg', '.png', '.gif', '.bmp', '.tif', '.tiff', '.wmf', '.webp',
                      '.ico', '.tga', '.dng')
PICTURE_SEED_LIMIT = 16 * 1024

# The metadata fuzzer's maker codes, and the makernote fuzzer's list of makes
# (fuzz/makernote_fuzzer.cpp, kMakes): a camera's make picks its index.
METADATA_CODES = {'canon': 2, 'nikon': 1, 'fuji': 3, 'sony': 4, 'minolta': 5, 'olympus': 6,
                  'pentax': 7, 'sigma': 8, 'panasonic': 9, 'casio': 10, 'jvc': 11}
MAKERNOTE_MAKES = ['', 'nikon corporation', 'canon', 'fujifilm', 'sony', 'konica minolta',
                   'olympus', 'seiko epson', 'pentax', 'asahi', 'sigma', 'panasonic', 'casio',
                   'jvc', 'eastman kodak']
# The fuzzer's models (kModels) that change how a Nikon note is read: the D1
# family reads a note without its own TIFF header from another base, under the
# model as the EXIF block writes it and as the RAW decoder names it.
NIKON_D1_MODELS = {'d1x': 1, 'd1': 7}

TEXTS = [b'2009:03:01 12:37:27', b'2002-06-01 12.37.27 Canon EOS 300D(3).jpg',
         b'20090301_123727_F2.8.jpg', b'1/250', b'28/10', b'Mar  1 2009', b'0301 summary',
         b'EF-S 18-55mm f/3.5-5.6 IS', b'2009-03-01', b'12:37:27']


def jpeg_segments(d):
    i = 2
    while i + 4 <= len(d) and d[i] == 0xFF:
        m, length = d[i + 1], struct.unpack('>H', d[i + 2:i + 4])[0]
        if m in (0xD9, 0xDA) or length < 2:
            return
        yield m, d[i + 4:i + 2 + length]
        i += 2 + length


def exif_entries(t):
    """Every entry of IFD0 and the EXIF IFD of a TIFF block: (tag, type,
    count, value bytes), with the block's byte-order character."""
    if t[:2] not in (b'II', b'MM'):
        return '<', []
    e = '<' if t[:2] == b'II' else '>'
    sizes = [0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8]
    out = []

    def ifd(off, depth=0):
        if off + 2 > len(t) or depth > 2:
            return
        n = struct.unpack(e + 'H', t[off:off + 2])[0]
        for k in range(n):
            at = off + 2 + 12 * k
            if at + 12 > len(t):
                return
            tag, typ, cnt = struct.unpack(e + 'HHI', t[at:at + 8])
            size = (sizes[typ] if typ < 13 else 0) * cnt
            where = at + 8 if size <= 4 else struct.unpack(e + 'I', t[at + 8:at + 12])[0]
            value = t[where:where + size]
            out.append((tag, typ, cnt, value))
            if tag in (0x8769, 0x8825) and len(value) == 4:
                ifd(struct.unpack(e + 'I', value)[0], depth + 1)

    if len(t) >= 8:
        ifd(struct.unpack(e + 'I', t[4:8])[0])
    return e, out


def main():
    target, out, data = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(out, exist_ok=True)
    written = [0]

    def write(name, payload):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(payload)
        written[0] += 1

    names = sorted(os.listdir(data))
    for base in names:
        path = os.path.join(data, base)
        if not os.path.isfile(path):
            continue
        lower = base.lower()
        d = open(path, 'rb').read()
        if target == 'raw_walk':
            if lower.endswith(RAW_EXTENSIONS):
                write(base, d)
            continue
        if target == 'picture':
            if lower.endswith(PICTURE_EXTENSIONS) and len(d) <= PICTURE_SEED_LIMIT:
                write(base, d)
            continue
        if target == 'icc' and lower.endswith('.icc'):
            write(base, d)
            continue
        if target == 'metadata' and lower.endswith(('.jpg', '.jpeg', '.tif', '.tiff', '.gif')):
            write(base, d)
        if not lower.endswith(('.jpg', '.jpeg')):
            continue
        for n, (m, seg) in enumerate(jpeg_segments(d)):
            name = '%s-%d' % (base, n)
            if target == 'icc' and m == 0xE2 and seg[:12] == b'ICC_PROFILE\0':
                write(name + '.icc', seg[14:])
            elif target == 'photoshop' and m == 0xED:
                write(name + '.irb', seg)
            elif target == 'xmp_iptc' and m == 0xE1 and seg[:29] == b'http://ns.adobe.com/xap/1.0/\0':
                write(name + '.xmp', bytes([2]) + seg[29:])
            elif target == 'xmp_iptc' and m == 0xED:
                k = seg.find(b'8BIM\x04\x04')
                if k >= 0 and k + 7 < len(seg):
                    nl = seg[k + 6]
                    at = k + 7 + (nl if nl & 1 else nl + 1)
                    if at + 4 <= len(seg):
                        size = struct.unpack('>I', seg[at:at + 4])[0]
                        write(name + '.iptc', bytes([3]) + seg[at + 4:at + 4 + size])
            elif m == 0xE1 and seg[:6] == b'Exif\0\0':
                e, entries = exif_entries(seg[6:])
                motorola = e == '>'
                make = next((v for tag, typ, cnt, v in entries if tag == 0x10F), b'')
                make = make.rstrip(b'\0').lower()
                note = next((v for tag, typ, cnt, v in entries if tag == 0x927C), b'')
                if target == 'metadata' and len(note) > 4:
                    code = next((c for w, c in METADATA_CODES.items() if w.encode() in make), 0)
                    write('makernote-%s.bin' % base, bytes([code | (0x80 if motorola else 0)]) + note)
                elif target == 'makernote' and len(note) > 4:
                    index = next((i for i, w in enumerate(MAKERNOTE_MAKES)
                                  if w and make and (w.encode() in make or make.split(b' ')[0] in w.encode())), 0)
                    write('%s.note' % base, bytes([index, 1 if motorola else 0]) + note)
                    if MAKERNOTE_MAKES[index] == 'nikon corporation':
                        for model, m in NIKON_D1_MODELS.items():
                            first = index + len(MAKERNOTE_MAKES) * m
                            write('%s.%s.note' % (base, model),
                                  bytes([first, 1 if motorola else 0]) + note)
                elif target == 'value_texts':
                    for k, (tag, typ, cnt, value) in enumerate(entries):
                        if 0 < typ < 13 and value and tag != 0x927C:
                            flags = 0 if motorola else 1
                            write('%s-%04x-%d.val' % (base, tag, k),
                                  bytes([typ, min(255, cnt // 37), flags]) + value[:4096])
    if target == 'value_texts':
        for k, text in enumerate(TEXTS):
            write('text-%d.txt' % k, text)
    print('%s: %d seeds' % (target, written[0]))


if __name__ == '__main__':
    main()
