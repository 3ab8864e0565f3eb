"""A user's quick VT7A extractor: what someone without Packrift would write.

  py_extract.py ARCHIVE [--names NAMEFILE] [--skipunknown]

Names the entries through the name file (the last line of a hash wins),
writes the others as ARCHIVE_HASHKEY.dat unless --skipunknown, and prints
how many entries it wrote.
"""

import os
import struct
import sys
import zlib


def name_hash(text):
    h = 0
    for b in text:
        if b >= 128:
            b -= 256
        h = (h * 131 + b) & 0xFFFFFFFF
    return h


def hashed_part(line):
    # Speech lines are hashed on the bare file name without its extension.
    if line.startswith(b"audio/speech/"):
        stem = line[len(b"audio/speech/"):]
        dot = stem.rfind(b".")
        if dot >= 0 and b"\\" not in stem[dot:] and b":" not in stem[dot:]:
            stem = stem[:dot]
        return stem
    return line


def load_names(path):
    names = {}
    with open(path, "rb") as f:
        for line in f:
            line = line.rstrip(b"\r\n")
            names[name_hash(hashed_part(line))] = line
    return names


def main(args):
    archive = args[0]
    names = load_names(args[args.index("--names") + 1]) if "--names" in args else {}
    skip = "--skipunknown" in args
    written = 0
    with open(archive, "rb") as f:
        magic, _, _, count = struct.unpack("<4sIII", f.read(16))
        entries = list(struct.iter_unpack("<IIII", f.read(16 * count)))
        for h, offset, size, packed_size in entries:
            name = names.get(h)
            if not name:
                if skip:
                    continue
                name = b"%s_%08X.dat" % (os.path.basename(archive).encode(), h)
            f.seek(offset)
            data = f.read(packed_size or size)
            if packed_size:
                data = zlib.decompress(data)
            path = name.decode("latin-1")
            directory = os.path.dirname(path)
            if directory:
                os.makedirs(directory, exist_ok=True)
            with open(path, "wb") as out:
                out.write(data)
            written += 1
    print("extracted %d of %d entries" % (written, len(entries)))


if __name__ == "__main__":
    main(sys.argv[1:])
