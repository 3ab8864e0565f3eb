"""Raw RGBA pixels to TGA (or PNG) with Pillow, all files in one process:
what a user with the pixels already at hand would run (nothing to inflate).

  pillow_convert.py DIRECTORY WIDTH HEIGHT [png]   every *.rgba in it, to
                                                   NAME.tga (NAME.png) here

PNG files are written at zlib's level 1, as Glazemill writes them.
"""

import os
import sys

from PIL import Image


def main(directory, width, height, extension="tga"):
    count = 0
    options = dict(compress_level=1) if extension == "png" else {}
    for name in sorted(os.listdir(directory)):
        if name.endswith(".rgba"):
            with open(os.path.join(directory, name), "rb") as f:
                image = Image.frombytes("RGBA", (width, height), f.read())
            image.save(name[:-len(".rgba")] + "." + extension, **options)
            count += 1
    print("converted %d files" % count)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), *sys.argv[4:5])
