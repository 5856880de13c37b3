#!/usr/bin/env python3
"""Writes an ICO file holding PNG pictures as they are (the form browsers
and desktops have read for years), for the sites and tools that ask for
/favicon.ico without reading the page.
  favicon.py OUTPUT.ico PICTURE.png..."""
import struct
import sys


def size_of(png):
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    return struct.unpack(">II", png[16:24])


def main(output, pictures):
    pngs = []
    for name in pictures:
        with open(name, "rb") as f:
            png = f.read()
        width, height = size_of(png)
        if width > 256 or height > 256:
            raise ValueError(f"{name} is {width}x{height}; an icon is at most 256x256")
        pngs.append((width, height, png))
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries, data = b"", b""
    for width, height, png in pngs:
        # 256 is written as 0: the field is one byte.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
        data += png
    with open(output, "wb") as f:
        f.write(header + entries + data)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    try:
        main(sys.argv[1], sys.argv[2:])
    except (OSError, ValueError) as e:
        sys.exit(f"favicon.py: {e}")
