#!/usr/bin/env python3
"""Writes the hostile-* test pictures: small files whose headers claim far more
than their bytes hold. Run from anywhere; the files land beside this script.

  hostile-text-chunk.png  573 bytes: a 16x16 PNG whose text chunk claims 1 GiB
  hostile-tall.tif        18 KB: an uncompressed grey TIFF of 8 x 6,915,848
  hostile-no-data.dng     12 KB: a DNG of 4000 x 3000 16-bit samples whose
                          image data is missing
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
    print('%s: %d bytes' % (name, len(data)))


def png_chunk(kind, data, length=None):
    size = len(data) if length is None else length
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack('>I', size) + kind + data + struct.pack('>I', crc)


def text_chunk_png():
    width = height = 16
    ihdr = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    rows = b''.join(b'\0' + bytes(c for x in range(width) for c in (x * 16, y * 16, 128))
                    for y in range(height))
    head = b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', ihdr)
    # The text chunk claims 1 GiB; the file ends long before.
    text = struct.pack('>I', 1 << 30) + b'tEXt' + b'Comment\0'
    body = png_chunk(b'IDAT', zlib.compress(rows, 9))
    data = head + text
    data += b'A' * (573 - len(data) - len(body))
    # The picture's data follows where the text would have ended: a reader
    # that trusts the length reads the rest of the file as text.
    return data + body


def tiff_entry(tag, typ, count, value):
    return struct.pack('<HHII', tag, typ, count, value)


def tall_tiff():
    width, height = 8, 6915848
    size = 18 * 1024
    entries = [
        tiff_entry(256, 4, 1, width),
        tiff_entry(257, 4, 1, height),
        tiff_entry(258, 3, 1, 8),
        tiff_entry(259, 3, 1, 1),
        tiff_entry(262, 3, 1, 1),
        tiff_entry(273, 4, 1, 0),  # patched below
        tiff_entry(277, 3, 1, 1),
        tiff_entry(278, 4, 1, height),
        tiff_entry(279, 4, 1, 0),  # patched below
    ]
    ifd_size = 2 + 12 * len(entries) + 4
    offset = 8 + ifd_size
    entries[5] = tiff_entry(273, 4, 1, offset)
    entries[8] = tiff_entry(279, 4, 1, size - offset)
    ifd = struct.pack('<H', len(entries)) + b''.join(entries) + struct.pack('<I', 0)
    head = b'II*\0' + struct.pack('<I', 8) + ifd
    pixels = bytes((i * 7) & 0xFF for i in range(size - len(head)))
    return head + pixels


def no_data_dng():
    width, height = 4000, 3000
    size = 12 * 1024
    entries = []

    def add(tag, typ, count, value):
        entries.append((tag, typ, count, value))

    extra = bytearray()
    # Values longer than four bytes go behind the directory.
    def ascii_value(text):
        return text.encode() + b'\0'

    add(254, 4, 1, 0)
    add(256, 4, 1, width)
    add(257, 4, 1, height)
    add(258, 3, 1, 16)
    add(259, 3, 1, 1)
    add(262, 3, 1, 32803)
    add(271, 2, 6, ascii_value('Canon'))
    add(272, 2, 15, ascii_value('Canon EOS 350D'))
    add(273, 4, 1, 0)  # the strip's offset, patched below
    add(277, 3, 1, 1)
    add(278, 4, 1, height)
    add(279, 4, 1, width * height * 2)
    add(33421, 3, 2, struct.pack('<HH', 2, 2))
    add(33422, 1, 4, b'\x00\x01\x01\x02')
    add(50706, 1, 4, b'\x01\x04\x00\x00')
    add(50708, 2, 15, ascii_value('Canon EOS 350D'))
    add(50717, 4, 1, 4095)

    ifd_size = 2 + 12 * len(entries) + 4
    data_at = 8 + ifd_size
    raw_entries = []
    for tag, typ, count, value in entries:
        if isinstance(value, bytes) and len(value) > 4:
            raw_entries.append(struct.pack('<HHII', tag, typ, count, data_at + len(extra)))
            extra += value
            if len(extra) % 2:
                extra += b'\0'
        elif isinstance(value, bytes):
            raw_entries.append(struct.pack('<HHI', tag, typ, count) + value.ljust(4, b'\0'))
        elif typ == 3:
            raw_entries.append(struct.pack('<HHIHH', tag, typ, count, value, 0))
        else:
            raw_entries.append(struct.pack('<HHII', tag, typ, count, value))
    strip = data_at + len(extra)
    raw_entries[8] = struct.pack('<HHII', 273, 4, 1, strip)
    ifd = struct.pack('<H', len(raw_entries)) + b''.join(raw_entries) + struct.pack('<I', 0)
    head = b'II*\0' + struct.pack('<I', 8) + ifd + bytes(extra)
    # What is left of the samples: a few rows, then the file ends.
    samples = bytes((i * 13) & 0xFF for i in range(size - len(head)))
    return head + samples


if __name__ == '__main__':
    write('hostile-text-chunk.png', text_chunk_png())
    write('hostile-tall.tif', tall_tiff())
    write('hostile-no-data.dng', no_data_dng())
