"""Checks of what a contender produced: a fast wrong run is a failure.

A full check reads every output file and compares its CRC-32 with the
manifest; the light check of the timed rounds compares the set of files
and their sizes. Every check raises CheckFailed with what was wrong.
"""

import os
import re
import struct
import zlib

from PIL import Image


class CheckFailed(Exception):
    pass


def _walk_files(root: str):
    """Relative path (with '/') and size of every file below |root|."""
    found = {}
    for directory, _, names in os.walk(root):
        for name in names:
            full = os.path.join(directory, name)
            found[os.path.relpath(full, root).replace(os.sep, "/")] = os.path.getsize(full)
    return found


def file_crc(path: str) -> int:
    crc = 0
    with open(path, "rb") as f:
        while True:
            chunk = f.read(1 << 22)
            if not chunk:
                return crc & 0xFFFFFFFF
            crc = zlib.crc32(chunk, crc)


def _compare_sets(found: dict, expected_names, what: str) -> None:
    expected = set(expected_names)
    missing = expected - found.keys()
    extra = found.keys() - expected
    if missing or extra:
        example = sorted(missing)[:1] + sorted(extra)[:1]
        raise CheckFailed("%s: %d files missing, %d unexpected (e.g. %s)"
                          % (what, len(missing), len(extra), ", ".join(example)))


def check_tree(root: str, files: dict, full: bool) -> None:
    """|root| holds exactly the manifest's files, {path: [size, crc]}."""
    found = _walk_files(root)
    _compare_sets(found, files, "tree")
    for path, (size, crc) in files.items():
        if found[path] != size:
            raise CheckFailed("%s: %d bytes, expected %d" % (path, found[path], size))
        if full and file_crc(os.path.join(root, path)) != crc:
            raise CheckFailed("%s: content differs" % path)


def check_empty(root: str) -> None:
    found = _walk_files(root)
    if found:
        raise CheckFailed("%d files written where none should be" % len(found))


def _lines(text: bytes) -> list:
    """The lines of a program's output, ended by LF (Linux) or CR LF (Windows,
    and builds from before the Linux build ended its lines in LF)."""
    return [l[:-1] if l.endswith(b"\r") else l for l in text.split(b"\n")[:-1]]


def check_packrift_log(log: str, progress_lines: int) -> None:
    """The path line, one progress line per extracted entry, no failure lines."""
    with open(log, "rb") as f:
        text = f.read()
    if not text.endswith(b"\n"):
        raise CheckFailed("output does not end in a line end")
    lines = _lines(text)
    failures = [l for l in lines if l.startswith(b"    ") or l.startswith(b"error")]
    if failures:
        raise CheckFailed("failure line: %r" % failures[0])
    if len(lines) != 1 + progress_lines:
        raise CheckFailed("%d lines, expected %d" % (len(lines), 1 + progress_lines))


def check_glazemill_log(log: str, files: int) -> None:
    """One path line per texture and nothing else (no warning or failure)."""
    with open(log, "rb") as f:
        lines = _lines(f.read())
    indented = [l for l in lines if l.startswith(b" ")]
    if indented:
        raise CheckFailed("unexpected line: %r" % indented[0])
    if len(lines) != files:
        raise CheckFailed("%d lines, expected %d" % (len(lines), files))


def check_line_count(path: str, lines: int) -> None:
    """A names output of |lines| lines, all ended alike: CR LF, or the
    platform's line end of a build that writes that."""
    with open(path, "rb") as f:
        text = f.read()
    count, crlf = text.count(b"\n"), text.count(b"\r\n")
    if count != lines or crlf not in (0, count) or (text and not text.endswith(b"\n")):
        raise CheckFailed("%s: %d lines (%d ended by CR LF), expected %d" % (path, count, crlf,
                                                                          lines))


def lines_crc(path: str) -> int:
    """CRC-32 of a text's lines, whichever line end they have."""
    with open(path, "rb") as f:
        return zlib.crc32(f.read().replace(b"\r\n", b"\n")) & 0xFFFFFFFF


def check_text(log: str, pattern: str) -> None:
    with open(log, "rb") as f:
        text = f.read().decode("latin-1")
    if not re.search(pattern, text):
        raise CheckFailed("output %r does not match %r" % (text[:200], pattern))


def check_tgas_exact(root: str, textures: dict, suffix: str, full: bool) -> None:
    """Byte-exact TGA files as Glazemill and our Python converter write them."""
    found = _walk_files(root)
    _compare_sets(found, [stem + suffix for stem in textures], "textures")
    for stem, facts in textures.items():
        path = stem + suffix
        if found[path] != facts["tga_size"]:
            raise CheckFailed("%s: %d bytes, expected %d" % (path, found[path], facts["tga_size"]))
        if full and file_crc(os.path.join(root, path)) != facts["tga_crc"]:
            raise CheckFailed("%s: content differs" % path)


def check_tgas_decoded(root: str, textures: dict, suffix: str, full: bool) -> None:
    """TGA files of any valid layout (other tools write them bottom-up, with
    or without a footer): decoded, they must hold the very pixels."""
    found = _walk_files(root)
    _compare_sets(found, [stem + suffix for stem in textures], "textures")
    if not full:
        return
    for stem, facts in textures.items():
        with Image.open(os.path.join(root, stem + suffix)) as image:
            if image.mode != "RGBA":
                raise CheckFailed("%s: mode %s" % (stem + suffix, image.mode))
            if zlib.crc32(image.tobytes()) & 0xFFFFFFFF != facts["rgba_crc"]:
                raise CheckFailed("%s: pixels differ" % (stem + suffix))


def check_texes(root: str, textures: dict, suffix: str, full: bool) -> None:
    """TEX files made from images: each must hold the very pixels, stored or
    packed."""
    found = _walk_files(root)
    _compare_sets(found, [stem + suffix for stem in textures], "textures")
    if not full:
        return
    for stem, facts in textures.items():
        with open(os.path.join(root, stem + suffix), "rb") as f:
            data = f.read()
        magic, depth, _, _, size, packed = struct.unpack("<4s5I", data[:24])
        pixels = zlib.decompress(data[24:]) if packed else data[24:]
        if (magic, depth, len(pixels)) != (b"RTEX", 4, size):
            raise CheckFailed("%s: not a TEX file of its pixels" % (stem + suffix))
        if zlib.crc32(pixels) & 0xFFFFFFFF != facts["rgba_crc"]:
            raise CheckFailed("%s: pixels differ" % (stem + suffix))


def check_raw_outputs(root: str, textures: dict, suffix: str, full: bool) -> None:
    """Raw RGBA files decoded by another tool: the very pixels."""
    found = _walk_files(root)
    _compare_sets(found, [stem + suffix for stem in textures], "decoded images")
    if full:
        for stem, facts in textures.items():
            if file_crc(os.path.join(root, stem + suffix)) != facts["rgba_crc"]:
                raise CheckFailed("%s: pixels differ" % (stem + suffix))


def check_raw_copies(root: str, textures: dict, full: bool) -> None:
    found = _walk_files(root)
    _compare_sets(found, ["raw/%s.rgba" % stem for stem in textures], "copies")
    if full:
        for stem, facts in textures.items():
            if file_crc(os.path.join(root, "raw", stem + ".rgba")) != facts["rgba_crc"]:
                raise CheckFailed("raw/%s.rgba: content differs" % stem)


def check_packed_archive(path: str, files: dict, full: bool) -> None:
    """A VT7A archive of the manifest's files, {path: [size, crc]}: one entry
    per file under its name's hash, of its size; in full, every entry
    inflated (or as stored) has the file's CRC-32."""
    import struct
    import workload_formats as formats
    with open(path, "rb") as f:
        archive = f.read()
    if archive[:4] != b"VT7A":
        raise CheckFailed("%s: no VT7A archive" % path)
    count, = struct.unpack_from("<I", archive, 12)
    entries = {}
    for i in range(count):
        h, offset, size, packed_size = struct.unpack_from("<IIII", archive, 16 + 16 * i)
        entries[h] = (offset, size, packed_size)
    expected = {formats.line_hash(name.encode()): (name, size, crc)
                for name, (size, crc) in files.items()}
    if entries.keys() != expected.keys():
        raise CheckFailed("%s: %d entries, expected %d" % (path, count, len(expected)))
    for h, (name, size, crc) in expected.items():
        offset, entry_size, packed_size = entries[h]
        if entry_size != size:
            raise CheckFailed("%s: %d bytes, expected %d" % (name, entry_size, size))
        if full:
            stored = archive[offset:offset + (packed_size or size)]
            data = zlib.decompress(stored) if packed_size else stored
            if zlib.crc32(data) & 0xFFFFFFFF != crc:
                raise CheckFailed("%s: content differs" % name)


def check_member_count(path: str, members: int, full: bool) -> None:
    """A ZIP or compressed tar of |members| files; in full, read to its end."""
    import tarfile
    import zipfile
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            names = [i for i in z.infolist() if not i.is_dir()]
            if full and z.testzip() is not None:
                raise CheckFailed("%s: damaged member" % path)
    else:
        with tarfile.open(path, "r:gz") as t:
            names = [m for m in t.getmembers() if m.isfile()]
    if len(names) != members:
        raise CheckFailed("%s: %d files, expected %d" % (path, len(names), members))
