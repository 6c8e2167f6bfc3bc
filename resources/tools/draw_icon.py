#!/usr/bin/env python3
"""Draws the preview page's 16 x 16 icon and writes it as a 32-bit ICO with alpha (1150 bytes).

The picture: a purple rounded square with a white letter В, in the page's colours.
Run: python3 resources/tools/draw_icon.py resources/velmora-icon.ico
"""
import struct
import sys

SIZE = 16
PURPLE = (0x66, 0x00, 0x66)
LIGHT = (0xC2, 0x99, 0xC2)
WHITE = (0xFF, 0xFF, 0xFF)

# The letter, one string per row from the top; "#" is white, "+" light purple (its soft edge).
LETTER = [
    "................",
    "................",
    "................",
    "....######+.....",
    "....##...+##....",
    "....##....##....",
    "....##...+##....",
    "....######+.....",
    "....##...+##+...",
    "....##.....##...",
    "....##.....##...",
    "....##...+##+...",
    "....#######+....",
    "................",
    "................",
    "................",
]


def coverage(x, y, radius=3.5):
    """Share of the pixel inside the rounded square, sampled 4 x 4."""
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            cx = min(max(px, radius), SIZE - radius)
            cy = min(max(py, radius), SIZE - radius)
            if (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2:
                inside += 1
    return inside / 16


def pixel(x, y):
    alpha = round(255 * coverage(x, y))
    mark = LETTER[y][x]
    colour = WHITE if mark == "#" else LIGHT if mark == "+" else PURPLE
    return colour, alpha


def icon_bytes():
    rows = []
    mask = []
    for y in reversed(range(SIZE)):  # bitmaps are stored bottom-up
        row = b""
        bits = 0
        for x in range(SIZE):
            (r, g, b), a = pixel(x, y)
            row += bytes((b, g, r, a))
            if a == 0:
                bits |= 1 << (31 - x)
        rows.append(row)
        mask.append(struct.pack(">I", bits))
    pixels = b"".join(rows)
    masks = b"".join(mask)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0,
                         len(pixels) + len(masks), 0, 0, 0, 0)
    image = header + pixels + masks
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    data = icon_bytes()
    assert len(data) == 1150, len(data)
    with open(sys.argv[1], "wb") as out:
        out.write(data)
