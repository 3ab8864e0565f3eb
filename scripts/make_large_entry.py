#!/usr/bin/env python3
"""make_large_entry.py: writes a VT7A archive of one entry of any size, for
checking by hand that an extraction of a huge entry is right.

Usage: scripts/make_large_entry.py OUT.vt7a [--size BYTES] [--stored] [--seed N]

The entry (hash 0x00000001, so Packrift names it OUT.vt7a_00000001.dat) holds
--size bytes (default 1.5 GiB) of seeded data, random runs between zero runs
so that deflate keeps about half, packed as one zlib stream unless --stored.
Data are made and compressed piece by piece, so the script needs little
memory whatever the size. Prints the entry's size, its stored size and the
SHA-256 of its data, which the extracted file must have:

  scripts/make_large_entry.py /tmp/big.vt7a
  cd /tmp && Packrift big.vt7a && sha256sum big.vt7a_00000001.dat
"""

import argparse
import hashlib
import random
import struct
import sys
import zlib

PIECE = 1 << 20
HASH = 0x00000001
DATA_OFFSET = 16 + 16  # the header and the one directory entry


def pieces(size, seed):
    """The entry's data, PIECE bytes at a time; each piece differs."""
    rng = random.Random(seed)
    base = rng.randbytes(PIECE // 2) + bytes(PIECE // 2)
    index = 0
    while size > 0:
        n = min(size, PIECE)
        stamp = struct.pack("<Q", index) * 8
        yield (stamp + base[len(stamp):])[:n]
        size -= n
        index += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out")
    parser.add_argument("--size", type=int, default=3 << 29)
    parser.add_argument("--stored", action="store_true", help="store the data as they are")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if not 0 <= args.size <= 0xFFFFFFFF:
        sys.exit("the size must fit in 32 bits")

    digest = hashlib.sha256()
    compressor = None if args.stored else zlib.compressobj(1)
    stored = 0
    with open(args.out, "wb") as out:
        out.seek(DATA_OFFSET)
        for piece in pieces(args.size, args.seed):
            digest.update(piece)
            chunk = piece if compressor is None else compressor.compress(piece)
            out.write(chunk)
            stored += len(chunk)
        if compressor is not None:
            chunk = compressor.flush()
            out.write(chunk)
            stored += len(chunk)
        if DATA_OFFSET + stored > 0xFFFFFFFF:
            sys.exit("the stored data do not fit in a VT7A archive")
        packed_size = 0 if compressor is None else stored
        out.seek(0)
        out.write(b"VT7A" + struct.pack("<3I", 0, 0, 1))
        out.write(struct.pack("<4I", HASH, DATA_OFFSET, args.size, packed_size))
    print("size %d stored %d sha256 %s" % (args.size, stored, digest.hexdigest()))


if __name__ == "__main__":
    main()
