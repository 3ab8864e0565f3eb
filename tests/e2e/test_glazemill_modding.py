"""Glazemill for modders: whole trees mirrored below the output folder, PNG
images, and TGA and PNG images made by other tools turned back into TEX,
checked pixel for pixel and, for round trips, byte for byte."""

import io
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

import pytest
from PIL import Image

from fixtures import expected_code, printed
from tex_fixtures import pixels, swapped, tex, tga

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
import workload_content  # noqa: E402  (the benchmark's textures)

MAGICK = "/usr/bin/convert"

NOT_VALID = "  not a valid TEX file"
KEPT = "  file exists, kept"
ALREADY = "  output file already written by this run, not overwritten"
UNSAFE = "  unsafe output name"
LINK_OUT = "  link leads out of the folder, not followed"
NOT_IMAGE = "  not a TGA or PNG image"
DAMAGED = "  damaged image"
TOO_LARGE = "  image too large for a TEX file"


def files_in(directory):
    return sorted(p.relative_to(directory).as_posix() for p in Path(directory).rglob("*")
                  if p.is_file())


def run(glazemill, workdir, args, lines, env=None):
    result = glazemill.run(args, cwd=workdir, env=env)
    assert result.stdout == printed(*lines)
    assert (result.stderr, result.code) == (b"", expected_code(printed(*lines)))


def tex_content(data):
    """The header fields and the inflated pixels of a TEX file."""
    magic, depth, width, height, size, packed = struct.unpack("<4s5I", data[:24])
    body = data[24:]
    if packed:
        assert len(body) == packed
        body = zlib.decompress(body)
    return (magic, depth, width, height, size), body


def magick(*args):
    subprocess.run([MAGICK, *args], check=True, capture_output=True)


def magick_rgba(path):
    """The pixels ImageMagick decodes from |path|, as 8-bit RGBA."""
    return subprocess.run([MAGICK, str(path), "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout


# --- What is checked before a file is read ---------------------------------

def test_kept_and_already_written_come_before_the_header(glazemill, workdir):
    (workdir / "j.tex").write_bytes(b"no texture at all")
    (workdir / "j.tex.tga").write_bytes(b"mine")
    run(glazemill, workdir, ["j.tex", "/keep"], ["j.tex", KEPT])
    assert (workdir / "j.tex.tga").read_bytes() == b"mine"
    (workdir / "a").mkdir()
    (workdir / "b").mkdir()
    (workdir / "a" / "x.tex").write_bytes(tex(pixels(2, 2), 2, 2))
    (workdir / "b" / "x.tex").write_bytes(b"no texture either")
    run(glazemill, workdir, ["a/x.tex", "b/x.tex", "/outdir=out"],
        ["a/x.tex", "b/x.tex", ALREADY])
    assert (workdir / "out" / "x.tex.tga").read_bytes() == tga(2, 2, swapped(pixels(2, 2)))


# --- Trees ------------------------------------------------------------------

def make_tree(root):
    """Two same-named textures in two folders, one beside them, and files
    that are no textures."""
    textures = {}
    for i, rel in enumerate(["1280x720/location/harbour/harbour_bg.tex",
                             "1920x1080/location/harbour/harbour_bg.tex",
                             "1920x1080/Icon.TEX"]):
        data = pixels(3 + i, 2)
        textures[rel] = data
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(tex(data, 3 + i, 2, packed=i == 1))
    (root / "1920x1080" / "readme.txt").write_bytes(b"not a texture")
    return textures


@pytest.mark.parametrize("outdir", ["img", None])
def test_tree_mirrored_without_collision(glazemill, workdir, outdir):
    textures = make_tree(workdir / "out" / "graphics")
    args = ["out/graphics/"] + (["/outdir=" + outdir] if outdir else [])
    run(glazemill, workdir, args, [
        "out/graphics/1280x720/location/harbour/harbour_bg.tex",
        "out/graphics/1920x1080/Icon.TEX",
        "out/graphics/1920x1080/location/harbour/harbour_bg.tex",
    ])
    base = workdir / outdir if outdir else workdir
    for rel, data in textures.items():
        width = len(data) // 8
        assert (base / (rel + ".tga")).read_bytes() == tga(width, 2, swapped(data))
    made = [p for p in files_in(base) if p.endswith(".tga")]
    assert len(made) == 3


def test_tree_to_png_and_back_with_the_separator_typed(glazemill, workdir):
    textures = make_tree(workdir / "graphics")
    # Typed with a backslash, the paths are printed with backslashes.
    run(glazemill, workdir, ["graphics\\", "/png", "/outdir=png"], [
        "graphics\\1280x720\\location\\harbour\\harbour_bg.tex",
        "graphics\\1920x1080\\Icon.TEX",
        "graphics\\1920x1080\\location\\harbour\\harbour_bg.tex",
    ])
    run(glazemill, workdir, ["png", "/totex", "/outdir=back"], [
        "png/1280x720/location/harbour/harbour_bg.tex.png",
        "png/1920x1080/Icon.TEX.png",
        "png/1920x1080/location/harbour/harbour_bg.tex.png",
    ])
    for rel, data in textures.items():
        assert tex_content((workdir / "back" / rel).read_bytes())[1] == data


def test_link_in_the_tree_that_leads_out_is_refused(glazemill, workdir):
    (workdir / "elsewhere").mkdir()
    (workdir / "elsewhere" / "secret.tex").write_bytes(tex(pixels(1, 1), 1, 1))
    tree = workdir / "tree"
    (tree / "inner").mkdir(parents=True)
    (tree / "inner" / "a.tex").write_bytes(tex(pixels(1, 1), 1, 1))
    os.symlink("../elsewhere", tree / "out_link")
    os.symlink("inner", tree / "in_link")
    run(glazemill, workdir, ["tree", "/outdir=img"],
        ["tree/inner/a.tex", "tree/out_link", LINK_OUT])
    assert files_in(workdir / "img") == ["inner/a.tex.tga"]


def test_mirrored_output_through_a_link_that_leads_out_is_refused(glazemill, workdir):
    make_tree(workdir / "graphics")
    (workdir / "img").mkdir()
    (workdir / "elsewhere").mkdir()
    os.symlink("../elsewhere", workdir / "img" / "1920x1080")
    run(glazemill, workdir, ["graphics", "/outdir=img"], [
        "graphics/1280x720/location/harbour/harbour_bg.tex",
        "graphics/1920x1080/Icon.TEX", UNSAFE,
        "graphics/1920x1080/location/harbour/harbour_bg.tex", UNSAFE,
    ])
    assert files_in(workdir / "elsewhere") == []


# --- PNG ----------------------------------------------------------------------

def test_png_has_the_pixels_of_the_tga(glazemill, workdir):
    data = pixels(37, 23)
    short = pixels(5, 2)  # Data for two rows of a 5 x 4 image: the rest is clear.
    (workdir / "a.tex").write_bytes(tex(data, 37, 23, packed=True))
    (workdir / "b.tex").write_bytes(tex(short, 5, 4, data_size=len(short)))
    warning = " warning: processing 40 bytes of image data, expected 80"
    run(glazemill, workdir, ["*.tex"], ["a.tex", "b.tex", warning])
    run(glazemill, workdir, ["*.tex", "/png"], ["a.tex", "b.tex", warning])
    for name, width, height in [("a.tex", 37, 23), ("b.tex", 5, 4)]:
        tga_pixels = swapped((workdir / (name + ".tga")).read_bytes()[18:18 + width * height * 4])
        with Image.open(workdir / (name + ".png")) as image:
            assert (image.format, image.mode, image.size) == ("PNG", "RGBA", (width, height))
            assert image.tobytes() == tga_pixels
        assert magick_rgba(workdir / (name + ".png")) == tga_pixels


def test_png_of_a_failed_inflation_holds_the_packed_bytes(glazemill, workdir):
    stored = bytes(range(64))
    (workdir / "bad.tex").write_bytes(tex(pixels(4, 4), 4, 4, packed=True, stored=stored,
                                          packed_size=len(stored)))
    run(glazemill, workdir, ["bad.tex", "/png"], ["bad.tex", "  decompression error"])
    with Image.open(workdir / "bad.tex.png") as image:
        assert image.tobytes() == stored


# --- Images made by other tools, back into TEX --------------------------------

def picture(width, height, seed):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(width * height * 4))


def rgb_of(rgba):
    out = bytearray(rgba)
    out[3::4] = b"\xff" * (len(rgba) // 4)
    return bytes(out)


def pillow_image(path, rgba, size, mode, **save):
    Image.frombytes("RGBA", size, rgba).convert(mode).save(path, **save)


def make_inputs(directory):
    """Each input image and the RGBA pixels its TEX must hold."""
    w, h = 7, 5
    rgba = picture(w, h, 1)
    (directory / "src.rgba").write_bytes(rgba)
    raw = "rgba:" + str(directory / "src.rgba")
    grey_bytes = bytes(range(0, 256, 7))[:w * h]
    expected = {}
    pillow_image(directory / "pillow_rle.tga", rgba, (w, h), "RGBA", compression="tga_rle")
    expected["pillow_rle.tga"] = rgba
    pillow_image(directory / "pillow_top.tga", rgba, (w, h), "RGB", orientation=1)
    expected["pillow_top.tga"] = rgb_of(rgba)
    pillow_image(directory / "pillow.png", rgba, (w, h), "RGBA")
    expected["pillow.png"] = rgba
    # ImageMagick 6 writes TGA rows top first whatever its header says, so
    # its images are asked for with that origin.
    magick("-size", "%dx%d" % (w, h), "-depth", "8", raw, "-orient", "TopLeft", "-compress", "RLE",
           str(directory / "magick_rle.tga"))
    expected["magick_rle.tga"] = rgba
    magick("-size", "%dx%d" % (w, h), "-depth", "8", raw, "-orient", "TopLeft", "-alpha", "off",
           "-type", "TrueColor", str(directory / "magick_24.tga"))
    expected["magick_24.tga"] = rgb_of(rgba)
    magick("-size", "%dx%d" % (w, h), "-depth", "8", raw, "PNG64:" + str(directory / "magick_16bit.png"))
    expected["magick_16bit.png"] = rgba
    magick("-size", "%dx%d" % (w, h), "-depth", "8", raw, "-interlace", "PNG",
           "PNG32:" + str(directory / "magick_interlaced.png"))
    expected["magick_interlaced.png"] = rgba
    palette = bytes(c for i in range(w * h) for c in ((i % 3) * 100, (i % 5) * 50, 7, 255))
    (directory / "pal.rgba").write_bytes(palette)
    magick("-size", "%dx%d" % (w, h), "-depth", "8", "rgba:" + str(directory / "pal.rgba"),
           "-alpha", "off", "PNG8:" + str(directory / "magick_palette.png"))
    expected["magick_palette.png"] = palette
    Image.frombytes("L", (w, h), grey_bytes).save(directory / "pillow_grey.png")
    expected["pillow_grey.png"] = bytes(c for v in grey_bytes for c in (v, v, v, 255))
    return expected


# Images held a few at a time ahead of their use, and each decoded alone in
# its turn (as images too large to hold many of are).
DECODING = [pytest.param({}, id="ahead"), pytest.param({"PG_STREAM_THRESHOLD": "0"}, id="in turn")]


@pytest.mark.parametrize("env", DECODING)
def test_images_of_other_tools_come_back_as_their_pixels(glazemill, workdir, env):
    src = workdir / "src"
    src.mkdir()
    expected = make_inputs(src)
    # The bit depth and colour type of each PNG, from its header.
    kinds = {name: (src / name).read_bytes()[24:29] for name in expected if name.endswith(".png")}
    kinds = {name: (kind[0], kind[1], kind[4]) for name, kind in kinds.items()}
    assert kinds == {"pillow.png": (8, 6, 0), "magick_16bit.png": (16, 6, 0),
                     "magick_palette.png": (8, 3, 0), "pillow_grey.png": (8, 0, 0),
                     "magick_interlaced.png": (8, 6, 1)}
    # The type, bits per pixel and top-row-first bit of each TGA.
    tgas = {name: (src / name).read_bytes() for name in expected if name.endswith(".tga")}
    tgas = {name: (data[2], data[16], data[17] & 0x20) for name, data in tgas.items()}
    assert tgas == {"pillow_rle.tga": (10, 32, 0), "pillow_top.tga": (2, 24, 0x20),
                    "magick_rle.tga": (10, 32, 0x20), "magick_24.tga": (2, 24, 0x20)}
    names = sorted(expected)
    run(glazemill, workdir, ["src", "/totex", "/outdir=tex"], ["src/" + n for n in names], env)
    for name in names:
        stem = name.rsplit(".", 1)[0]
        fields, body = tex_content((workdir / "tex" / (stem + ".tex")).read_bytes())
        assert fields == (b"RTEX", 4, 7, 5, 7 * 5 * 4), name
        assert body == expected[name], name


def test_store_keeps_the_pixels_unpacked(glazemill, workdir):
    rgba = bytes(7 * 5 * 4)  # Packs far smaller than it is.
    pillow_image(workdir / "flat.png", rgba, (7, 5), "RGBA")
    run(glazemill, workdir, ["flat.png", "/totex"], ["flat.png"])
    assert struct.unpack("<I", (workdir / "flat.tex").read_bytes()[20:24])[0] > 0
    run(glazemill, workdir, ["flat.png", "/totex", "/store"], ["flat.png"])
    assert (workdir / "flat.tex").read_bytes() == tex(rgba, 7, 5)


def test_what_is_no_sound_image_is_refused(glazemill, workdir):
    png = io.BytesIO()
    Image.frombytes("RGBA", (16, 16), picture(16, 16, 2)).save(png, format="PNG")
    damaged = bytearray(png.getvalue())
    damaged[len(damaged) // 2] ^= 0x55
    (workdir / "a_damaged.png").write_bytes(bytes(damaged))
    (workdir / "b_cut.png").write_bytes(png.getvalue()[:60])
    huge = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 65535, 65535, 32, 0x20)
    (workdir / "c_huge.tga").write_bytes(huge + bytes(100))
    (workdir / "d_text.tga").write_bytes(b"just some words, no image here\n")
    run(glazemill, workdir, ["*", "/totex"], [
        "a_damaged.png", DAMAGED, "b_cut.png", DAMAGED, "c_huge.tga", TOO_LARGE,
        "d_text.tga", NOT_IMAGE,
    ])
    assert files_in(workdir) == ["a_damaged.png", "b_cut.png", "c_huge.tga", "d_text.tga"]


# --- Round trips over the benchmark's textures -------------------------------

@pytest.mark.parametrize("image_format", ["tga", "png"])
def test_round_trips_give_back_the_same_file(glazemill, workdir, image_format):
    rng = random.Random(5)
    pool = workload_content.texture_pool(rng, 256)
    originals = {}
    for i in range(4):
        rgba = workload_content.texture_pixels(rng, pool, 160, 90)
        packed = i % 2 == 1
        # Packed as /totex packs: zlib's default level.
        stream = zlib.compress(rgba, 6) if packed else None
        data = tex(rgba, 160, 90, packed=packed)
        assert stream is None or data[24:] == stream
        originals["t%d.tex" % i] = data
    (workdir / "tex").mkdir()
    for name, data in originals.items():
        (workdir / "tex" / name).write_bytes(data)
    option = ["/png"] if image_format == "png" else []
    run(glazemill, workdir, ["tex", "/outdir=img"] + option, ["tex/" + n for n in originals])
    names = ["img/%s.%s" % (n, image_format) for n in originals]
    run(glazemill, workdir, ["img", "/totex", "/outdir=back"], names)
    run(glazemill, workdir, ["img", "/totex", "/store", "/outdir=stored"], names)
    for name, data in originals.items():
        back = (workdir / "back" / name).read_bytes()
        stored = (workdir / "stored" / name).read_bytes()
        assert tex_content(back) == tex_content(data)
        assert back == data or struct.unpack("<I", data[20:24])[0] == 0
        assert stored == tex(tex_content(data)[1], 160, 90)
