"""TGA and PNG images to TEX textures with Pillow, all files in one process:
what a user with Pillow would write to put edited textures back (decode to
RGBA, pack with zlib at its default level when that is smaller).

  pillow_totex.py DIRECTORY   every *.tga and *.png in it, to NAME.tex here
"""

import os
import struct
import sys
import zlib

from PIL import Image


def main(directory):
    count = 0
    for name in sorted(os.listdir(directory)):
        stem, ext = os.path.splitext(name)
        if ext.lower() not in (".tga", ".png"):
            continue
        with Image.open(os.path.join(directory, name)) as image:
            rgba = image.convert("RGBA")
            width, height = rgba.size
            pixels = rgba.tobytes()
        packed = zlib.compress(pixels, 6)
        stored = packed if len(packed) < len(pixels) else pixels
        header = struct.pack("<4s5I", b"RTEX", 4, width, height, len(pixels),
                             len(packed) if stored is packed else 0)
        out = stem if stem.lower().endswith(".tex") else stem + ".tex"
        with open(out, "wb") as f:
            f.write(header + stored)
        count += 1
    print("converted %d files" % count)


if __name__ == "__main__":
    main(sys.argv[1])
