#!/usr/bin/env python3
"""Packs the program's icons into the multi-size ICO of the Windows executable.

The 16 x 16 picture is the drawn one of velmora-icon.ico; the larger sizes (32, 48, 128 and 256 px,
the list and the title bar, Explorer's views, the Start menu) are the PNG icons, which an ICO may
hold as they are (Windows Vista and later read them); draw_png_icons.sh draws the 32 and 256 px ones.
Run: python3 resources/tools/pack_windows_icon.py resources/windows/velmora-passport.ico
"""
import struct
import sys
from pathlib import Path

RESOURCES = Path(__file__).resolve().parent.parent


def small_icon():
    """The one image of velmora-icon.ico: (width, height, entry fields, data)."""
    data = (RESOURCES / "velmora-icon.ico").read_bytes()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    assert count == 1
    width, height, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    return width, height, colours, planes, bits, data[offset:offset + size]


def png_icon(size):
    data = (RESOURCES / "icons" / f"velmora-passport-{size}.png").read_bytes()
    width, height = struct.unpack(">II", data[16:24])
    assert (width, height) == (size, size)
    return size % 256, size % 256, 0, 1, 32, data


def main():
    images = [small_icon(), png_icon(32), png_icon(48), png_icon(128), png_icon(256)]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, payload = b"", b""
    for width, height, colours, planes, bits, data in images:
        entries += struct.pack("<BBBBHHII", width, height, colours, 0, planes, bits, len(data),
                               offset + len(payload))
        payload += data
    Path(sys.argv[1]).write_bytes(header + entries + payload)


if __name__ == "__main__":
    main()
