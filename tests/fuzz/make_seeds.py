#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into OUT_DIR/<target>/.

The seeds are built with the end-to-end suite's own fixture builders (real
zlib streams from Python's zlib), so that each target starts from inputs
the programs meet in use: archives with named, packed and damaged entries
and hostile names, name files with every kind of line end, location XML in
each of the encodings the reader converts, script records near every
marker, and TEX files of every branch of the conversion. The fuzzers grow
their corpora from there; the seeds are remade on every run, so nothing
generated needs committing.

Usage: make_seeds.py OUT_DIR
"""

import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from fixtures import Entry, name_file_bytes, vsa, vt7a  # noqa: E402
from tex_fixtures import pixels, tex  # noqa: E402

USE_NAMES, SKIP_UNKNOWN, GENERATE_NAMES, AIM_HASHES = 1, 2, 4, 8


def archive_input(flags, name_lines, archive):
    """The archive target's layout: flags, 16-bit name-file length, names, archive."""
    names = name_file_bytes(name_lines)
    return bytes([flags]) + struct.pack("<H", len(names)) + names + archive


def record(text: bytes, terminator: bytes = b"\0") -> bytes:
    """A script string record: 16-bit total length, characters, terminator."""
    body = text + terminator
    return struct.pack("<H", len(body) + 2) + body


LOCATION_XML = b"""<?xml version="1.0" encoding="UTF-8"?>
<location name="harbour">
  <graphics-location>harbour_gl</graphics-location>
  <background>sky</background>
  <foreground name="pier"/>
  <hotspot-poly name="door" x="1"/>
  <poly-walk-area NAME="walk"/>
  <object>crate</object>
  <object name="barrel"/>
  <router grid="grid.bin"/>
  <sfx-group-item>gull</sfx-group-item>
  <graphic name="wave"/>
  <!-- a <graphic name="hidden"/> inside a comment -->
  <![CDATA[<object>not one</object>]]>
  <?pi some instruction?>
  <deep><deeper><object>inner</object></deeper></deep>
</location>
"""


def archive_seeds():
    xml_stream = LOCATION_XML
    script = record(b"look-door") + b"\x01\x02" + record(b"gull") + record(b"ab", b"c")
    named = ["a.txt", "dir/sub/b.bin", "audio/speech/abc.ogg", "location/harbour/objects.xml",
             "location/harbour/harbour.xml", "scripts/globals/start.joey"]
    plain = vt7a([
        Entry(b"hello\n", name="a.txt"),
        Entry(b"packed " * 40, name="dir/sub/b.bin", packed=True),
        Entry(b"OggS", name="audio/speech/abc.ogg"),
        Entry(xml_stream, name="location/harbour/objects.xml", packed=True),
        Entry(xml_stream, name="location/harbour/harbour.xml"),
        Entry(script, name="scripts/globals/start.joey", packed=True),
        Entry(b"unnamed", hash=0x12ABCD),
    ])
    yield "vt7a_named", archive_input(USE_NAMES, named, plain)
    yield "vt7a_generate", archive_input(USE_NAMES | GENERATE_NAMES, named, plain)
    yield "vt7a_skip", archive_input(USE_NAMES | SKIP_UNKNOWN, named, plain)
    yield "vt7a_fallback", archive_input(0, [], plain)
    yield "vsa_named", archive_input(USE_NAMES, named, vsa([
        Entry(b"stored", name="a.txt"), Entry(zlib.compress(b"never inflated"), name="dir/sub/b.bin"),
        Entry(b"", hash=7)]))

    # Names that would leave the current directory, and names that fight
    # over the same path; the aim flag points each entry at one line.
    hostile = ["../up.txt", "/abs.txt", "a/../../b.txt", "..\\win.txt", "C:/drive.txt",
               "a\\..\\..\\c.txt", "ok/x.txt", "ok", "ok/x.txt/y", "dir/", ".", "a/./b",
               "x" * 300, "n\0ul/../../z"]
    entries = [Entry(b"%d" % i, hash=i) for i in range(len(hostile))]
    yield "hostile_names", archive_input(USE_NAMES | AIM_HASHES, hostile, vt7a(entries))
    yield "hostile_names_vsa", archive_input(USE_NAMES | AIM_HASHES, hostile, vsa(entries))

    # Damaged archives.
    stream_entry = Entry(b"z" * 500, hash=1, packed=True)
    yield "cut_stream", archive_input(0, [], vt7a([Entry(b"q" * 300, hash=1, packed=True,
                                                         truncate=20)]))
    yield "short_inflation", archive_input(0, [], vt7a([Entry(b"abc", hash=1, packed=True,
                                                              size=4)]))
    yield "long_inflation", archive_input(0, [], vt7a([Entry(b"abcde", hash=1, packed=True,
                                                             size=4)]))
    yield "huge_size", archive_input(0, [], vt7a([Entry(b"abc", hash=1, packed=True,
                                                        size=0xFFFFFFFF)]))
    yield "trailing", archive_input(0, [], vt7a([Entry(b"t" * 50, hash=1, packed=True,
                                                       trailing=b"garbage")]))
    yield "offset_beyond", archive_input(0, [], vt7a([Entry(b"x", hash=1, offset=1 << 20),
                                                      Entry(b"", hash=2, offset=1 << 20)]))
    yield "count_beyond", archive_input(0, [], vt7a([stream_entry], entry_count=1000))
    yield "count_huge", archive_input(0, [], vsa([Entry(b"x", hash=1)], entry_count=0xFFFFFFFF))
    yield "empty", archive_input(0, [], vt7a([]))
    yield "lower_magic", archive_input(0, [], b"vt7a" + vt7a([])[4:])
    yield "short_header", archive_input(0, [], vt7a([])[:15])
    yield "short_vsa_header", archive_input(0, [], vsa([])[:7])


def name_list_seeds():
    lines = ["abc", "audio/speech/abc.ogg", "Audio/Speech/abc.ogg", "audio/speech/",
             "audio/speech/.ogg", "audio/speech/a.b/c", "audio/speech/x.y\\z", "", "a=b.xml",
             "abc", "gallery", "\xe9", "a\xe9"]
    yield "lf", name_file_bytes(lines)
    yield "crlf", name_file_bytes(lines, b"\r\n")
    yield "no_final_newline", name_file_bytes(lines, b"\n", final_newline=False)
    yield "lone_cr", b"a\rb\nc\r\r\nd\r"
    yield "eof_marker", b"first\nsecond\x1athird\n"
    yield "empty_lines", b"\n\n\r\n\n"
    yield "empty", b""


def xml_seeds():
    yield "location_here", bytes([0]) + LOCATION_XML
    yield "location_beside", bytes([1 | 4]) + LOCATION_XML
    yield "location_itself", bytes([2]) + LOCATION_XML
    yield "backslash_path", bytes([3]) + LOCATION_XML
    yield "graphic_only", bytes([1 | 4]) + b'<scene><graphic name="anim"/><graphic/></scene>'
    yield "utf16le", bytes([0]) + b"\xff\xfe" + LOCATION_XML.decode().encode("utf-16-le")
    yield "utf16be", bytes([0]) + b"\xfe\xff" + LOCATION_XML.decode().encode("utf-16-be")
    yield "utf8_bom", bytes([0]) + b"\xef\xbb\xbf" + LOCATION_XML
    yield "latin1", bytes([0]) + (b'<?xml version="1.0" encoding="ISO-8859-1"?>\n'
                                  b'<object>caf\xe9</object>')
    yield "cp1252", bytes([0]) + (b"<?xml version='1.0' encoding='windows-1252'?>"
                                  b"<sfx-group-item>\x80\x9f</sfx-group-item>")
    yield "references", bytes([0]) + (b'<object a="&lt;&#65;&#x42;&amp;&bogus;">'
                                      b"&quot;x&apos;&#10;y&#0;</object>")
    yield "line_breaks", bytes([0]) + b"<a>\r\n  <b>x\ry\r\nz</b>\r</a>"
    yield "broken", bytes([0]) + b"<a><b></c><object>t</object <router grid='g' <x"
    yield "doctype", bytes([0]) + b'<!DOCTYPE a [<!ENTITY e "<b>">]><a x=1 y z=\'2\'>t</a>'
    yield "unclosed", bytes([0]) + b"<a><!-- never closed <b>"
    yield "deep", bytes([0]) + b"<a>" * 200 + b"<object>d</object>"


def script_seeds():
    body = (record(b"a") + record(b"ab", b"c") + b"\x05\x00a/b\x00" + b"\x05\x00ab\x01" +
            record(b"look-door") + record(b"door-look") + record(b"look_x") + record(b"x_look") +
            record(b"interact-y") + record(b"y-interact") + record(b"interact_y") +
            record(b"y_interact") + record(b"logic-z") + record(b"z-logic") + record(b"logic_z") +
            record(b"z_logic") + record(b"look-") + record(b"Look-door") + record(b"100%s") +
            record(b"A") + b"\x03\x00\x00\x02\x00")
    for placement in range(4):  # Here, beside a location file, in two globals.
        yield "records_%d" % placement, bytes([placement]) + body
    yield "tail_record", bytes([0]) + b"\x00\x00" + record(b"end")
    yield "past_end", bytes([0]) + b"\x09\x00abc"
    yield "text_run", bytes([2]) + b"k" * 600


def tex_seeds():
    yield "two_by_one", bytes.fromhex("52544558040000000200000001000000080000000000000010203040"
                                      "50607080")
    yield "packed", tex(pixels(4, 4), 4, 4, packed=True)
    yield "damaged_stream", tex(pixels(4, 4), 4, 4, packed=True,
                                stored=zlib.compress(pixels(4, 4))[:10])
    yield "depth3", tex(pixels(3, 2, 3), 3, 2, depth=3)
    yield "size_warning", tex(pixels(16, 16)[:1000], 16, 16, data_size=1000)
    yield "short_data", tex(pixels(4, 4), 4, 4, data_size=1000)
    yield "wide", tex(pixels(1, 1), 70000, 1, data_size=4)
    yield "negative", tex(b"", -1, 1, data_size=0)
    yield "odd_length", tex(pixels(2, 1)[:7], 2, 1, data_size=7)
    yield "huge_packed", tex(pixels(2, 2), 2, 2, packed=True, data_size=-1)
    yield "lower_magic", tex(pixels(1, 1), 1, 1, magic=b"rtex")
    yield "short_header", tex(b"", 1, 1)[:23]


def inflate_seeds():
    data = bytes(range(256)) * 4
    for name, stream, expected in [
            ("default", zlib.compress(data), len(data)),
            ("level0_stored", zlib.compress(data, 0), len(data)),
            ("level9", zlib.compress(data, 9), len(data)),
            ("one_short", zlib.compress(data), len(data) - 1),
            ("one_long", zlib.compress(data), len(data) + 1),
            ("trailing", zlib.compress(data) + b"extra", len(data)),
            ("cut", zlib.compress(data)[:-5], len(data)),
            ("bad_check", zlib.compress(data)[:-1] + b"\0", len(data)),
            ("zeros", zlib.compress(b"\0" * 100000, 9), 100000),
            ("empty", zlib.compress(b""), 0)]:
        for offsets in (0, 0x08):
            yield "%s_%d" % (name, offsets), struct.pack("<I", expected) + bytes([offsets]) + stream
    small = zlib.compressobj(9, zlib.DEFLATED, 9)
    yield "small_window_whole", (struct.pack("<I", len(data)) + b"\0" + small.compress(data) +
                                 small.flush())
    # Headers that zlib refuses though the deflate data after them is sound:
    # a preset dictionary, a window above 32 KiB, another method.
    body = zlib.compress(data, 9)[2:]
    for name, cmf, fdict in [("preset_dictionary", 0x78, True), ("window_64k", 0x88, False),
                             ("method_7", 0x77, False)]:
        flg = next(f for f in range(256) if bool(f & 0x20) == fdict and (cmf * 256 + f) % 31 == 0)
        dictid = b"\0\0\x30\x39" if fdict else b""
        yield name, struct.pack("<I", len(data)) + b"\0" + bytes([cmf, flg]) + dictid + body
    # A 256-byte window declared, a match reaching 300 bytes back.
    block = bytes((i * 7919) % 251 for i in range(300))
    far = zlib.compress(block + block[:50], 9)
    flg = next(f for f in range(256) if (f & 0xE0) == (far[1] & 0xE0) and (0x08 * 256 + f) % 31 == 0)
    # Sealed mode: raw deflate data that the target wraps and checks itself.
    for name, level, text in [("sealed_fixed", 1, b"abcabcabcabc" * 3), ("sealed_dynamic", 9, data),
                              ("sealed_stored", 0, data[:300]), ("sealed_long_match", 9, b"a" * 600)]:
        raw = zlib.compressobj(level, zlib.DEFLATED, -15)
        yield name, struct.pack("<I", 0) + b"\x40" + raw.compress(text) + raw.flush()
    yield "declared_window_too_small", (struct.pack("<I", 350) + b"\0" + bytes([0x08, flg]) +
                                        far[2:])


SEEDS = {
    "fuzz_archive": archive_seeds,
    "fuzz_name_list": name_list_seeds,
    "fuzz_xml": xml_seeds,
    "fuzz_script": script_seeds,
    "fuzz_tex": tex_seeds,
    "fuzz_inflate": inflate_seeds,
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    for target, seeds in SEEDS.items():
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds():
            (folder / ("seed_" + name)).write_bytes(data)


if __name__ == "__main__":
    main()
