"""Packrift and Glazemill at the limits of the machine they run on: memory that
cannot be had, a file-size limit, and the failures that end a run.

A buffer that the formats account for (an entry's read buffer and inflate
buffer, a texture's data and inflate buffers) is a failure like any other: its
line follows and the run goes on. Data too large to be held at all are streamed
through a fixed buffer instead, whatever their size. Natively these cases run under an
address-space limit, as `ulimit -v` sets it; the 32-bit Windows build needs
none, as no 32-bit process has room for claims of 700 MiB to 2 GiB beside
wine. Large inputs are sparse files, which cost no disk.
"""

import resource
from dataclasses import dataclass, field
from typing import Optional

import pytest

from fixtures import (DECOMPRESSION_ERROR, PACKRIFT_BANNER, WRITE_ERROR, Entry, expected_code,
                      fallback_name, printed, progress, reason, vt7a, walk_blocks)
from tex_fixtures import pixels, swapped, tex, tga

MIB = 1 << 20
# Room for the programs themselves and their ordinary buffers, far below
# every claim that the cases make.
MEMORY_LIMIT = 256 * MIB
FILE_SIZE_LIMIT = 64 * 1024

HUGE = 0x7F000000  # a length that a sparse input really holds
PACKED_2GIB = 2_100_000  # stream bytes enough to claim 0x7FFFFFFF bytes
PACKED_700MIB = 720_000  # stream bytes enough to claim 700 MiB



@dataclass
class Sparse:
    """An input file of `size` bytes that holds `head` and then zero bytes."""
    head: bytes
    size: int


@dataclass
class LimitCase:
    """One run under a limit. `inputs` and `written` map file names to their
    bytes (an int in `written`: the file's size only); the directory must
    hold exactly these afterwards. `limit` is "memory", "file size" or
    "none". `code` left out follows from `stdout`, as in fixtures.Case."""
    id: str
    program: str
    args: list
    inputs: dict
    stdout: bytes
    written: dict = field(default_factory=dict)
    limit: str = "memory"
    stderr: bytes = b""
    code: Optional[int] = None
    only: Optional[str] = None


def make_input(path, content):
    with open(path, "wb") as out:
        if isinstance(content, Sparse):
            out.write(content.head)
            out.truncate(content.size)
        else:
            out.write(content)


def sparse_archive(entries, size):
    """The archive of `entries`, made `size` bytes long with zero bytes."""
    return Sparse(vt7a(entries), size)


def extraction(id, entries, lines, written, size=None, **kw):
    """Packrift on one archive a.vt7a of `entries`; `lines` follow its path."""
    archive = vt7a(entries) if size is None else sparse_archive(entries, size)
    return LimitCase(id, "packrift", ["a.vt7a"], {"a.vt7a": archive},
                     printed("a.vt7a", *lines), written, **kw)


def named(entry):
    return fallback_name("a.vt7a", entry.hash_value).decode()


AFTER = Entry(b"extracted after it", hash=0xA)
AFTER_LINE = progress(AFTER, named(AFTER))

# Stored bytes beyond what the process can hold: too large to be held, they
# are streamed to their file through a fixed buffer.
BEYOND_MEMORY = 300 * MIB
STREAMED = Entry(b"", hash=0x1, offset=64, size=BEYOND_MEMORY)
# Packed entries whose claimed size is beyond the process: the inflate buffer
# fails and the packed bytes are written as they were read.
CLAIMS_2GIB = Entry(stored=b"\0" * PACKED_2GIB, packed=True, size=0x7FFFFFFF, hash=0x2)
CLAIMS_700MIB = Entry(stored=b"\0" * PACKED_700MIB, packed=True, size=700 * MIB, hash=0x3)

# A texture of 1 x 1 pixels whose data claim far more: the size warning,
# then the line of the buffer that cannot be had.
SMALL_PIXELS = pixels(1, 1)
SMALL_TEX = tex(SMALL_PIXELS, 1, 1)
SMALL_TGA = tga(1, 1, swapped(SMALL_PIXELS))


def size_warning(processing, expected):
    return b" warning: processing %d bytes of image data, expected %d" % (processing, expected)


def conversion(id, big_tex, lines, written, **kw):
    """Glazemill on big.tex and then small.tex; `lines` follow big.tex's path."""
    return LimitCase(id, "glazemill", ["*.tex"], {"big.tex": big_tex, "small.tex": SMALL_TEX},
                     printed("big.tex", *lines, "small.tex"),
                     {"small.tex.tga": SMALL_TGA, **written}, **kw)


CASES = [
    extraction("stored entry beyond the memory", [STREAMED, AFTER],
               [progress(STREAMED, named(STREAMED)), AFTER_LINE],
               {named(STREAMED): BEYOND_MEMORY, named(AFTER): AFTER.data},
               size=64 + BEYOND_MEMORY),
    extraction("inflate buffer of 2 GiB", [CLAIMS_2GIB, AFTER],
               [progress(CLAIMS_2GIB, named(CLAIMS_2GIB)), DECOMPRESSION_ERROR, AFTER_LINE],
               {named(CLAIMS_2GIB): CLAIMS_2GIB.stored, named(AFTER): AFTER.data}),
    extraction("inflate buffer of 700 MiB", [CLAIMS_700MIB, AFTER],
               [progress(CLAIMS_700MIB, named(CLAIMS_700MIB)), DECOMPRESSION_ERROR, AFTER_LINE],
               {named(CLAIMS_700MIB): CLAIMS_700MIB.stored, named(AFTER): AFTER.data}),
    # Raw pixels beyond the memory are streamed as well.
    conversion("texture data beyond the memory",
               Sparse(tex(b"", 1, 1, data_size=BEYOND_MEMORY), 24 + BEYOND_MEMORY),
               [size_warning(BEYOND_MEMORY, 4)], {"big.tex.tga": tga(1, 1, b"")}),
    conversion("texture inflate buffer",
               tex(b"", 1, 1, data_size=700 * MIB, stored=b"\0" * PACKED_700MIB,
                   packed_size=PACKED_700MIB),
               [size_warning(700 * MIB, 4), b"  decompression error"],
               {"big.tex.tga": tga(1, 1, b"")}),
    # A buffer that no rule accounts for ends the run, and what was printed
    # before stays printed.
    LimitCase("name text", "packrift", ["/info", "/names=n.txt", "a.vt7a"],
              {"n.txt": Sparse(b"", HUGE), "a.vt7a": vt7a([AFTER])}, printed(PACKRIFT_BANNER),
              stderr=b"Packrift: out of memory\n", code=2),
    LimitCase("name file that fails to read", "packrift", ["/info", "/names=/proc/self/mem", "a.vt7a"],
              {}, printed(PACKRIFT_BANNER), stderr=b"Packrift: error reading the name file\n",
              code=2, limit="none", only="posix"),
    # A file-size limit makes writes fail; they are reported as such.
    extraction("extracted file beyond the file-size limit",
               [Entry(b"x" * (FILE_SIZE_LIMIT + 1), hash=0x4), AFTER],
               [progress(0x4, fallback_name("a.vt7a", 0x4)), WRITE_ERROR, AFTER_LINE],
               {fallback_name("a.vt7a", 0x4).decode(): FILE_SIZE_LIMIT,
                named(AFTER): AFTER.data}, limit="file size", only="posix",
               stderr=reason("Packrift", fallback_name("a.vt7a", 0x4), "too large")),
    conversion("TGA beyond the file-size limit", tex(pixels(128, 128), 128, 128),
               [b"  error dumping TGA"], {"big.tex.tga": FILE_SIZE_LIMIT},
               limit="file size", only="posix",
               stderr=reason("Glazemill", "big.tex.tga", "too large")),
]


def sanitized(program):
    binary = program.path.read_bytes()
    return b"__asan_init" in binary or b"__tsan_init" in binary


@pytest.mark.parametrize("case", [pytest.param(c, id=c.id) for c in CASES])
def test_limits(packrift, glazemill, workdir, case):
    program = packrift if case.program == "packrift" else glazemill
    if case.only == "posix" and program.is_windows:
        pytest.skip("a POSIX resource limit")
    limits = {}
    if case.limit == "memory" and not program.is_windows:
        if sanitized(program):
            pytest.skip("a sanitizer build reserves more address space than the limit")
        limits[resource.RLIMIT_AS] = MEMORY_LIMIT
    elif case.limit == "file size":
        limits[resource.RLIMIT_FSIZE] = FILE_SIZE_LIMIT
    for name, content in case.inputs.items():
        make_input(workdir / name, content)
    result = program.run(case.args, cwd=workdir, limits=limits)
    code = case.code if case.code is not None else expected_code(case.stdout)
    assert (result.code, result.stderr) == (code, case.stderr)
    if program.is_windows:  # its search delivers matches in its own order
        assert sorted(walk_blocks(result.stdout)) == sorted(walk_blocks(case.stdout))
    else:
        assert result.stdout == case.stdout
    assert sorted(p.name for p in workdir.iterdir()) == sorted({**case.inputs, **case.written})
    for name, expected in case.written.items():
        path = workdir / name
        if isinstance(expected, int):
            assert path.stat().st_size == expected, name
        else:
            assert path.read_bytes() == expected, name
