#!/usr/bin/env python3
"""Writes the eight arrow images of the map pictures, arrow101.bmp to
arrow108.bmp, into this folder: 15 x 15 pixels, 1 bit per pixel, colour table
(black, white), a white arrow on a black square. Each image is typed below
top row first, X for black and . for white. Run it again after changing an
image and commit the .bmp files; the build takes them through Veltrin.rc.
"""
import os
import struct

SIZE = 15

ARROWS = {
    101: [  # up and right
        "XXXXXXXXXXXXXXX",
        "XXXXXX........X",
        "XXXXXXX.......X",
        "XXXXXXXX......X",
        "XXXXXXXX......X",
        "XXXXXXX.......X",
        "XXXXXX........X",
        "XXXXX.....XX..X",
        "XXXX.....XXXX.X",
        "XXX.....XXXXXXX",
        "XX.....XXXXXXXX",
        "X.....XXXXXXXXX",
        "XX...XXXXXXXXXX",
        "XXX.XXXXXXXXXXX",
        "XXXXXXXXXXXXXXX",
    ],
    102: [  # down
        "XXXXXXXXXXXXXXX",
        "XXXXXXXXXXXXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XX...........XX",
        "XXX.........XXX",
        "XXXX.......XXXX",
        "XXXXX.....XXXXX",
        "XXXXXX...XXXXXX",
        "XXXXXXX.XXXXXXX",
    ],
    103: [  # down and right
        "XXXXXXXXXXXXXXX",
        "XXX.XXXXXXXXXXX",
        "XX...XXXXXXXXXX",
        "X.....XXXXXXXXX",
        "XX.....XXXXXXXX",
        "XXX.....XXXXXXX",
        "XXXX.....XXXX.X",
        "XXXXX.....XX..X",
        "XXXXXX........X",
        "XXXXXXX.......X",
        "XXXXXXXX......X",
        "XXXXXXXX......X",
        "XXXXXXX.......X",
        "XXXXXX........X",
        "XXXXXXXXXXXXXXX",
    ],
    104: [  # left
        "XXXXXXXXXXXXXXX",
        "XXXXXXXXXXXXXXX",
        "XXXXX.XXXXXXXXX",
        "XXXX..XXXXXXXXX",
        "XXX...XXXXXXXXX",
        "XX............X",
        "X.............X",
        "..............X",
        "X.............X",
        "XX............X",
        "XXX...XXXXXXXXX",
        "XXXX..XXXXXXXXX",
        "XXXXX.XXXXXXXXX",
        "XXXXXXXXXXXXXXX",
        "XXXXXXXXXXXXXXX",
    ],
    105: [  # right
        "XXXXXXXXXXXXXXX",
        "XXXXXXXXXXXXXXX",
        "XXXXXXXXX.XXXXX",
        "XXXXXXXXX..XXXX",
        "XXXXXXXXX...XXX",
        "XX...........XX",
        "XX............X",
        "XX.............",
        "XX............X",
        "XX...........XX",
        "XXXXXXXXX...XXX",
        "XXXXXXXXX..XXXX",
        "XXXXXXXXX.XXXXX",
        "XXXXXXXXXXXXXXX",
        "XXXXXXXXXXXXXXX",
    ],
    106: [  # up and left
        "XXXXXXXXXXXXXXX",
        "X........XXXXXX",
        "X.......XXXXXXX",
        "X......XXXXXXXX",
        "X......XXXXXXXX",
        "X.......XXXXXXX",
        "X........XXXXXX",
        "X..XX.....XXXXX",
        "X.XXXX.....XXXX",
        "XXXXXXX.....XXX",
        "XXXXXXXX.....XX",
        "XXXXXXXXX.....X",
        "XXXXXXXXXX...XX",
        "XXXXXXXXXXX.XXX",
        "XXXXXXXXXXXXXXX",
    ],
    107: [  # up
        "XXXXXXX.XXXXXXX",
        "XXXXXX...XXXXXX",
        "XXXXX.....XXXXX",
        "XXXX.......XXXX",
        "XXX.........XXX",
        "XX...........XX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXX.....XXXXX",
        "XXXXXXXXXXXXXXX",
        "XXXXXXXXXXXXXXX",
    ],
    108: [  # down and left
        "XXXXXXXXXXXXXXX",
        "XXXXXXXXXXX.XXX",
        "XXXXXXXXXX...XX",
        "XXXXXXXXX.....X",
        "XXXXXXXX.....XX",
        "XXXXXXX.....XXX",
        "X.XXXX.....XXXX",
        "X..XX.....XXXXX",
        "X........XXXXXX",
        "X.......XXXXXXX",
        "X......XXXXXXXX",
        "X......XXXXXXXX",
        "X.......XXXXXXX",
        "X........XXXXXX",
        "XXXXXXXXXXXXXXX",
    ],
}


def row_bytes(row):
    """One row as bits (white = 1, leftmost pixel in the top bit), padded
    to a multiple of 4 bytes."""
    bits = 0
    for pixel in row:
        bits = bits << 1 | (1 if pixel == "." else 0)
    width = (len(row) + 31) // 32 * 32
    bits <<= width - len(row)
    return bits.to_bytes(width // 8, "big")


def bmp_file(rows):
    assert len(rows) == SIZE and all(len(r) == SIZE and set(r) <= set("X.") for r in rows)
    pixels = b"".join(row_bytes(r) for r in reversed(rows))  # bottom row first
    colours = bytes([0, 0, 0, 0, 255, 255, 255, 0])  # black, white (blue, green, red, 0)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 1, 0, len(pixels), 0, 0, 2, 0)
    offset = 14 + len(info) + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + colours + pixels


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for number, rows in ARROWS.items():
        with open(os.path.join(folder, "arrow%d.bmp" % number), "wb") as out:
            out.write(bmp_file(rows))


if __name__ == "__main__":
    main()
