"""Glazemill as a user runs it: TEX files in a fresh directory, the exact
console lines, the TGA files it leaves and the exit code."""

import struct
import zlib
from pathlib import Path

import pytest

from fixtures import expected_code, printed, reason
from tex_fixtures import pixels, swapped, tex, tga

BANNER = "Glazemill 1.0.5126.1 (marrowick-glazemill_main.140113-2250)"
USAGE = "Usage: Glazemilld <TEXFiles> [/info]"

NOT_VALID = "  not a valid TEX file"
DEPTH_WARNING = "  warning: possibly unsupported color depth"
READ_ERROR = "  read error"
DECOMPRESSION_ERROR = "  decompression error"
DUMP_ERROR = "  error dumping TGA"

# The 2 x 1 texture: its file and the TGA file made of it, byte for byte.
EXAMPLE_TEX = bytes.fromhex("52544558 04000000 02000000 01000000 08000000 00000000"
                            "10203040 50607080")
EXAMPLE_TGA = bytes.fromhex("000002000000000000000000 0200 0100 20 20"
                            "30201040 70605080"
                            "00000000 00000000") + b"TRUEVISION-XFILE.\0"


def size_warning(processing, expected):
    return " warning: processing %d bytes of image data, expected %d" % (processing, expected)


def files_in(directory):
    """Every file below |directory|, as relative paths with forward slashes."""
    return sorted(p.relative_to(directory).as_posix() for p in directory.rglob("*")
                  if p.is_file())


def run(glazemill, workdir, args, lines, code=None, stderr=b""):
    """Runs the converter and checks its whole output, standard error and
    exit code (left out: 1 when the lines hold a failure line, else 0)."""
    result = glazemill.run(args, cwd=workdir)
    assert result.stdout == printed(*lines)
    if code is None:
        code = expected_code(printed(*lines))
    assert (result.stderr, result.code) == (stderr, code)


def test_two_by_one_example(glazemill, workdir):
    (workdir / "wall.tex").write_bytes(EXAMPLE_TEX)
    run(glazemill, workdir, ["wall.tex"], ["wall.tex"])
    assert files_in(workdir) == ["wall.tex", "wall.tex.tga"]
    assert (workdir / "wall.tex.tga").read_bytes() == EXAMPLE_TGA
    assert len(EXAMPLE_TGA) == 52


def test_packed_texture(glazemill, workdir):
    data = pixels(37, 23)
    (workdir / "packed.tex").write_bytes(tex(data, 37, 23, packed=True))
    run(glazemill, workdir, ["packed.tex"], ["packed.tex"])
    assert (workdir / "packed.tex.tga").read_bytes() == tga(37, 23, swapped(data))


def test_bytes_after_the_data_are_ignored(glazemill, workdir):
    data = pixels(3, 2)
    stream = zlib.compress(data)
    (workdir / "raw.tex").write_bytes(tex(data, 3, 2) + b"trailing")
    (workdir / "packed.tex").write_bytes(
        tex(data, 3, 2, packed=True, stored=stream + b"trailing"))
    run(glazemill, workdir, ["raw.tex"], ["raw.tex"])
    run(glazemill, workdir, ["packed.tex"], ["packed.tex"])
    assert (workdir / "raw.tex.tga").read_bytes() == tga(3, 2, swapped(data))
    assert (workdir / "packed.tex.tga").read_bytes() == tga(3, 2, swapped(data))


# Each row: the TEX file, the lines printed below its path line, and the
# pixel bytes of the TGA file that it leaves (None: no TGA file). The TGA is
# always of the header's dimensions, padded with zero bytes where the data
# falls short of them.
_data_16 = pixels(16, 16)
_data_rgb = pixels(5, 3, depth=3)
_stream = zlib.compress(pixels(4, 4))
_damaged = _stream[:10] + bytes([_stream[10] ^ 0xFF]) + _stream[11:]
FILE_CASES = {
    "size warning": (
        tex(_data_16[:1000], 16, 16), [size_warning(1000, 1024)], swapped(_data_16[:1000])),
    "colour depth warning": (
        tex(_data_rgb, 5, 3, depth=3), [DEPTH_WARNING], swapped(_data_rgb)),
    "both warnings": (
        tex(_data_rgb[:40], 5, 3, depth=3), [size_warning(40, 45), DEPTH_WARNING],
        swapped(_data_rgb[:40])),
    "depth 8, data for all of it": (
        tex(pixels(2, 2, depth=8), 2, 2, depth=8), [DEPTH_WARNING],
        swapped(pixels(2, 2, depth=8))),
    "raw data cut short": (
        tex(_data_16, 16, 16, stored=_data_16[:-1]), [READ_ERROR], None),
    "packed data cut short": (
        tex(pixels(4, 4), 4, 4, packed=True, stored=_stream[:-1]), [READ_ERROR], None),
    "warnings then read error": (
        tex(b"", 2, 2, depth=3, data_size=100), [size_warning(100, 12), DEPTH_WARNING, READ_ERROR],
        None),
    "data size beyond 2^31": (
        tex(b"", 2, 1, data_size=-1), [size_warning(-1, 8), READ_ERROR], None),
    "damaged stream": (
        tex(pixels(4, 4), 4, 4, packed=True, stored=_damaged), [DECOMPRESSION_ERROR],
        swapped(_damaged)),
    "stream one byte short of the data size": (
        tex(pixels(4, 4)[:-1], 4, 4, packed=True, data_size=64),
        [DECOMPRESSION_ERROR], swapped(zlib.compress(pixels(4, 4)[:-1]))),
    "stream one byte beyond the data size": (
        tex(pixels(4, 4) + b"x", 4, 4, packed=True, data_size=64),
        [DECOMPRESSION_ERROR], swapped(zlib.compress(pixels(4, 4) + b"x"))),
    "data size the stream cannot reach": (
        tex(pixels(2, 1), 2, 1, packed=True, data_size=0x7FFFFFFF),
        [size_warning(0x7FFFFFFF, 8), DECOMPRESSION_ERROR],
        swapped(zlib.compress(pixels(2, 1)))),
    "empty data": (tex(b"", 3, 1, data_size=0), [size_warning(0, 12)], b""),
    "no pixels": (tex(b"", 0, 5), [], b""),
    "width beyond the header field": (
        tex(pixels(65536, 1), 65536, 1), [DUMP_ERROR], None),
    "negative height": (
        tex(b"", 1, -1, data_size=0), [size_warning(0, -4), DUMP_ERROR], None),
    # 65536 x 65536 x 4 wraps to 0 in 32 bits, so no size warning.
    "size product wrapping to 0": (tex(b"", 65536, 65536, data_size=0), [DUMP_ERROR], None),
}


@pytest.mark.parametrize("case", sorted(FILE_CASES))
def test_file_cases(glazemill, workdir, case):
    contents, lines, tga_pixels = FILE_CASES[case]
    (workdir / "t.tex").write_bytes(contents)
    run(glazemill, workdir, ["t.tex"], ["t.tex"] + lines)
    if tga_pixels is None:
        assert files_in(workdir) == ["t.tex"]
    else:
        width, height = struct.unpack_from("<ii", contents, 8)
        assert (workdir / "t.tex.tga").read_bytes() == tga(width, height, tga_pixels)


NOT_TEX_CASES = {
    "empty": b"",
    "23 bytes": tex(b"", 2, 1)[:23],
    "lower-case magic": tex(b"abcdefgh", 2, 1, magic=b"rtex"),
    "other format": b"\x89PNG\r\n\x1a\n" + bytes(40),
}


@pytest.mark.parametrize("case", sorted(NOT_TEX_CASES))
def test_not_a_tex_file(glazemill, workdir, case):
    (workdir / "t.tex").write_bytes(NOT_TEX_CASES[case])
    run(glazemill, workdir, ["t.tex"], ["t.tex", NOT_VALID])
    assert files_in(workdir) == ["t.tex"]


def test_output_that_cannot_be_created(glazemill, workdir):
    # A directory where the TGA file should go: the conversion fails at the
    # writer, after the lines about the data.
    (workdir / "ok.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "ok.tex.tga").mkdir()
    run(glazemill, workdir, ["ok.tex"], ["ok.tex", DUMP_ERROR],
        stderr=reason("Glazemill", "ok.tex.tga", "is a directory"))
    data = pixels(4, 4)
    (workdir / "all.tex").write_bytes(tex(data[:60], 4, 4, depth=3, packed=True, data_size=61))
    (workdir / "all.tex.tga").mkdir()
    run(glazemill, workdir, ["all.tex"],
        ["all.tex", size_warning(61, 48), DEPTH_WARNING, DECOMPRESSION_ERROR, DUMP_ERROR],
        stderr=reason("Glazemill", "all.tex.tga", "is a directory"))
    assert files_in(workdir) == ["all.tex", "ok.tex"]


def test_short_file_leaves_an_existing_tga_untouched(glazemill, workdir):
    (workdir / "t.tex").write_bytes(EXAMPLE_TEX[:-1])
    (workdir / "t.tex.tga").write_bytes(b"an older image")
    run(glazemill, workdir, ["t.tex"], ["t.tex", READ_ERROR])
    assert (workdir / "t.tex.tga").read_bytes() == b"an older image"


def test_existing_tga_is_replaced(glazemill, workdir):
    (workdir / "t.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "t.tex.tga").write_bytes(b"x" * 5000)
    run(glazemill, workdir, ["t.tex"], ["t.tex"])
    assert (workdir / "t.tex.tga").read_bytes() == EXAMPLE_TGA


def test_pattern_with_a_directory_writes_into_the_current_directory(glazemill, workdir):
    textures = workdir / "Textures"
    textures.mkdir()
    (textures / "wall.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "wall.tex.tga").write_bytes(b"x" * 100)
    run(glazemill, workdir, ["Textures\\wall*.tex"], ["Textures\\wall.tex"])
    assert files_in(workdir) == ["Textures/wall.tex", "wall.tex.tga"]
    assert (workdir / "wall.tex.tga").read_bytes() == EXAMPLE_TGA


def test_every_match_is_converted_on_its_own(glazemill, workdir):
    # Matches arrive in the platform's order; each path line is followed by
    # the lines about that file alone.
    (workdir / "good.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "short.tex").write_bytes(EXAMPLE_TEX[:-1])
    (workdir / "bad.tex").write_bytes(b"RTE")
    (workdir / "notes.txt").write_bytes(EXAMPLE_TEX)
    result = glazemill.run(["*.tex"], cwd=workdir)
    assert (result.stderr, result.code) == (b"", 1)
    groups = {}
    for line in result.lines:
        if line.startswith("  "):
            groups[current].append(line)
        else:
            current = line
            groups[current] = []
    assert groups == {"good.tex": [], "short.tex": [READ_ERROR], "bad.tex": [NOT_VALID]}
    assert len(result.lines) == 5
    assert files_in(workdir) == ["bad.tex", "good.tex", "good.tex.tga", "notes.txt", "short.tex"]


def test_no_matches(glazemill, workdir):
    run(glazemill, workdir, ["*.tex"], ['No matches for "*.tex"'])
    assert files_in(workdir) == []


def test_tga_as_an_image_reader_sees_it(glazemill, workdir):
    from PIL import Image
    # Three columns and two rows of known colours, red, green, blue, alpha.
    colours = [[(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 255)],
               [(10, 20, 30, 40), (200, 100, 50, 255), (255, 255, 255, 0)]]
    data = b"".join(bytes(pixel) for row in colours for pixel in row)
    (workdir / "image.tex").write_bytes(tex(data, 3, 2, packed=True))
    run(glazemill, workdir, ["image.tex"], ["image.tex"])
    with Image.open(workdir / "image.tex.tga") as image:
        assert image.format == "TGA"
        assert image.size == (3, 2)
        rgba = image.convert("RGBA")
        seen = [[rgba.getpixel((x, y)) for x in range(3)] for y in range(2)]
    assert seen == colours


# The flag table: the arguments, the lines printed, the TGA files made and
# the exit code. "a.tex" and "b.tex" both exist, so a refused run shows.
HELP = [USAGE,
        "  <TEXFiles>             the textures: patterns (* and ? in the last part) or folders",
        "  /png                   write PNG images instead of TGA",
        "  /totex                 turn TGA and PNG images back into TEX textures",
        "  /store                 with /totex: store the pixels unpacked",
        "  /outdir=<Dir>          write the output files under Dir, made if missing",
        "  /keep                  leave an existing file at an output name as it is",
        "  /quiet                 print only the files with a failure or warning, and those lines",
        "  /info                  print the version banner",
        "  /help, /?, -h, --help  print this help"]
FLAG_CASES = [
    ([], [USAGE], [], 0),
    (["/info"], [BANNER], [], 0),
    (["/INFO"], [BANNER], [], 0),
    (["/Info", "/info"], [BANNER], [], 0),
    (["a.tex"], ["a.tex"], ["a.tex.tga"], 0),
    (["a.tex", "/info"], [BANNER, "a.tex"], ["a.tex.tga"], 0),
    (["/iNFO", "a.tex"], [BANNER, "a.tex"], ["a.tex.tga"], 0),
    (["b.tex", "a.tex"], ["b.tex", "a.tex"], ["a.tex.tga", "b.tex.tga"], 0),
    (["/info", "a.tex", "c.tex"], [BANNER, "a.tex", 'No matches for "c.tex"'], ["a.tex.tga"], 1),
    (["A.TEX"], ['No matches for "A.TEX"'], [], 1),
    (["/help"], HELP, [], 0),
    (["a.tex", "/?"], HELP, [], 0),
    (["-H", "/info"], [BANNER] + HELP, [], 0),
    (["--help", "/keep"], HELP, [], 0),
    (["/keep"], [USAGE], [], 2, "/keep given without a texture"),
    (["/quiet"], [USAGE], [], 2, "/quiet given without a texture"),
    (["/outdir=out"], [USAGE], [], 2, "/outdir= given without a texture"),
    (["/info", "a.tex", "/outdir="], [BANNER, USAGE], [], 2, "/outdir= needs a value"),
    (["a.tex", "/outdir=x", "/outdir=y"], [USAGE], [], 2, "/outdir= given twice"),
    # Typos are refused before anything is converted.
    (["a.tex", "-v"], [USAGE], [], 2, 'unknown option "-v" (see Glazemill /help)'),
    (["--version"], [USAGE], [], 2, 'unknown option "--version" (see Glazemill /help)'),
    (["a.tex", "/outdir:img"], [USAGE], [], 2,
     'unknown option "/outdir:img" (see Glazemill /help)'),
    (["/infos", "b.tex"], [USAGE], [], 2, 'unknown option "/infos" (see Glazemill /help)'),
    (["a.tex", "/PNG"], ["a.tex"], ["a.tex.png"], 0),
    (["/png"], [USAGE], [], 2, "/png given without a texture"),
    (["/totex"], [USAGE], [], 2, "/totex given without a texture"),
    (["a.tex", "/store"], [USAGE], [], 2, "/store needs /totex"),
    (["a.tex", "/png", "/totex"], [USAGE], [], 2, "/png and /totex exclude each other"),
    (["a.tex", "/ToTex", "/Store"], ["a.tex", "  not a TGA or PNG image"], [], 1),
]


@pytest.mark.parametrize("case", FLAG_CASES,
                         ids=[" ".join(case[0]) or "none" for case in FLAG_CASES])
def test_command_line(glazemill, workdir, case):
    args, lines, made, code = case[:4]
    if args == ["A.TEX"] and glazemill.is_windows:
        pytest.skip("Windows file names ignore case")
    (workdir / "a.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "b.tex").write_bytes(EXAMPLE_TEX)
    stderr = printed("Glazemill: " + case[4]) if len(case) > 4 else b""
    run(glazemill, workdir, args, lines, code, stderr)
    assert files_in(workdir) == sorted(["a.tex", "b.tex"] + made)


def test_pattern_keeps_its_letter_case(glazemill, workdir):
    (workdir / "Wall.TEX").write_bytes(EXAMPLE_TEX)
    run(glazemill, workdir, ["Wall.TEX"], ["Wall.TEX"])
    assert (workdir / "Wall.TEX.tga").read_bytes() == EXAMPLE_TGA


@pytest.fixture
def posix_only(glazemill):
    if glazemill.is_windows:
        pytest.skip("a backslash or a named pipe in a file name exists on POSIX only")


def test_name_with_a_separator_is_not_written_elsewhere(glazemill, workdir, posix_only):
    # A POSIX file may be called "..\e.tex"; the walk reads the backslash as a
    # separator, but the image must not land outside the current directory.
    (workdir / "..\\e.tex").write_bytes(EXAMPLE_TEX)
    (workdir.parent / "e.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "sub\\a.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "sub").mkdir()
    (workdir / "sub" / "a.tex").write_bytes(EXAMPLE_TEX)
    separator = "the name holds a folder separator"
    run(glazemill, workdir, ["*.tex"], ["..\\e.tex", DUMP_ERROR, "sub\\a.tex", DUMP_ERROR],
        stderr=reason("Glazemill", "..\\e.tex.tga", separator) +
        printed("Glazemill: 1 more file not written: " + separator))
    assert not (workdir.parent / "e.tex.tga").exists()
    assert files_in(workdir) == ["..\\e.tex", "sub/a.tex", "sub\\a.tex"]


def test_named_pipe_is_not_accessible(glazemill, workdir, posix_only):
    import os
    os.mkfifo(workdir / "pipe.tex")
    (workdir / "wall.tex").write_bytes(EXAMPLE_TEX)
    run(glazemill, workdir, ["*.tex"], ["pipe.tex", "  not accessible", "wall.tex"])
    assert (workdir / "wall.tex.tga").read_bytes() == EXAMPLE_TGA


NOBODY = 65534


def test_write_only_tga_is_replaced(glazemill, posix_only):
    """An existing image that its user may write but not read (mode 0200) is
    replaced: the writer opens it for writing only. Root reads any file, so a
    root caller runs the converter as an unprivileged user, in a directory of
    its own that this user may enter."""
    import os
    import shutil
    import tempfile
    as_root = os.geteuid() == 0
    if as_root and any(p.stat().st_mode & 0o001 == 0 for p in glazemill.path.parents):
        pytest.skip("the program lies where an unprivileged user cannot reach it")
    work = Path(tempfile.mkdtemp(prefix="glazemill-e2e-"))
    try:
        work.chmod(0o777)
        (work / "t.tex").write_bytes(EXAMPLE_TEX)
        target = work / "t.tex.tga"
        target.write_bytes(b"an older image, longer than the new one" * 10)
        if as_root:
            os.chown(target, NOBODY, NOBODY)
        target.chmod(0o200)
        result = glazemill.run(["t.tex"], cwd=work, user=NOBODY if as_root else None)
        assert (result.stdout, result.stderr, result.code) == (printed("t.tex"), b"", 0)
        target.chmod(0o600)
        assert target.read_bytes() == EXAMPLE_TGA
    finally:
        shutil.rmtree(work)


# --- Several patterns, an output directory, keeping files ----------------------

ALREADY_WRITTEN = "  output file already written by this run, not overwritten"
KEPT = "  file exists, kept"
OTHER_TEX = tex(pixels(1, 1), 1, 1)
OTHER_TGA = tga(1, 1, swapped(pixels(1, 1)))


def make_textures(workdir):
    (workdir / "a").mkdir()
    (workdir / "b").mkdir()
    (workdir / "a" / "x.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "a" / "y.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "b" / "x.tex").write_bytes(OTHER_TEX)
    (workdir / "b" / "z.tex").write_bytes(OTHER_TEX)


def test_several_patterns_in_order(glazemill, workdir):
    make_textures(workdir)
    run(glazemill, workdir, ["b/z.tex", "a/*.tex"], ["b/z.tex", "a/x.tex", "a/y.tex"])
    assert files_in(workdir) == ["a/x.tex", "a/y.tex", "b/x.tex", "b/z.tex", "x.tex.tga",
                                 "y.tex.tga", "z.tex.tga"]


def test_a_name_this_run_wrote_is_not_overwritten(glazemill, workdir):
    # As a shell expands */x.tex: a/x.tex and b/x.tex both make x.tex.tga.
    make_textures(workdir)
    run(glazemill, workdir, ["a/x.tex", "b/x.tex", "a/x.tex"],
        ["a/x.tex", "b/x.tex", ALREADY_WRITTEN, "a/x.tex", ALREADY_WRITTEN], code=1)
    assert (workdir / "x.tex.tga").read_bytes() == EXAMPLE_TGA


def test_a_name_written_by_an_earlier_run_is_replaced(glazemill, workdir):
    make_textures(workdir)
    run(glazemill, workdir, ["a/x.tex"], ["a/x.tex"])
    run(glazemill, workdir, ["b/x.tex"], ["b/x.tex"])
    assert (workdir / "x.tex.tga").read_bytes() == OTHER_TGA


def test_a_failed_write_does_not_take_the_name(glazemill, workdir):
    # The first x.tex cannot be read; the second may still write x.tex.tga.
    make_textures(workdir)
    (workdir / "a" / "x.tex").write_bytes(EXAMPLE_TEX[:-1])
    run(glazemill, workdir, ["a/x.tex", "b/x.tex"], ["a/x.tex", READ_ERROR, "b/x.tex"], code=1)
    assert (workdir / "x.tex.tga").read_bytes() == OTHER_TGA


def test_output_directory(glazemill, workdir):
    make_textures(workdir)
    run(glazemill, workdir, ["a/*.tex", "/outdir=img/new"], ["a/x.tex", "a/y.tex"])
    assert files_in(workdir) == ["a/x.tex", "a/y.tex", "b/x.tex", "b/z.tex", "img/new/x.tex.tga",
                                 "img/new/y.tex.tga"]
    assert (workdir / "img" / "new" / "x.tex.tga").read_bytes() == EXAMPLE_TGA


# A folder that cannot be made is said once, before the first texture:
# nothing is read, no pattern walked (a pattern that matches nothing prints
# nothing either), nothing made.
@pytest.mark.parametrize("outdir", ["img", "img\\sub", "img/sub"])
def test_output_directory_that_cannot_be_made(glazemill, workdir, outdir):
    make_textures(workdir)
    (workdir / "img").write_bytes(b"a file")
    before = files_in(workdir)
    run(glazemill, workdir, ["b/z.tex", "none*.tex", "/outdir=" + outdir],
        ["error: cannot make output folder " + outdir], code=1)
    assert files_in(workdir) == before
    assert (workdir / "img").read_bytes() == b"a file"


def test_keep_leaves_existing_images(glazemill, workdir):
    make_textures(workdir)
    (workdir / "out").mkdir()
    (workdir / "out" / "x.tex.tga").write_bytes(b"edited")
    # A kept file is not read: the cut-off a/y.tex shows no read error.
    (workdir / "out" / "y.tex.tga").write_bytes(b"mine")
    (workdir / "a" / "y.tex").write_bytes(EXAMPLE_TEX[:-1])
    run(glazemill, workdir, ["/keep", "a/*.tex", "b/z.tex", "/outdir=out"],
        ["a/x.tex", KEPT, "a/y.tex", KEPT, "b/z.tex"])
    assert (workdir / "out" / "x.tex.tga").read_bytes() == b"edited"
    assert (workdir / "out" / "y.tex.tga").read_bytes() == b"mine"
    assert (workdir / "out" / "z.tex.tga").read_bytes() == OTHER_TGA


def test_keep_and_a_name_this_run_wrote(glazemill, workdir):
    make_textures(workdir)
    run(glazemill, workdir, ["a/x.tex", "b/x.tex", "/keep"], ["a/x.tex", "b/x.tex",
                                                              ALREADY_WRITTEN], code=1)
    assert (workdir / "x.tex.tga").read_bytes() == EXAMPLE_TGA


def test_quiet_keeps_the_textures_with_a_warning_or_failure(glazemill, workdir):
    (workdir / "a.tex").write_bytes(EXAMPLE_TEX)
    (workdir / "b.tex").write_bytes(FILE_CASES["colour depth warning"][0])
    (workdir / "c.tex").write_bytes(FILE_CASES["raw data cut short"][0])
    (workdir / "d.tex").write_bytes(EXAMPLE_TEX)
    run(glazemill, workdir, ["a.tex", "b.tex", "c.tex", "d.tex", "e.tex", "/Quiet"],
        ["b.tex", DEPTH_WARNING, "c.tex", READ_ERROR, 'No matches for "e.tex"'], code=1)
    assert files_in(workdir) == ["a.tex", "a.tex.tga", "b.tex", "b.tex.tga", "c.tex", "d.tex",
                                 "d.tex.tga"]
    run(glazemill, workdir, ["a.tex", "/quiet", "/outdir=q"], [])
    assert (workdir / "q" / "a.tex.tga").read_bytes() == EXAMPLE_TGA
