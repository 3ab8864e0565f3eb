"""The exit status of both programs, stated row by row: 0 when the run did
everything it was asked, 1 when it went to its end but printed a failure
line, 2 after a usage error. Warnings and "  archive is empty" are no
failures; the usage line for no arguments, "/info" alone and the help give 0.
"""

import pytest

from fixtures import (DIRECTORY, NOT_AN_ARCHIVE, PACKRIFT_BANNER, PACKRIFT_USAGE, Case, Entry,
                      fallback_name, name_file_bytes, no_matches, printed, progress, run_case,
                      vt7a)
from tex_fixtures import pixels, swapped, tex, tga

GOOD = Entry(b"good", hash=0x1)
GOOD_LINE = progress(GOOD, fallback_name("a.vt7a", 0x1))
GOOD_FILE = {fallback_name("a.vt7a", 0x1).decode(): b"good"}


def archive_case(id, entries, lines, written, code, inputs=None, args=()):
    """Packrift on a.vt7a of `entries`; `lines` follow its path line."""
    return Case(id, ["a.vt7a", *args], printed(b"a.vt7a", *lines),
                {"a.vt7a": vt7a(entries), **(inputs or {})}, written, code=code)


BAD_STREAM = Entry(b"x" * 64, hash=0x2, packed=True, truncate=5)
PAST_THE_END = Entry(b"x", hash=0x3, offset=1 << 20)
IN_THE_WAY = Entry(b"y", hash=0x4)
UNSAFE = Entry(b"z", name="../out.txt")
HARVESTED = Entry(b'<r><hotspot-poly name="door"/></r>', name="loc/a.xml")

PACKRIFT_CASES = [
    Case("no arguments", [], printed(PACKRIFT_USAGE), code=0),
    Case("/info alone", ["/info"], printed(PACKRIFT_BANNER), code=0),
    Case("a usage error", ["a.vt7a", "/skipunknown"], printed(PACKRIFT_USAGE), code=2),
    Case("a usage error with /info", ["/info", "/list"], printed(PACKRIFT_BANNER, PACKRIFT_USAGE),
         code=2),
    archive_case("everything extracted", [GOOD], [GOOD_LINE], GOOD_FILE, 0),
    Case("archive is empty", ["e.vt7a"], printed(b"e.vt7a", b"  archive is empty"),
         {"e.vt7a": vt7a([])}, code=0),
    Case("no matches", ["*.none"], printed(no_matches("*.none")), code=1),
    Case("a second pattern that matches nothing", ["a.vt7a", "none.vt7a"],
         printed(b"a.vt7a", GOOD_LINE, no_matches("none.vt7a")), {"a.vt7a": vt7a([GOOD])},
         GOOD_FILE, code=1),
    Case("not a valid file", ["j.bin"], printed(b"j.bin", NOT_AN_ARCHIVE), {"j.bin": b"junk"},
         code=1),
    Case("error reading structures", ["s.vt7a"],
         printed(b"s.vt7a", b"  error reading structures"),
         {"s.vt7a": vt7a([GOOD], entry_count=9)}, code=1),
    archive_case("read error", [PAST_THE_END, GOOD],
                 [progress(PAST_THE_END, fallback_name("a.vt7a", 0x3)), b"    read error",
                  GOOD_LINE], GOOD_FILE, 1),
    archive_case("decompression error", [BAD_STREAM],
                 [progress(BAD_STREAM, fallback_name("a.vt7a", 0x2)), b"    decompression error"],
                 {fallback_name("a.vt7a", 0x2).decode(): BAD_STREAM.stored_bytes()}, 1),
    archive_case("error opening output file", [IN_THE_WAY],
                 [progress(IN_THE_WAY, fallback_name("a.vt7a", 0x4)),
                  b"    error opening output file"], {}, 1,
                 inputs={fallback_name("a.vt7a", 0x4).decode(): DIRECTORY}),
    archive_case("unsafe output name", [UNSAFE],
                 [progress(UNSAFE, "../out.txt"), b"    unsafe output name"], {}, 1,
                 inputs={"n.txt": name_file_bytes(["../out.txt"])}, args=["/names=n.txt"]),
    Case("cannot read name file", ["a.vt7a", "/names=missing.txt"],
         printed(b"error: cannot read name file"), {"a.vt7a": vt7a([GOOD])}, code=1),
    Case("error writing to", ["a.vt7a", "/names=n.txt", "/generatenames=d"],
         printed(b"error writing to d"),
         {"a.vt7a": vt7a([GOOD]), "n.txt": b"", "d": DIRECTORY}, code=1),
    # Created, but full: the names fail only when they are written at the
    # end, after every entry has been extracted.
    Case("error writing to, at the end", ["a.vt7a", "/names=n.txt", "/generatenames=/dev/full"],
         printed(b"a.vt7a", progress(HARVESTED, "loc/a.xml"), b"error writing to /dev/full"),
         {"a.vt7a": vt7a([HARVESTED]), "n.txt": name_file_bytes(["loc/a.xml"])},
         {"loc/a.xml": HARVESTED.data}, code=1, only="posix"),
]


@pytest.mark.parametrize("case", [c.param() for c in PACKRIFT_CASES])
def test_packrift_exit_status(packrift, workdir, case):
    run_case(packrift, workdir, case)


GLAZEMILL_USAGE = "Usage: Glazemilld <TEXFiles> [/info]"
GLAZEMILL_BANNER = "Glazemill 1.0.5126.1 (marrowick-glazemill_main.140113-2250)"
IMAGE = pixels(2, 1)
IMAGE_TGA = tga(2, 1, swapped(IMAGE))

GLAZEMILL_CASES = [
    Case("no arguments", [], printed(GLAZEMILL_USAGE), code=0),
    Case("/info alone", ["/info"], printed(GLAZEMILL_BANNER), code=0),
    Case("help", ["/?"], None, code=0),
    Case("a usage error", ["/keep"], printed(GLAZEMILL_USAGE), code=2),
    Case("converted", ["t.tex"], printed("t.tex"), {"t.tex": tex(IMAGE, 2, 1)},
         {"t.tex.tga": IMAGE_TGA}, code=0),
    Case("the two warnings", ["t.tex"],
         printed("t.tex", " warning: processing 8 bytes of image data, expected 6",
                 "  warning: possibly unsupported color depth"),
         {"t.tex": tex(IMAGE, 2, 1, depth=3)}, {"t.tex.tga": IMAGE_TGA}, code=0),
    Case("no matches", ["*.tex"], printed('No matches for "*.tex"'), code=1),
    Case("not a valid file", ["t.tex"], printed("t.tex", "  not a valid TEX file"),
         {"t.tex": b"RTE"}, code=1),
    Case("read error", ["t.tex"], printed("t.tex", "  read error"),
         {"t.tex": tex(IMAGE, 2, 1)[:-1]}, code=1),
    Case("decompression error", ["t.tex"], printed("t.tex", "  decompression error"),
         {"t.tex": tex(IMAGE, 2, 1, packed=True, stored=b"\x78\x9c\x01", packed_size=3)},
         {"t.tex.tga": tga(2, 1, swapped(b"\x78\x9c\x01"))}, code=1),
    Case("error dumping TGA", ["t.tex"], printed("t.tex", "  error dumping TGA"),
         {"t.tex": tex(IMAGE, 2, 1), "t.tex.tga": DIRECTORY}, code=1),
]


@pytest.mark.parametrize("case", [c.param() for c in GLAZEMILL_CASES])
def test_glazemill_exit_status(glazemill, workdir, case):
    if case.stdout is None:  # The help's lines are checked in test_glazemill.py.
        result = glazemill.run(case.args, cwd=workdir)
        assert (result.code, result.stderr) == (case.code, b"")
        assert result.lines[0] == GLAZEMILL_USAGE and len(result.lines) > 1
        return
    run_case(glazemill, workdir, case)
