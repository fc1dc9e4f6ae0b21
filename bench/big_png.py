#!/usr/bin/env python3
"""Writes a large PNG that compresses to a few hundred kB (colour bands, every row alike but
for a stripe every 256 rows, each stored as its difference from the row above), for memory figures of the editor with a huge image.
    bench/big_png.py <out.png> [width height]     (default 16384 8192)"""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def main():
    out = sys.argv[1]
    width, height = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (16384, 8192)
    band = bytes(b for x in range(width) for b in ((x >> 6) & 255, (x >> 3) & 255, 160))
    stripe = bytes([40, 40, 40]) * width
    packer = zlib.compressobj(9)
    parts = []
    zero = bytes(3 * width)
    previous = None
    for y in range(height):
        row = stripe if y % 256 < 4 else band
        # A row equal to the one above is stored as filter "up" over zeros.
        parts.append(packer.compress(b"\2" + zero if row is previous else b"\0" + row))
        previous = row
    parts.append(packer.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(parts))
                + chunk(b"IEND", b""))


main()
