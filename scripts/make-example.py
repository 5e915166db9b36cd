#!/usr/bin/env python3
"""Makes the bundled example's files from its readable sources.

    scripts/make-example.py OUTPUT_FOLDER

Packs example/Offer/ into Offer.docx and example/InformationForPaperloom/
into InformationForPaperloom.xlsx (XML comments, which are there for the
reader, are left out), draws Signature.png and makes the empty Result folder,
all inside OUTPUT_FOLDER. Uses only Python's standard library.
"""

import math
import os
import re
import struct
import sys
import zipfile
import zlib

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "example")
COMMENT = re.compile(rb"<!--.*?-->", re.DOTALL)


def pack(source, target):
    names = []
    for folder, _, files in os.walk(source):
        for name in files:
            full = os.path.join(folder, name)
            names.append(os.path.relpath(full, source).replace(os.sep, "/"))
    # The content types part goes first, as Office writes it.
    names.sort(key=lambda name: (name != "[Content_Types].xml", name))
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as package:
        for name in names:
            with open(os.path.join(source, name), "rb") as part:
                package.writestr(name, COMMENT.sub(b"", part.read()))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def draw_signature(target, width=240, height=90):
    """A pale card with a border and a hand-drawn-looking blue stroke."""
    pixels = [[(250, 250, 245)] * width for _ in range(height)]
    for x in range(width):
        for y in (0, 1, height - 2, height - 1):
            pixels[y][x] = (120, 120, 140)
    for y in range(height):
        for x in (0, 1, width - 2, width - 1):
            pixels[y][x] = (120, 120, 140)
    for step in range(4000):
        t = step / 4000
        x = 20 + t * (width - 40)
        y = height / 2 + 22 * math.sin(t * 5 * math.pi) * (1 - t * 0.6) + 8 * math.sin(t * 23)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                px, py = int(x) + dx, int(y) + dy
                if 0 <= px < width and 0 <= py < height:
                    pixels[py][px] = (25, 55, 150)
    raw = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel) for row in pixels)
    dots_per_metre = 3780  # 96 dots per inch
    with open(target, "wb") as image:
        image.write(b"\x89PNG\r\n\x1a\n")
        image.write(png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        image.write(png_chunk(b"pHYs", struct.pack(">IIB", dots_per_metre, dots_per_metre, 1)))
        image.write(png_chunk(b"IDAT", zlib.compress(raw, 9)))
        image.write(png_chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    output = sys.argv[1]
    os.makedirs(os.path.join(output, "Result"), exist_ok=True)
    pack(os.path.join(EXAMPLE, "Offer"), os.path.join(output, "Offer.docx"))
    pack(os.path.join(EXAMPLE, "InformationForPaperloom"), os.path.join(output, "InformationForPaperloom.xlsx"))
    draw_signature(os.path.join(output, "Signature.png"))


if __name__ == "__main__":
    main()
