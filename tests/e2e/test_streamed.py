"""Entries and textures too large to be held whole, which both programs stream
through fixed pieces, and the runs around them.

The limit is 16 MiB of stored and inflated bytes together; the test knob
PG_STREAM_THRESHOLD lowers it to 1 MiB here, so that inputs of a few MiB take
the streamed path, several pieces long. Every case runs twice, streamed and
held whole, and both runs must print and write the same: exactly what the
case states. A stream that fails midway ends as a small one does: "decompression
error" and the packed bytes written (converted, for a texture), the next file
done as usual.
"""

import fcntl
import os
import random
import select
import subprocess
import zlib

import pytest
from PIL import Image

import fixtures
from fixtures import (DECOMPRESSION_ERROR, READ_ERROR, Entry, expected_code, fallback_name,
                      printed, progress, vt7a)
from tex_fixtures import swapped, tex, tga

MIB = 1 << 20
THRESHOLD = {"PG_STREAM_THRESHOLD": str(MIB)}
# Held whole (the default limit) and streamed (the lowered one).
MODES = [pytest.param({}, id="held"), pytest.param(THRESHOLD, id="streamed")]


def large_data(size):
    """Bytes of which deflate keeps some half: random runs between zero runs."""
    rng = random.Random(size)
    block = rng.randbytes(48 * 1024) + bytes(16 * 1024)
    return (block * (size // len(block) + 1))[:size]


LARGE = large_data(3 * MIB + 3)
STREAM = zlib.compress(LARGE, 1)


def damaged(stream):
    """The stream with a run of bytes in its middle overwritten."""
    middle = len(stream) // 2
    return stream[:middle] + bytes(4096) + stream[middle + 4096:]


BEFORE = Entry(b"the entry before", hash=0x10)
AFTER = Entry(b"the entry after" * 100, packed=True, hash=0x30)


def named(entry):
    return fallback_name("a.vt7a", entry.hash_value).decode()


def large(**kw):
    return Entry(LARGE, hash=0x20, **kw)


# (id, the large entry, the lines after its progress line, what its file holds)
EXTRACTION_CASES = [
    ("packed", large(packed=True, stored=STREAM), [], LARGE),
    ("stored", large(), [], LARGE),
    ("damaged midway", large(packed=True, stored=damaged(STREAM)),
     [DECOMPRESSION_ERROR], damaged(STREAM)),
    ("cut off", large(packed=True, stored=STREAM[:-100]), [DECOMPRESSION_ERROR], STREAM[:-100]),
    ("claims a byte more", large(packed=True, stored=STREAM, size=len(LARGE) + 1),
     [DECOMPRESSION_ERROR], STREAM),
    ("claims a byte less", large(packed=True, stored=STREAM, size=len(LARGE) - 1),
     [DECOMPRESSION_ERROR], STREAM),
    ("bytes after the stream", large(packed=True, stored=STREAM + b"tail"), [], LARGE),
]


@pytest.mark.parametrize("env", MODES)
@pytest.mark.parametrize("case", EXTRACTION_CASES, ids=[c[0] for c in EXTRACTION_CASES])
def test_large_entry(packrift, workdir, case, env):
    _, entry, lines, content = case
    (workdir / "a.vt7a").write_bytes(vt7a([BEFORE, entry, AFTER]))
    result = packrift.run(["a.vt7a"], cwd=workdir, env=env)
    stdout = printed("a.vt7a", progress(BEFORE, named(BEFORE)), progress(entry, named(entry)),
                     *lines, progress(AFTER, named(AFTER)))
    assert (result.stdout, result.stderr, result.code) == (stdout, b"", expected_code(stdout))
    assert (workdir / named(BEFORE)).read_bytes() == BEFORE.data
    assert (workdir / named(entry)).read_bytes() == content
    assert (workdir / named(AFTER)).read_bytes() == AFTER.data


@pytest.mark.parametrize("env", MODES)
def test_large_entries_tested_and_written_twice(packrift, workdir, env):
    # /test reads and inflates a large entry as an extraction does and writes
    # nothing; extracting, the later of two entries of one name wins, and
    # /keep then leaves every file that stands there.
    good = large(packed=True, stored=STREAM)
    bad = large(packed=True, stored=damaged(STREAM))
    (workdir / "a.vt7a").write_bytes(vt7a([bad, BEFORE, good]))
    key = progress(good, named(good))
    result = packrift.run(["a.vt7a", "/test"], cwd=workdir, env=env)
    stdout = printed("a.vt7a", key, DECOMPRESSION_ERROR, progress(BEFORE, named(BEFORE)), key)
    assert (result.stdout, result.code) == (stdout, 1)
    assert sorted(p.name for p in workdir.iterdir()) == ["a.vt7a"]

    result = packrift.run(["a.vt7a"], cwd=workdir, env=env)
    assert (result.stdout, result.code) == (stdout, 1)
    assert (workdir / named(good)).read_bytes() == LARGE

    (workdir / named(good)).write_bytes(b"kept")
    result = packrift.run(["a.vt7a", "/keep"], cwd=workdir, env=env)
    kept = b"    file exists, kept"
    assert (result.stdout, result.code) == (
        printed("a.vt7a", key, kept, progress(BEFORE, named(BEFORE)), kept, key, kept), 0)
    assert (workdir / named(good)).read_bytes() == b"kept"


CONSOLE_BUFFER = 64 * 1024  # Lines to a pipe are written in blocks of this size.


def test_an_archive_cut_short_while_a_large_entry_is_written(packrift, workdir):
    # On one thread a large entry is read through once (the check), its line
    # printed, then read again on its way into the file. Enough small
    # entries come first that the console's buffer fills within the large
    # entry's line, and standard output is a pipe that holds 4 KiB: Packrift
    # waits there, after the check and before the write, until the test has
    # cut the archive short and reads on. The second read then fails: a read
    # error, whatever part of the file was written.
    line_end = len(fixtures.LINE_END)
    large_entry = Entry(LARGE, hash=0x7FFFFFFF)
    line = len(progress(large_entry, named(large_entry))) + line_end
    count = (CONSOLE_BUFFER - len(b"a.vt7a") - line_end) // line
    small = [Entry(b"s", hash=i + 1) for i in range(count)]
    archive = vt7a(small + [large_entry])
    (workdir / "a.vt7a").write_bytes(archive)
    # The large entry's data come last: its first piece stays, the second is cut.
    cut = len(archive) - len(LARGE) + MIB + MIB // 2

    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    env = dict(os.environ, PACKRIFT_THREADS="1", WINEDEBUG="-all", **THRESHOLD)
    process = subprocess.Popen(packrift.launcher + [str(packrift.path), "a.vt7a"], cwd=workdir,
                               stdin=subprocess.DEVNULL, stdout=write_end,
                               stderr=subprocess.DEVNULL, env=env)
    os.close(write_end)
    try:
        assert select.select([read_end], [], [], 120)[0], "no output from Packrift"
        os.truncate(workdir / "a.vt7a", cut)
        stdout = b""
        while chunk := os.read(read_end, 1 << 16):
            stdout += chunk
        code = process.wait(timeout=120)
    finally:
        os.close(read_end)
        if process.poll() is None:
            process.kill()
    lines = [progress(entry, named(entry)) for entry in small]
    assert (stdout, code) == (printed("a.vt7a", *lines, progress(large_entry, named(large_entry)),
                                      READ_ERROR), 1)
    assert (workdir / named(large_entry)).read_bytes() == LARGE[:MIB]


WIDTH, HEIGHT = 700, 400
PIXELS = large_data(WIDTH * HEIGHT * 4)
PIXEL_STREAM = zlib.compress(PIXELS, 1)
SMALL = tex(bytes(range(16)), 2, 2)
SMALL_TGA = tga(2, 2, swapped(bytes(range(16))))


def size_warning(data_size):
    return b" warning: processing %d bytes of image data, expected %d" % (
        data_size, WIDTH * HEIGHT * 4)


# (id, the large texture, the lines after its path, its TGA file)
CONVERSION_CASES = [
    ("packed", tex(PIXELS, WIDTH, HEIGHT, packed=True), [],
     tga(WIDTH, HEIGHT, swapped(PIXELS))),
    ("raw", tex(PIXELS, WIDTH, HEIGHT), [], tga(WIDTH, HEIGHT, swapped(PIXELS))),
    # Raw bytes beyond the image are not written; packed bytes that fall
    # short of it after a failed inflation are filled up with zero bytes.
    ("raw, longer than the image", tex(PIXELS + LARGE, WIDTH, HEIGHT),
     [size_warning(len(PIXELS + LARGE))], tga(WIDTH, HEIGHT, swapped(PIXELS))),
    ("damaged midway", tex(PIXELS, WIDTH, HEIGHT, packed=True, stored=damaged(PIXEL_STREAM),
                           packed_size=len(PIXEL_STREAM)),
     [b"  decompression error"], tga(WIDTH, HEIGHT, swapped(damaged(PIXEL_STREAM)))),
]


@pytest.mark.parametrize("env", MODES)
@pytest.mark.parametrize("case", CONVERSION_CASES, ids=[c[0] for c in CONVERSION_CASES])
def test_large_texture(glazemill, workdir, case, env):
    _, texture, lines, image = case
    (workdir / "a.tex").write_bytes(SMALL)
    (workdir / "b.tex").write_bytes(texture)
    (workdir / "c.tex").write_bytes(SMALL)
    result = glazemill.run(["a.tex", "b.tex", "c.tex"], cwd=workdir, env=env)
    stdout = printed("a.tex", "b.tex", *lines, "c.tex")
    assert (result.stdout, result.stderr, result.code) == (stdout, b"", expected_code(stdout))
    assert (workdir / "a.tex.tga").read_bytes() == SMALL_TGA
    assert (workdir / "b.tex.tga").read_bytes() == image
    assert (workdir / "c.tex.tga").read_bytes() == SMALL_TGA


def test_a_later_match_reads_the_tga_an_earlier_one_wrote(glazemill, workdir):
    # a.tex.tga starts as a TEX file itself. Whichever of the two the walk
    # takes first, the second sees what the first left: converted after
    # a.tex, it is a TGA file and no TEX file any more. More matches follow,
    # so that the workers run ahead.
    (workdir / "a.tex").write_bytes(SMALL)
    (workdir / "a.tex.tga").write_bytes(SMALL)
    for i in range(12):
        (workdir / ("z%02d.tex" % i)).write_bytes(SMALL)
    result = glazemill.run(["*"], cwd=workdir)
    assert (result.stderr, result.code) == (b"", expected_code(result.stdout))
    paths = [line for line in result.lines if not line.startswith(" ")]
    assert len(paths) == 14
    if paths.index("a.tex") < paths.index("a.tex.tga"):
        after = result.lines[result.lines.index("a.tex.tga") + 1]
        assert after == "  not a valid TEX file"
        assert (workdir / "a.tex.tga").read_bytes() == SMALL_TGA
        assert not (workdir / "a.tex.tga.tga").exists()
    else:
        assert (workdir / "a.tex.tga.tga").read_bytes() == SMALL_TGA


SHORT = PIXELS[:1000]
PNG_CASES = CONVERSION_CASES + [
    # Pixels far fewer than the image: the rest is black and transparent,
    # whether the image is made whole or in pieces.
    ("raw, shorter than the image", tex(SHORT, WIDTH, HEIGHT, data_size=len(SHORT)),
     [size_warning(len(SHORT))], tga(WIDTH, HEIGHT, swapped(SHORT))),
]


@pytest.mark.parametrize("env", MODES)
@pytest.mark.parametrize("case", PNG_CASES, ids=[c[0] for c in PNG_CASES])
def test_large_texture_as_png(glazemill, workdir, case, env):
    _, texture, lines, image = case
    (workdir / "b.tex").write_bytes(texture)
    (workdir / "c.tex").write_bytes(SMALL)
    result = glazemill.run(["b.tex", "c.tex", "/png"], cwd=workdir, env=env)
    stdout = printed("b.tex", *lines, "c.tex")
    assert (result.stdout, result.stderr, result.code) == (stdout, b"", expected_code(stdout))
    with Image.open(workdir / "b.tex.png") as png:
        assert (png.mode, png.size) == ("RGBA", (WIDTH, HEIGHT))
        assert png.tobytes() == swapped(image[18:18 + WIDTH * HEIGHT * 4])
    with Image.open(workdir / "c.tex.png") as png:
        assert png.tobytes() == bytes(range(16))
