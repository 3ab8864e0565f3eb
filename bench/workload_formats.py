"""Writers of the file formats the benchmark workloads are made of.

VT7A archives and TEX textures as the programs read them, name files, and the
two forms a user without the programs would convert an archive to: a ZIP
whose members carry the very deflate streams of the archive's zlib streams
(stored members for stored entries) and an uncompressed tar. All writers
stream: an entry's bytes are written and dropped, only its directory record
is kept.
"""

import struct
import tarfile
import zlib

SPEECH_PREFIX = b"audio/speech/"


def hash_name(text: bytes) -> int:
    """The 32-bit name hash: h = h * 131 + the byte taken as signed, wrapping."""
    h = 0
    for b in text:
        h = (h * 131 + (b - 256 if b >= 0x80 else b)) & 0xFFFFFFFF
    return h


def hashed_text(line: bytes) -> bytes:
    """The part of a name-file line that is hashed.

    A line that begins with "audio/speech/" is hashed on the rest without the
    extension (from the last '.', unless a '\\' or ':' follows it).
    """
    if not line.startswith(SPEECH_PREFIX):
        return line
    ext_len = 0
    for i in range(len(line) - 1, -1, -1):
        c = line[i]
        if c == 0x2E:  # '.'
            ext_len = len(line) - i
            break
        if c in (0x5C, 0x3A):  # '\\', ':'
            break
    return line[len(SPEECH_PREFIX):len(line) - ext_len]


def line_hash(line: bytes) -> int:
    return hash_name(hashed_text(line))


def write_name_file(path, lines) -> None:
    """One path name per line, each ended by CR LF."""
    with open(path, "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in lines))


def raw_deflate(zlib_stream: bytes) -> bytes:
    """The deflate data inside a zlib stream (RFC 1950), without its 2-byte
    header and 4-byte Adler-32 trailer; streams with a preset dictionary are
    not made here."""
    assert zlib_stream[1] & 0x20 == 0, "preset dictionary"
    return zlib_stream[2:-4]


class Vt7aWriter:
    """Writes a VT7A archive: header, directory (sorted by hash, as a game's
    lookup wants it) and the stored data in the order the entries are added."""

    def __init__(self, path, entry_count: int):
        self._file = open(path, "wb")
        self._count = entry_count
        self._records = []
        self._offset = 16 + 16 * entry_count
        self._file.seek(self._offset)

    def add(self, hash_value: int, size: int, stored: bytes, packed: bool) -> None:
        self._file.write(stored)
        self._records.append((hash_value, self._offset, size, len(stored) if packed else 0))
        self._offset += len(stored)

    def close(self) -> None:
        assert len(self._records) == self._count
        self._records.sort()
        self._file.seek(0)
        self._file.write(b"VT7A" + struct.pack("<III", 0, 0, self._count))
        self._file.write(b"".join(struct.pack("<IIII", *r) for r in self._records))
        self._file.close()


class ZipWriter:
    """A ZIP archive built by hand, so that a packed member's data is exactly
    the deflate stream of the archive entry's zlib stream."""

    _DOS_TIME = 0x6000  # 12:00:00
    _DOS_DATE = (2014 - 1980) << 9 | 1 << 5 | 13  # 2014-01-13

    def __init__(self, path):
        self._file = open(path, "wb")
        self._central = []
        self._offset = 0

    def add(self, name: bytes, data_crc: int, size: int, member_data: bytes,
            deflated: bool) -> None:
        method = 8 if deflated else 0
        fixed = struct.pack("<HHHHHIIIHH", 20, 0, method, self._DOS_TIME, self._DOS_DATE,
                            data_crc, len(member_data), size, len(name), 0)
        self._file.write(b"PK\x03\x04" + fixed + name)
        self._file.write(member_data)
        central = struct.pack("<HHHHHHIIIHHHHHII", 20, 20, 0, method, self._DOS_TIME,
                              self._DOS_DATE, data_crc, len(member_data), size, len(name),
                              0, 0, 0, 0, 0o100644 << 16, self._offset)
        self._central.append(b"PK\x01\x02" + central + name)
        self._offset += 30 + len(name) + len(member_data)

    def close(self) -> None:
        assert len(self._central) < 0xFFFF and self._offset < 0xFFFFFFFF, "needs ZIP64"
        directory = b"".join(self._central)
        self._file.write(directory)
        self._file.write(b"PK\x05\x06" + struct.pack(
            "<HHHHIIH", 0, 0, len(self._central), len(self._central), len(directory),
            self._offset, 0))
        self._file.close()


class TarWriter:
    """An uncompressed tar of regular files (directories are implied)."""

    def __init__(self, path):
        self._tar = tarfile.open(path, "w", format=tarfile.GNU_FORMAT)
        self._buffer = _BytesReader()

    def add(self, name: bytes, data: bytes) -> None:
        info = tarfile.TarInfo(name.decode("latin-1"))
        info.size = len(data)
        info.mtime = 1389614400
        info.mode = 0o644
        self._buffer.reset(data)
        self._tar.addfile(info, self._buffer)

    def close(self) -> None:
        self._tar.close()


class _BytesReader:
    """A file object over one bytes value, reused so that adding an entry
    copies nothing."""

    def reset(self, data: bytes) -> None:
        self._view = memoryview(data)
        self._pos = 0

    def read(self, n: int = -1) -> bytes:
        end = len(self._view) if n < 0 else min(len(self._view), self._pos + n)
        chunk = self._view[self._pos:end]
        self._pos = end
        return chunk


TEX_HEADER = struct.Struct("<4siiiii")


def tex_file(width: int, height: int, rgba: bytes, packed_stream: bytes = None) -> bytes:
    """A TEX texture of depth 4; |packed_stream|, when given, is the zlib
    stream of |rgba| that the file stores instead of the raw pixels."""
    packed_size = len(packed_stream) if packed_stream is not None else 0
    header = TEX_HEADER.pack(b"RTEX", 4, width, height, len(rgba), packed_size)
    return header + (packed_stream if packed_stream is not None else rgba)


TGA_FOOTER = b"\0" * 8 + b"TRUEVISION-XFILE.\0"


def tga_header(width: int, height: int) -> bytes:
    """The header of a 32-bit, uncompressed, top-down TGA."""
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x20)


def swap_red_blue(rgba: bytes) -> bytes:
    pixels = bytearray(rgba)
    pixels[0::4], pixels[2::4] = pixels[2::4], pixels[0::4]
    return bytes(pixels)


def crc32(data) -> int:
    return zlib.crc32(data) & 0xFFFFFFFF
