"""Glazemill with one thread and with many: where outputs meet (the same
output twice, names alike but for their letter case, an output that is a
folder of another, an output that is another input, kept files, links in the
output folder), the lines, the reasons, the exit code, every file's bytes
and the folders are the same, whatever the workers write ahead."""

import io
import os

import pytest
from PIL import Image

from fixtures import expected_code, list_dirs, printed, read_tree, write_file
from tex_fixtures import pixels, tex, tga

ALREADY = "  output file already written by this run, not overwritten"
KEPT = "  file exists, kept"
NOT_VALID = "  not a valid TEX file"
NOT_IMAGE = "  not a TGA or PNG image"
READ_ERROR = "  read error"
DECOMPRESSION_ERROR = "  decompression error"
DUMP_ERROR = "  error dumping TGA"


def texture(i, packed=None):
    """A texture of its own size and pixels."""
    width, height = 3 + i % 5, 2 + i % 3
    data = bytes((b + i * 11) % 256 for b in pixels(width, height))
    return tex(data, width, height, packed=i % 2 == 0 if packed is None else packed)


def png_of(i):
    width, height = 2 + i % 3, 3
    out = io.BytesIO()
    Image.frombytes("RGBA", (width, height), pixels(width, height)).save(out, "PNG")
    return out.getvalue()


def some_textures(root, folder, count, first=0):
    for i in range(first, first + count):
        write_file(root / folder / ("t%02d.tex" % i), texture(i))


def several_arguments(root):
    some_textures(root, "a", 12)
    some_textures(root, "b", 12, first=6)
    write_file(root / "c" / "X.tex", texture(40))
    write_file(root / "c" / "x.tex", texture(41))
    return ["a/*.tex", "b/*.tex", "c/*.tex", "a/t0*.tex"]


def outputs_that_are_inputs(root):
    # In byte order: "B.tga", "b", "b.tga": the output of "b" is the match
    # "b.tga", and on Windows "B.tga" too.
    for i, name in enumerate(["B.tga", "b", "b.tga", "c", "c.tga"]):
        write_file(root / "p" / name, texture(i))
    some_textures(root, "p", 10)
    return ["p/*", "/outdir=p"]


def images_that_are_their_outputs(root):
    # "img.tex" is a PNG image whose output is itself; "z.png" makes the
    # match "z.tex", whose own output it then is.
    write_file(root / "q" / "img.tex", png_of(1))
    write_file(root / "q" / "z.png", png_of(2))
    write_file(root / "q" / "z.tex", png_of(3))
    for i in range(8):
        write_file(root / "q" / ("i%d.png" % i), png_of(i))
    return ["q/*", "/totex", "/outdir=q"]


def tree_with_folders_and_files_alike(root):
    write_file(root / "t" / "x.tex", texture(1))
    write_file(root / "t" / "x.tex.tga" / "y.tex", texture(2))
    write_file(root / "t" / "d" / "a.tex", texture(3))
    write_file(root / "t" / "D" / "a.tex", texture(4))
    write_file(root / "t" / "e" / "f.tex" / "g.tex", texture(5))
    for folder in ("e", "e/deep", "k"):
        some_textures(root, "t/" + folder, 6)
    return ["t", "/outdir=out", "t"]


def kept_images(root):
    some_textures(root, "a", 10)
    write_file(root / "out" / "t03.tex.tga", b"edited")
    (root / "out" / "t05.tex.tga").mkdir(parents=True)
    write_file(root / "out" / "sub" / "t02.tex.tga", b"mine")
    some_textures(root, "tree/sub", 6)
    return ["/keep", "a/*.tex", "tree", "/outdir=out"]


def png_images(root):
    some_textures(root, "t", 8)
    some_textures(root, "t/s", 8, first=4)
    some_textures(root, "u", 6, first=2)
    return ["t", "u/*.tex", "/png", "/outdir=img"]


def tree_back_to_textures(root):
    for i in range(8):
        width, height = 2 + i % 3, 2
        write_file(root / "img" / ("a%d.tga" % i), tga(width, height, pixels(width, height)))
        write_file(root / "img" / "s" / ("b%d.png" % i), png_of(i))
    write_file(root / "img" / "s" / "a0.tga", b"not an image")
    write_file(root / "img" / "a0.tex.tga", tga(1, 1, pixels(1, 1)))
    return ["img", "/totex", "/outdir=back", "img/s/*.png"]


def links_in_the_output_folder(root):
    (root / "out" / "r").mkdir(parents=True)
    os.symlink("r", root / "out" / "l")
    for folder in ("l", "r", "s"):
        some_textures(root, "t/" + folder, 5)
    return ["t", "/outdir=out"]


def failures_among_textures(root):
    some_textures(root, "a", 14)
    good = texture(20, packed=True)
    write_file(root / "a" / "t03.tex", good[:-3])
    write_file(root / "a" / "t06.tex", good[:24] + b"\x78\x9c" + bytes(len(good) - 26))
    write_file(root / "a" / "t09.tex", b"XTEX" + good[4:])
    (root / "out" / "t11.tex.tga").mkdir(parents=True)
    return ["a/*.tex", "none/*.tex", "/outdir=out"]


# Each case: how its files are made, and lines its one-thread run must show,
# so that the case meets what it was built for.
CASES = {
    "several arguments": (several_arguments, [ALREADY]),
    "outputs that are inputs": (outputs_that_are_inputs, [NOT_VALID]),
    "images that are their outputs": (images_that_are_their_outputs, [ALREADY]),
    "tree with folders and files alike": (tree_with_folders_and_files_alike, [DUMP_ERROR, ALREADY]),
    "kept images": (kept_images, [KEPT, DUMP_ERROR]),
    "png images": (png_images, []),
    "tree back to textures": (tree_back_to_textures, [NOT_IMAGE]),
    "links in the output folder": (links_in_the_output_folder, []),
    "failures among textures": (failures_among_textures,
                                [READ_ERROR, DECOMPRESSION_ERROR, NOT_VALID, DUMP_ERROR]),
}


@pytest.mark.parametrize("case", list(CASES))
def test_the_same_with_one_thread_and_many(glazemill, workdir, case):
    make, expected_lines = CASES[case]
    seen = {}
    for threads in ("1", "3", "16"):
        root = workdir / ("threads" + threads)
        root.mkdir()
        args = make(root)
        result = glazemill.run(args, cwd=root, env={"GLAZEMILL_THREADS": threads})
        seen[threads] = (result.stdout, result.stderr, result.code, read_tree(root),
                         list_dirs(root))
    stdout, stderr, code = seen["1"][:3]
    lines = stdout.split(printed(""))
    for line in expected_lines:
        assert line.encode() in lines, (case, stdout)
    assert code == expected_code(stdout)
    assert seen["3"] == seen["1"]
    assert seen["16"] == seen["1"]
