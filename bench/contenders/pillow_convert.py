"""Raw RGBA pixels to TGA with Pillow, all files in one process: what a user
with the pixels already at hand would run (nothing to inflate).

  pillow_convert.py DIRECTORY WIDTH HEIGHT   every *.rgba in it, to NAME.tga here
"""

import os
import sys

from PIL import Image


def main(directory, width, height):
    count = 0
    for name in sorted(os.listdir(directory)):
        if name.endswith(".rgba"):
            with open(os.path.join(directory, name), "rb") as f:
                image = Image.frombytes("RGBA", (width, height), f.read())
            image.save(name[:-len(".rgba")] + ".tga")
            count += 1
    print("converted %d files" % count)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
