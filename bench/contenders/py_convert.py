"""A user's quick TEX to TGA converter: inflate, swap red and blue, write.

  py_convert.py DIRECTORY     every *.tex in it, to NAME.tex.tga here
"""

import os
import struct
import sys
import zlib

FOOTER = b"\0" * 8 + b"TRUEVISION-XFILE.\0"


def convert(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, depth, width, height, data_size, packed_size = struct.unpack("<4siiiii", data[:24])
    pixels = data[24:24 + (packed_size or data_size)]
    if packed_size:
        pixels = zlib.decompress(pixels)
    pixels = bytearray(pixels)
    pixels[0::4], pixels[2::4] = pixels[2::4], pixels[0::4]
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x20)
    with open(os.path.basename(path) + ".tga", "wb") as out:
        out.write(header)
        out.write(pixels)
        out.write(FOOTER)


def main(directory):
    count = 0
    for name in sorted(os.listdir(directory)):
        if name.endswith(".tex"):
            convert(os.path.join(directory, name))
            count += 1
    print("converted %d files" % count)


if __name__ == "__main__":
    main(sys.argv[1])
