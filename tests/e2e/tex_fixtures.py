"""Builders for the TEX textures of the converter's cases, and the TGA files
that the converter should make of them.

A TEX file is the magic "RTEX", five little-endian 32-bit fields (colour
depth, width, height, data size, packed size) and the data: raw pixels, or a
real zlib stream from Python's zlib. Every field can be set by hand, so that
a case can build the damaged and inconsistent headers the converter has to
survive.
"""

import struct
import zlib
from typing import Optional

TGA_FOOTER = b"\0" * 8 + b"TRUEVISION-XFILE.\0"


def pixels(width: int, height: int, depth: int = 4) -> bytes:
    """Pixel data whose every byte differs from its neighbours."""
    return bytes((i * 29 + 7) % 256 for i in range(width * height * depth))


def tex(data: bytes, width: int, height: int, depth: int = 4, packed: bool = False,
        data_size: Optional[int] = None, packed_size: Optional[int] = None,
        stored: Optional[bytes] = None, magic: bytes = b"RTEX") -> bytes:
    """A TEX file of the pixel bytes |data|.

    With |packed| the stored bytes are the zlib stream of |data|; |stored|
    replaces the stored bytes outright (a damaged stream, a cut-off file).
    The size fields default to the true lengths; negative values are stored
    as their 32-bit two's complement.
    """
    stream = zlib.compress(data) if packed else data
    if stored is None:
        stored = stream
    if data_size is None:
        data_size = len(data)
    if packed_size is None:
        packed_size = len(stream) if packed else 0
    fields = [value & 0xFFFFFFFF for value in (depth, width, height, data_size, packed_size)]
    return magic + struct.pack("<5I", *fields) + stored


def swapped(data: bytes) -> bytes:
    """|data| with bytes 0 and 2 of every whole 4-byte group exchanged."""
    out = bytearray(data)
    for i in range(0, len(out) - 3, 4):
        out[i], out[i + 2] = out[i + 2], out[i]
    return bytes(out)


def tga(width: int, height: int, pixel_bytes: bytes) -> bytes:
    """The TGA file of a |width| x |height| image: the first width * height * 4
    bytes of |pixel_bytes|, zero bytes where it falls short."""
    area = width * height * 4
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x20)
    body = pixel_bytes[:area].ljust(area, b"\0")
    return header + body + TGA_FOOTER
