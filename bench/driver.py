"""Times Packrift and Glazemill against the tools users would pick instead.

Every contender of a group runs once per round, the order rotated from round
to round so that drift on a busy machine spreads over all of them. Round 0
warms the caches and is checked in full (every output byte); the timed
rounds after it are checked for files and sizes. A contender whose output is
wrong is reported as failed and drops out. Times are wall-clock seconds of
the whole process; peak memory is the largest resident set of the process
and its children (GNU time), the kernel time its CPU seconds in the system.
The table gives medians and the ratio of ours to each; the targets are
ratios of medians of this one run. After a group's rounds, some of its
contenders run once more under strace, whose counts of system calls per
entry the table and the targets give. With a compared
build, its programs run as twins right after ours in every round, and each
target gets a second figure: the same ratio with the twins in place of ours.

Usage: driver.py --data DIR --bin-dir DIR --tools-dir DIR [--reps N]
                 [--only assets,pack,names,textures,harvest] [--results DIR]
                 [--name STEM] [--wine-bin-dir DIR] [--compare-bin-dir DIR]
                 [--compare-wine-bin-dir DIR]
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, field
from typing import Callable, List, Optional

import chart
import checks
import workload_formats as formats
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = sys.executable
MIB = 1 << 20
COMPARED = " [compared]"
# The programs take their thread count from these; unset, from the cores.
THREAD_VARIABLES = {"Packrift": "PACKRIFT_THREADS", "Glazemill": "GLAZEMILL_THREADS"}
MAX_THREADS = 16  # The programs' cap.


@dataclass
class Contender:
    label: str
    argv: List[str]
    check: Callable[[str, str, bool], None]  # (output dir, log file, full)
    env: Optional[dict] = None
    program: Optional[str] = None  # Ours ("Packrift", "Packrift.exe", ...).
    twin: bool = True  # Ours and timed for a compared build too.
    names_out: Optional[str] = None  # The names output, whose lines are kept for the report.
    outputs: set = field(default_factory=set)  # CRC-32 of each run's names output lines.
    times: List[float] = field(default_factory=list)
    system_times: List[float] = field(default_factory=list)  # Kernel CPU seconds of each run.
    peak_rss: int = 0
    syscalls: Optional[dict] = None  # System call name: calls, of one run under strace.
    failure: Optional[str] = None

    def median(self) -> Optional[float]:
        return statistics.median(self.times) if self.times and not self.failure else None


@dataclass
class Group:
    key: str
    title: str
    ours: str
    contenders: List[Contender]
    facts: dict
    reps: Optional[int] = None  # Fewer rounds than the run's, for a slow memory check.
    counted: List[str] = field(default_factory=list)  # Run once more under strace -c.

    def get(self, label: str) -> Optional[Contender]:
        return next((c for c in self.contenders if c.label == label), None)


@dataclass
class Target:
    group: str
    ours: str
    against: List[str]  # Medians added up: a floor is "cp" plus "inflate-only".
    limit: Optional[float]  # None: reported only.
    note: str = ""


def dos_path(path: str) -> str:
    """The programs take a pattern's directory up to its last backslash, so
    an absolute pattern is written with backslashes (the POSIX build turns
    them back into slashes)."""
    return os.path.abspath(path).replace("/", "\\")


def load_manifest(data: str, workload: str) -> dict:
    with open(os.path.join(data, workload, "manifest.json")) as f:
        return json.load(f)


def floor_check(streams: int, packed_in: int, packed_out: int):
    pattern = r"^streams %d in %d out %d\s*$" % (streams, packed_in, packed_out)
    return lambda out, log, full: checks.check_text(log, pattern)


FLOOR = "floor"
FLOOR_ONE_THREAD = "floor, 1 thread"


def floor_contenders(argv: List[str], check) -> List[Contender]:
    """The floor program on the programs' thread count and on one: the same
    files as ours, made with nothing but reading, inflating and writing."""
    return [Contender(FLOOR, argv, check),
            Contender(FLOOR_ONE_THREAD, argv, check,
                      env=dict(os.environ, PACKRIFT_THREADS="1", GLAZEMILL_THREADS="1"))]


def harvest_contender(label: str, argv: List[str], names_out: str, entries: int,
                      files: dict, lines: int) -> Contender:
    """Packrift with /generatenames=: the tree and the names output's line
    count are checked; the lines of the names output are kept for the
    report (every run of every build should write the same)."""
    return Contender(label, argv + ["/generatenames=" + names_out],
                     lambda out, log, full: (checks.check_packrift_log(log, entries),
                                             checks.check_tree(out, files, full),
                                             checks.check_line_count(names_out, lines)),
                     program="Packrift", names_out=names_out)


def assets_group(data: str, bins: dict, scratch: str) -> Group:
    d = os.path.join(data, "assets")
    m = load_manifest(data, "assets")
    files = m["files"]
    tree_check = lambda out, log, full: checks.check_tree(out, files, full)
    names = "/names=" + os.path.join(d, "names.txt")
    packrift_check = lambda out, log, full: (checks.check_packrift_log(log, m["entries"]),
                                             tree_check(out, log, full))
    packrift = [bins["Packrift"], dos_path(os.path.join(d, "assets.vt7a")), names]
    contenders = [
        Contender("Packrift", packrift, packrift_check, program="Packrift"),
        harvest_contender("Packrift /generatenames=", packrift,
                          os.path.join(scratch, "names-output.txt"), m["entries"], files,
                          m["harvest_lines"]),
        Contender("Packrift, 1 thread", packrift, packrift_check, program="Packrift",
                  env=dict(os.environ, PACKRIFT_THREADS="1")),
        Contender("unzip -q", ["unzip", "-q", os.path.join(d, "assets.zip")], tree_check),
        Contender("bsdtar -xf", ["bsdtar", "-xf", os.path.join(d, "assets.zip")], tree_check),
        Contender("Python script", [PYTHON, os.path.join(HERE, "contenders", "py_extract.py"),
                                    os.path.join(d, "assets.vt7a"), "--names",
                                    os.path.join(d, "names.txt")],
                  lambda out, log, full: (checks.check_text(log, r"extracted %d of" % m["entries"]),
                                          tree_check(out, log, full))),
        Contender("tar -xf (no inflation)", ["tar", "-xf", os.path.join(d, "assets.tar")],
                  tree_check),
        Contender("cp -r", ["cp", "-r", os.path.join(d, "tree"), "copy"],
                  lambda out, log, full: checks.check_tree(os.path.join(out, "copy"), files, full)),
        Contender("inflate-only", [bins["inflate_floor"], "vt7a", os.path.join(d, "assets.vt7a")],
                  floor_check(m["packed_entries"], m["packed_in"], m["packed_out"])),
        *floor_contenders([bins["floor"], "archive", os.path.join(d, "assets.vt7a"),
                           os.path.join(d, "names.txt")], tree_check),
        Contender("inflate-only (zlib)",
                  [bins["inflate_floor"], "--zlib", "vt7a", os.path.join(d, "assets.vt7a")],
                  floor_check(m["packed_entries"], m["packed_in"], m["packed_out"])),
    ]
    if "Packrift.exe" in bins:
        # Under wine the pattern and the name file are Unix paths on wine's
        # drive of the root, which the Windows build reads as paths from the
        # root of the current drive.
        contenders += [
            Contender("Packrift.exe (wine)", ["wine", bins["Packrift.exe"]] + packrift[1:],
                      packrift_check, program="Packrift.exe"),
            Contender("wine start (Packrift.exe /info)", ["wine", bins["Packrift.exe"], "/info"],
                      lambda out, log, full: checks.check_text(log, r"^Packrift \S+")),
        ]
    facts = dict(entries=m["entries"], bytes=m["bytes"], packed_entries=m["packed_entries"],
                 packed_in=m["packed_in"], packed_out=m["packed_out"],
                 archive_bytes=os.path.getsize(os.path.join(d, "assets.vt7a")),
                 memory_bound=64 * MIB)
    return Group("assets", "assets: %d entries, %.2f GiB unpacked" % (m["entries"],
                                                                      m["bytes"] / (1 << 30)),
                 "Packrift", contenders, facts)


def pack_group(data: str, bins: dict) -> Group:
    """The assets' tree packed into one archive, against the archivers a
    modder would reach for, each deflating at level 6 as Packrift does; and
    the round trip of the assets: extracted, then packed against the
    original, which must give it back byte for byte."""
    d = os.path.join(data, "assets")
    m = load_manifest(data, "assets")
    files = m["files"]
    tree = os.path.join(d, "tree")
    archive = os.path.join(d, "assets.vt7a")
    packed_check = lambda out, log, full: checks.check_packed_archive(
        os.path.join(out, "packed.vt7a"), files, full)
    member_check = lambda name: lambda out, log, full: checks.check_member_count(
        os.path.join(out, name), len(files), full)
    pack = [bins["Packrift"], "/pack=packed.vt7a", tree]
    round_trip = ("{0} {1} /names={2} /outdir=x >/dev/null && {0} /pack=b.vt7a x /base={1} "
                  ">/dev/null && cmp b.vt7a {1}").format(bins["Packrift"], archive,
                                                         os.path.join(d, "names.txt"))
    contenders = [
        Contender("Packrift /pack=", pack, packed_check, program="Packrift"),
        Contender("Packrift /pack=, 1 thread", pack, packed_check, program="Packrift", twin=False,
                  env=dict(os.environ, PACKRIFT_THREADS="1")),
        # zip names its members from the current directory: it runs in the
        # tree and writes its archive into the contender's directory.
        Contender("zip -r -6", ["sh", "-c", 'out=$PWD && cd "$1" && exec zip -q -r -6 '
                                '"$out/packed.zip" .', "sh", tree], member_check("packed.zip")),
        Contender("tar -czf", ["tar", "-czf", "packed.tar.gz", "-C", tree, "."],
                  member_check("packed.tar.gz")),
        Contender("tar | pigz", ["tar", "-I", "pigz -6", "-cf", "packed.tar.gz", "-C", tree, "."],
                  member_check("packed.tar.gz")),
        Contender("Packrift round trip", ["sh", "-c", round_trip],
                  lambda out, log, full: None, program="Packrift", twin=False),
    ]
    # The read-ahead window (128 MiB) and a deflate state per thread.
    facts = dict(entries=m["entries"], bytes=m["bytes"], memory_bound=160 * MIB)
    return Group("pack", "pack: the assets' %d files, %.2f GiB" % (m["entries"],
                                                                  m["bytes"] / (1 << 30)),
                 "Packrift /pack=", contenders, facts)


def name_list_allowance(file_bytes: int, lines: int) -> int:
    """What the memory target grants for a name list: its text, 32 bytes per
    line for the line's record and its index slots, and a few MiB for the
    program itself."""
    return file_bytes + 32 * lines + 8 * MIB


def names_groups(data: str, bins: dict):
    d = os.path.join(data, "names")
    m = load_manifest(data, "names")
    files = m["files"]
    name_file = os.path.join(d, "names.txt")
    allowance = name_list_allowance(os.path.getsize(name_file), m["name_lines"])
    tree_check = lambda out, log, full: checks.check_tree(out, files, full)
    packrift = [bins["Packrift"], dos_path(os.path.join(d, "named.vt7a")), "/names=" + name_file]
    packrift_check = lambda out, log, full: (checks.check_packrift_log(log, m["entries"]),
                                             tree_check(out, log, full))
    extract = [
        Contender("Packrift", packrift, packrift_check, program="Packrift"),
        Contender("Packrift, 1 thread", packrift, packrift_check, program="Packrift",
                  env=dict(os.environ, PACKRIFT_THREADS="1")),
        *floor_contenders([bins["floor"], "archive", os.path.join(d, "named.vt7a"), name_file],
                          tree_check),
        Contender("tar -xf", ["tar", "-xf", os.path.join(d, "named.tar")], tree_check),
        Contender("tar -xf (directory order)",
                  ["tar", "-xf", os.path.join(d, "named-hash-order.tar")], tree_check),
        Contender("Python script", [PYTHON, os.path.join(HERE, "contenders", "py_extract.py"),
                                    os.path.join(d, "named.vt7a"), "--names", name_file],
                  lambda out, log, full: (checks.check_text(log, r"extracted %d of" % m["entries"]),
                                          tree_check(out, log, full))),
    ]
    empty = lambda out: checks.check_empty(out)
    lookup = [
        Contender("Packrift /skipunknown",
                  [bins["Packrift"], dos_path(os.path.join(d, "unnamed.vt7a")),
                   "/names=" + name_file, "/skipunknown"],
                  lambda out, log, full: (checks.check_packrift_log(log, 0), empty(out)),
                  program="Packrift"),
        Contender("wc -l", ["wc", "-l", name_file],
                  lambda out, log, full: checks.check_text(log, r"^%d " % m["name_lines"])),
        Contender("Python script", [PYTHON, os.path.join(HERE, "contenders", "py_extract.py"),
                                    os.path.join(d, "unnamed.vt7a"), "--names", name_file,
                                    "--skipunknown"],
                  lambda out, log, full: (checks.check_text(
                      log, r"extracted 0 of %d" % m["unnamed_entries"]), empty(out))),
    ]
    title = "%d-line name file" % m["name_lines"]
    return [
        Group("names-extract", "names: %d tiny named entries, %s" % (m["entries"], title),
              "Packrift", extract, dict(entries=m["entries"], memory_bound=allowance + 4 * MIB),
              counted=["Packrift", FLOOR, "tar -xf"]),
        Group("names-lookup", "names: load + %d failed lookups, %s" % (m["unnamed_entries"], title),
              "Packrift /skipunknown", lookup,
              dict(entries=m["unnamed_entries"], memory_bound=allowance)),
    ]


def harvest_groups(data: str, bins: dict, scratch: str):
    """The peak memory of harvesting a huge XML and a globals script, with
    the same extraction without /generatenames= beside it. One timed round
    after the checked one: these are memory checks."""
    d = os.path.join(data, "harvest")
    m = load_manifest(data, "harvest")
    groups = []
    for key, stem, title in (("xml-huge", "huge-xml", "harvest: an XML of %.0f MiB, %d nodes"),
                             ("globals", "globals", "harvest: a globals script of %.0f KiB")):
        w = m[key if key != "xml-huge" else "xml"]
        files = w["files"]
        argv = [bins["Packrift"], dos_path(os.path.join(d, stem + ".vt7a")),
                "/names=" + os.path.join(d, stem + ".names.txt")]
        plain = lambda out, log, full, files=files: (checks.check_packrift_log(log, 1),
                                                     checks.check_tree(out, files, full))
        contenders = [
            harvest_contender("Packrift /generatenames=", argv,
                              os.path.join(scratch, "names-output.txt"), 1, files,
                              w["harvest_lines"]),
            Contender("Packrift", argv, plain, program="Packrift"),
        ]
        facts = dict(bytes=w["bytes"], harvest_lines=w["harvest_lines"])
        if key == "xml-huge":
            facts["nodes"] = w["nodes"]
            title = title % (w["bytes"] / MIB, w["nodes"])
        else:
            title = title % (w["bytes"] / 1024)
        groups.append(Group(key, title, "Packrift /generatenames=", contenders, facts, reps=1))
    groups.append(huge_name_group(d, m["huge_name"], bins))
    return groups


HUGE_NAME_ONE_THREAD = "Packrift /test, 1 thread"


def huge_name_group(d: str, m: dict, bins: dict) -> Group:
    """/test of an archive whose entries all bear one name of tens of MiB,
    on all threads and on one: the peak memory must not grow with the
    threads, as the workers hold views of the name list, not copies."""
    argv = [bins["Packrift"], dos_path(os.path.join(d, "huge-name.vt7a")),
            "/names=" + os.path.join(d, "huge-name.names.txt"), "/test"]
    check = lambda out, log, full: checks.check_packrift_log(log, m["entries"])
    contenders = [
        Contender("Packrift /test, %d threads" % MAX_THREADS, argv, check, program="Packrift",
                  env=dict(os.environ, PACKRIFT_THREADS=str(MAX_THREADS))),
        Contender(HUGE_NAME_ONE_THREAD, argv, check, program="Packrift",
                  env=dict(os.environ, PACKRIFT_THREADS="1")),
    ]
    return Group("huge-name", "huge name: %d entries of one %.0f MiB name, /test" % (
        m["entries"], m["name_bytes"] / MIB), contenders[0].label, contenders, dict(m), reps=1)


def texture_images(d: str, m: dict) -> None:
    """The images that /totex reads back: each texture's pixels as the TGA
    file Glazemill writes (tga/) and as a PNG file (png/), made once from the
    raw pixels beside the workload."""
    for kind in ("tga", "png"):
        folder = os.path.join(d, kind)
        if os.path.isdir(folder):
            continue
        os.makedirs(folder + ".part", exist_ok=True)
        for stem in m["files"]:
            with open(os.path.join(d, "raw", stem + ".rgba"), "rb") as f:
                rgba = f.read()
            out = os.path.join(folder + ".part", stem + ".tex." + kind)
            if kind == "tga":
                with open(out, "wb") as f:
                    f.write(formats.tga_header(m["width"], m["height"]) +
                            formats.swap_red_blue(rgba) + formats.TGA_FOOTER)
            else:
                Image.frombytes("RGBA", (m["width"], m["height"]), rgba).save(
                    out, compress_level=1)
        os.rename(folder + ".part", folder)


def textures_group(data: str, bins: dict) -> Group:
    d = os.path.join(data, "textures")
    m = load_manifest(data, "textures")
    textures = m["files"]
    count = len(textures)
    raw = os.path.join(d, "raw")
    # "-orient TopLeft": without it this ImageMagick writes the rows top first
    # under a header that says bottom first, and every image comes out upside down.
    convert_loop = ('for f in "$0"/*.rgba; do /usr/bin/convert -size %dx%d -depth 8 "rgba:$f" '
                    '-orient TopLeft "$(basename "$f" .rgba).tga"; done' % (m["width"], m["height"]))
    # ImageMagick's own threads are held to what this run may take of the machine.
    magick_env = dict(os.environ, MAGICK_THREAD_LIMIT="6", OMP_NUM_THREADS="6")
    exact = lambda out, log, full: checks.check_tgas_exact(out, textures, ".tex.tga", full)
    decoded = lambda out, log, full: checks.check_tgas_decoded(out, textures, ".tga", full)
    contenders = [
        Contender("Glazemill", [bins["Glazemill"], dos_path(os.path.join(d, "tex")) + "\\*.tex"],
                  lambda out, log, full: (checks.check_glazemill_log(log, count),
                                          exact(out, log, full)), program="Glazemill"),
        Contender("convert loop", ["bash", "-c", convert_loop, raw], decoded, env=magick_env),
        Contender("Python converter", [PYTHON, os.path.join(HERE, "contenders", "py_convert.py"),
                                       os.path.join(d, "tex")],
                  lambda out, log, full: (checks.check_text(log, "converted %d files" % count),
                                          exact(out, log, full))),
        Contender("Pillow (raw pixels)",
                  [PYTHON, os.path.join(HERE, "contenders", "pillow_convert.py"), raw,
                   str(m["width"]), str(m["height"])], decoded),
        Contender("cp", ["cp", "-r", raw, "."],
                  lambda out, log, full: checks.check_raw_copies(out, textures, full)),
        Contender("inflate-only", [bins["inflate_floor"], "tex", os.path.join(d, "tex")],
                  floor_check(m["packed_files"], m["packed_in"], m["packed_out"])),
        Contender(FLOOR, [bins["floor"], "tex", os.path.join(d, "tex")], exact),
    ]
    texture_images(d, m)
    size = "-size %dx%d -depth 8" % (m["width"], m["height"])
    # PNG32: RGBA whatever the pixels; quality 15: zlib level 1, as Glazemill writes.
    png_loop = ('for f in "$0"/*.rgba; do /usr/bin/convert %s "rgba:$f" -quality 15 '
                '"PNG32:$(basename "$f" .rgba).png"; done' % size)
    # ImageMagick has no TEX writer: the loop decodes each image to its raw pixels.
    decode_loop = ('for f in "$0"/*.png; do /usr/bin/convert "$f" -depth 8 '
                   '"rgba:$(basename "$f" .png).rgba"; done')
    png_dir, tga_dir = os.path.join(d, "png"), os.path.join(d, "tga")
    contenders += [
        Contender("Glazemill /png", [bins["Glazemill"], dos_path(os.path.join(d, "tex")) + "\\*.tex",
                                     "/png"],
                  lambda out, log, full: (checks.check_glazemill_log(log, count),
                                          checks.check_tgas_decoded(out, textures, ".tex.png",
                                                                    full)), program="Glazemill"),
        Contender("convert loop /png", ["bash", "-c", png_loop, raw],
                  lambda out, log, full: checks.check_tgas_decoded(out, textures, ".png", full),
                  env=magick_env),
        Contender("Pillow /png (raw pixels)",
                  [PYTHON, os.path.join(HERE, "contenders", "pillow_convert.py"), raw,
                   str(m["width"]), str(m["height"]), "png"],
                  lambda out, log, full: checks.check_tgas_decoded(out, textures, ".png", full)),
        Contender("Glazemill /totex (PNG)", [bins["Glazemill"], dos_path(png_dir), "/totex"],
                  lambda out, log, full: (checks.check_glazemill_log(log, count),
                                          checks.check_texes(out, textures, ".tex", full)),
                  program="Glazemill"),
        Contender("Glazemill /totex (TGA)", [bins["Glazemill"], dos_path(tga_dir), "/totex"],
                  lambda out, log, full: (checks.check_glazemill_log(log, count),
                                          checks.check_texes(out, textures, ".tex", full)),
                  program="Glazemill"),
        Contender("Pillow /totex (PNG)",
                  [PYTHON, os.path.join(HERE, "contenders", "pillow_totex.py"), png_dir],
                  lambda out, log, full: (checks.check_text(log, "converted %d files" % count),
                                          checks.check_texes(out, textures, ".tex", full))),
        Contender("Pillow /totex (TGA)",
                  [PYTHON, os.path.join(HERE, "contenders", "pillow_totex.py"), tga_dir],
                  lambda out, log, full: (checks.check_text(log, "converted %d files" % count),
                                          checks.check_texes(out, textures, ".tex", full))),
        Contender("convert loop (PNG to raw pixels)", ["bash", "-c", decode_loop, png_dir],
                  lambda out, log, full: checks.check_raw_outputs(out, textures, ".tex.rgba",
                                                                  full), env=magick_env),
    ]
    facts = dict(files=count, bytes=m["bytes"], packed_files=m["packed_files"],
                 memory_bound=m["largest_file"] + 8 * MIB)
    return Group("textures", "textures: %d TEX files of %dx%d, %d packed" % (
        count, m["width"], m["height"], m["packed_files"]), "Glazemill", contenders, facts)


TARGETS = [
    Target("assets", "Packrift", ["tar -xf (no inflation)"], 0.40),
    Target("assets", "Packrift", ["bsdtar -xf"], 0.40),
    Target("assets", "Packrift", ["unzip -q"], 0.20),
    Target("assets", "Packrift /generatenames=", ["Packrift"], 1.3),
    Target("assets", "Packrift", ["cp -r", "inflate-only"], None, "floor: cp -r + inflate-only"),
    Target("assets", "Packrift", [FLOOR], 2.5, "the floor program: the same files, all threads"),
    Target("assets", FLOOR, [FLOOR_ONE_THREAD], None, "the floor's scaling: all threads / one"),
    Target("assets", "Packrift", ["Python script"], 0.65),
    Target("assets", "Packrift", ["Packrift, 1 thread"], None, "scaling: all threads / one"),
    Target("assets", "Packrift.exe (wine)", ["Packrift"], 2.0,
           "the Windows build under wine, wine's start included"),
    Target("assets", "Packrift.exe (wine)", ["tar -xf (no inflation)"], None),
    Target("pack", "Packrift /pack=", ["zip -r -6"], None),
    Target("pack", "Packrift /pack=", ["tar -czf"], None),
    Target("pack", "Packrift /pack=", ["tar | pigz"], None),
    Target("pack", "Packrift /pack=", ["Packrift /pack=, 1 thread"], None,
           "scaling: all threads / one"),
    Target("pack", "Packrift round trip", ["Packrift /pack="], None,
           "extraction and pack against the original / pack alone"),
    Target("names-extract", "Packrift", ["tar -xf"], 0.50),
    Target("names-extract", "Packrift", ["Packrift, 1 thread"], 0.30, "scaling: all threads / one"),
    Target("names-extract", "Packrift", [FLOOR], None, "the floor program"),
    Target("names-extract", FLOOR, [FLOOR_ONE_THREAD], None,
           "the floor's scaling: all threads / one"),
    Target("names-extract", "Packrift", ["tar -xf (directory order)"], None),
    Target("names-extract", "Packrift", ["Python script"], None),
    Target("names-lookup", "Packrift /skipunknown", ["wc -l"], 8.0),
    Target("names-lookup", "Packrift /skipunknown", ["Python script"], 0.02),
    Target("textures", "Glazemill", ["cp"], 1.0),
    Target("textures", "Glazemill", ["cp", "inflate-only"], None, "floor: cp + inflate-only"),
    Target("textures", "Glazemill", ["Python converter"], 0.33),
    Target("textures", "Glazemill", ["convert loop"], 0.1),
    Target("textures", "Glazemill", ["Pillow (raw pixels)"], 1.0),
    Target("textures", "Glazemill", [FLOOR], None, "the floor program: the same TGA files"),
    Target("textures", "Glazemill /png", ["Glazemill"], 2.0, "/png / TGA, all cores"),
    Target("textures", "Glazemill /png", ["Pillow /png (raw pixels)"], None),
    Target("textures", "Glazemill /png", ["convert loop /png"], None),
    Target("textures", "Glazemill /totex (PNG)", ["Pillow /totex (PNG)"], None),
    Target("textures", "Glazemill /totex (TGA)", ["Pillow /totex (TGA)"], None),
    Target("textures", "Glazemill /totex (PNG)", ["convert loop (PNG to raw pixels)"], None),
    Target("xml-huge", "Packrift /generatenames=", ["Packrift"], None,
           "harvest of one huge XML / its extraction alone"),
    Target("globals", "Packrift /generatenames=", ["Packrift"], None,
           "harvest of one globals script / its extraction alone"),
]

# The XML reader's memory aim: a third of the 110 bytes a node once took.
XML_BYTES_PER_NODE = 110 / 3


def timed_run(contender: Contender, cwd: str, log: str, rss_file: str):
    """Wall time, peak resident bytes, kernel CPU seconds and exit code of
    one run.

    GNU time starts the command and reports its peak: a child forked from
    this interpreter would count the interpreter's pages as its own."""
    argv = ["/usr/bin/time", "-q", "-f", "%M %S", "-o", rss_file] + contender.argv
    with open(log, "wb") as out:
        started = time.perf_counter()
        code = subprocess.call(argv, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, env=contender.env)
        elapsed = time.perf_counter() - started
    with open(rss_file) as f:
        fields = f.read().split()
    return elapsed, int(fields[-2]) * 1024, float(fields[-1]), code


def remove_tree(path: str) -> None:
    if os.path.exists(path):
        subprocess.run(["rm", "-rf", path], check=True)


def run_group(group: Group, reps: int, scratch: str) -> None:
    out = os.path.join(scratch, "out")
    log = os.path.join(scratch, "log.txt")
    rss_file = os.path.join(scratch, "rss.txt")
    reps = min(reps, group.reps or reps)
    for round_index in range(reps + 1):
        k = round_index % len(group.contenders)
        for c in group.contenders[k:] + group.contenders[:k]:
            if c.failure:
                continue
            remove_tree(out)
            os.makedirs(out)
            os.sync()  # Each run starts with no dirty pages of an earlier one to write back.
            elapsed, rss, system, code = timed_run(c, out, log, rss_file)
            try:
                if code != 0:
                    raise checks.CheckFailed("exit code %d" % code)
                c.check(out, log, round_index == 0)
            except checks.CheckFailed as failure:
                c.failure = str(failure)
                print("  %-24s FAILED: %s" % (c.label, c.failure), file=sys.stderr)
                continue
            finally:
                remove_tree(out)
            c.peak_rss = max(c.peak_rss, rss)
            if c.names_out:
                c.outputs.add(checks.lines_crc(c.names_out))
                os.remove(c.names_out)
            if round_index > 0:
                c.times.append(elapsed)
                c.system_times.append(system)
            print("  %s round %d/%d  %-24s %8.3f s  %7.1f MiB%s" % (
                group.key, round_index, reps, c.label, elapsed, rss / MIB,
                "  (warm-up, checked in full)" if round_index == 0 else ""), file=sys.stderr)


# What the system-call rows count, each a sum over these calls.
READ_CALLS = ("read", "pread64", "readv", "preadv", "preadv2")
COUNTED_CALLS = {"futex": ("futex",), "reads": READ_CALLS}


def strace_counts(path: str) -> dict:
    """The calls of each system call in the summary of strace -c."""
    counts = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            # "% time, seconds, usecs/call, calls, [errors,] syscall"
            if len(fields) >= 5 and fields[-1] != "total" and fields[0][0].isdigit():
                counts[fields[-1]] = int(fields[3])
    return counts


def count_syscalls(group: Group, scratch: str) -> None:
    """Runs each counted contender, and a compared twin, once more under
    strace -f -c: the system calls of every thread, counted. Not timed (the
    tracing slows every call) but checked like a timed round."""
    out = os.path.join(scratch, "out")
    log = os.path.join(scratch, "log.txt")
    summary = os.path.join(scratch, "strace.txt")
    for label in group.counted:
        for c in (group.get(label), group.get(label + COMPARED)):
            if c is None or c.failure:
                continue
            remove_tree(out)
            os.makedirs(out)
            os.sync()
            argv = ["strace", "-f", "-qq", "-c", "-o", summary] + c.argv
            with open(log, "wb") as f:
                code = subprocess.call(argv, cwd=out, stdout=f, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, env=c.env)
            try:
                if code != 0:
                    raise checks.CheckFailed("exit code %d" % code)
                c.check(out, log, False)
            except checks.CheckFailed as failure:
                c.failure = "under strace: %s" % failure
                print("  %-24s FAILED: %s" % (c.label, c.failure), file=sys.stderr)
                continue
            finally:
                remove_tree(out)
                if c.names_out and os.path.exists(c.names_out):
                    os.remove(c.names_out)
            c.syscalls = strace_counts(summary)
            print("  %s strace  %-24s %s" % (group.key, c.label, syscall_text(c.syscalls, group)),
                  file=sys.stderr)


def per_entry(syscalls: dict, kind: str, group: Group) -> float:
    calls = sum(syscalls.get(name, 0) for name in COUNTED_CALLS.get(kind, (kind,)))
    return calls / group.facts["entries"]


def syscall_text(syscalls: dict, group: Group) -> str:
    return "futex %.3f, reads %.3f, all %.3f per entry" % (
        per_entry(syscalls, "futex", group), per_entry(syscalls, "reads", group),
        sum(syscalls.values()) / group.facts["entries"])


def syscall_rows(g: Group) -> List[dict]:
    """The calls per entry of ours under strace, against the limits."""
    rows = []
    c = g.get(g.ours)
    if c is None or c.syscalls is None:
        return rows
    twin = g.get(g.ours + COMPARED)
    for kind, limit, what in (("futex", 0.2, "futex calls"), ("reads", 0.1, "read calls")):
        value = per_entry(c.syscalls, kind, g)
        rows.append(dict(label="%s: %s of %s per entry" % (g.key, what, g.ours), group=g.key,
                         value=value, limit=limit, verdict=verdict(value, limit), note="syscalls",
                         compared=per_entry(twin.syscalls, kind, g)
                         if twin is not None and twin.syscalls is not None else None))
    return rows


def target_value(groups: dict, t: Target, compared: bool = False):
    """The ratio of medians; with |compared|, the compared build's programs
    in place of ours (None when the group has no such twins)."""
    g = groups.get(t.group)
    if g is None:
        return None

    def median(label):
        c = g.get(label)
        if compared and c is not None and c.program:
            c = g.get(label + COMPARED)  # None for ours without a twin: no figure.
        return c.median() if c is not None else None

    if compared and not any(g.get(l + COMPARED) for l in [t.ours] + t.against):
        return None
    ours = median(t.ours)
    against = [median(label) for label in t.against]
    if ours is None or any(a is None for a in against):
        return None
    return ours / sum(against)


def target_label(t: Target) -> str:
    against = " + ".join(t.against)
    return "%s: %s / %s" % (t.group, t.ours, against if len(t.against) == 1 else "(%s)" % against)


def verdict(value, limit) -> str:
    if value is None:
        return "FAILED"
    if limit is None:
        return "report"
    return "met" if value <= limit else "MISSED"


def memory_rows(g: Group) -> List[dict]:
    """The peak-memory rows of a group, for ours and a compared twin."""
    rows = []
    for label in (g.ours, g.ours + COMPARED):
        c = g.get(label)
        if c is None or c.failure:
            continue
        bound = g.facts.get("memory_bound")
        if bound:
            rows.append(dict(label="%s: peak memory of %s / bound (%.0f MiB)" % (
                g.key, label, bound / MIB), group=g.key, value=c.peak_rss / bound, limit=1.0,
                verdict=verdict(c.peak_rss / bound, 1.0), note="memory", peak_rss=c.peak_rss))
        if "nodes" in g.facts:
            per_node = c.peak_rss / g.facts["nodes"]
            rows.append(dict(label="%s: peak bytes of %s per XML node" % (g.key, label),
                             group=g.key, value=per_node, limit=XML_BYTES_PER_NODE,
                             verdict=verdict(per_node, XML_BYTES_PER_NODE), note="memory",
                             peak_rss=c.peak_rss))
        elif g.key == "huge-name":
            one = g.get(HUGE_NAME_ONE_THREAD + label[len(g.ours):])
            if one is not None and not one.failure and one.peak_rss:
                ratio = c.peak_rss / one.peak_rss
                rows.append(dict(label="%s: peak memory of %s / %s" % (g.key, label, one.label),
                                 group=g.key, value=ratio, limit=1.1,
                                 verdict=verdict(ratio, 1.1), note="memory",
                                 peak_rss=c.peak_rss))
        elif g.key == "globals":
            per_mib = c.peak_rss / (g.facts["bytes"] / MIB)
            rows.append(dict(label="%s: peak MiB of %s per MiB of script" % (g.key, label),
                             group=g.key, value=per_mib / MIB, limit=None, verdict="report",
                             note="memory", peak_rss=c.peak_rss))
    return rows


def names_output_note(g: Group) -> Optional[str]:
    """Whether every run of every build wrote the same names output (line
    ends aside: a build may end its lines as its platform does)."""
    crcs = [c.outputs for c in g.contenders if c.names_out and not c.failure]
    if not crcs:
        return None
    every = set().union(*crcs)
    return "names output: %s" % ("the same lines in every run of every build" if len(every) == 1
                                 else "%d different contents" % len(every))


def print_tables(groups: dict, results: dict) -> None:
    m = results["machine"]
    print("threads: %s" % ", ".join("%s %s" % kv for kv in m["threads"].items()))
    for g in groups.values():
        ours = g.get(g.ours).median()
        print()
        print(g.title)
        print("  %-32s %9s %9s %9s %8s %10s %12s" % ("contender", "median s", "min", "max",
                                                       "kernel s", "peak MiB", "ours / this"))
        for c in g.contenders:
            if c.failure:
                print("  %-32s FAILED: %s" % (c.label, c.failure))
                continue
            med = c.median()
            print("  %-32s %9.3f %9.3f %9.3f %8.2f %10.1f %12.3f" % (
                c.label, med, min(c.times), max(c.times), statistics.median(c.system_times),
                c.peak_rss / MIB, ours / med if ours else float("nan")))
        note = names_output_note(g)
        if note:
            print("  " + note)
        counted = [c for c in g.contenders if c.syscalls is not None]
        if counted:
            print("  system calls per entry (strace -f -c, one more run of each, every thread):")
            for c in counted:
                print("    %-30s %s" % (c.label, syscall_text(c.syscalls, g)))
    print()
    print("targets (ratios of medians in this run; memory rows: peak against the bound)")
    compared = any(row["compared"] is not None for row in results["targets"])
    line = "  %-66s %8s %9s %-7s%s"
    print((line % ("", "limit", "measured", "", " compared" if compared else "")).rstrip())
    for row in results["targets"]:
        print((line % (
            row["label"], "<= %.2f" % row["limit"] if row["limit"] is not None else "",
            "%.3f" % row["value"] if row["value"] is not None else "-", row["verdict"],
            " %8.3f %s" % (row["compared"], verdict(row["compared"], row["limit"]))
            if row["compared"] is not None else "")).rstrip())
        if "peak_rss" in row:
            print("    peak %.1f MiB%s" % (row["peak_rss"] / MIB, "; compared %.1f MiB" % (
                row["compared_peak_rss"] / MIB) if row.get("compared_peak_rss") else ""))


def thread_counts() -> dict:
    """What each program takes: its variable when set to a count, else the
    cores up to the programs' cap."""
    default = min(os.cpu_count() or 1, MAX_THREADS)
    counts = {}
    for program, variable in THREAD_VARIABLES.items():
        value = os.environ.get(variable, "")
        counts[program] = ("%s=%s" % (variable, value) if value.isdigit() and int(value) > 0 else
                           "%d (the cores, %s unset)" % (default, variable))
    return counts


def machine_facts(data: str) -> dict:
    model = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    fs = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", data], capture_output=True,
                        text=True).stdout.strip()
    repo = os.path.dirname(HERE)
    commit = subprocess.run(["git", "-C", repo, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    load = os.getloadavg()[0]
    return dict(cpu=model, cores=os.cpu_count(), kernel=platform.release(), data_fs=fs,
                commit=commit, date=time.strftime("%Y-%m-%d %H:%M:%S"),
                threads=thread_counts(), load_at_start=load)


def collect(groups: dict, reps: int, scale: str, machine: dict) -> dict:
    results = dict(scale=scale, reps=reps, machine=machine, groups={}, targets=[])
    for g in groups.values():
        results["groups"][g.key] = dict(
            title=g.title, ours=g.ours, facts=g.facts, names_output=names_output_note(g),
            contenders=[dict(label=c.label, command=c.argv, times=c.times, median=c.median(),
                             system_times=c.system_times, peak_rss=c.peak_rss,
                             syscalls=c.syscalls, failure=c.failure) for c in g.contenders])
    for t in TARGETS:
        g = groups.get(t.group)
        if g is None or any(g.get(label) is None for label in [t.ours] + t.against):
            continue
        value = target_value(groups, t)
        results["targets"].append(dict(label=target_label(t), group=t.group, value=value,
                                       limit=t.limit, verdict=verdict(value, t.limit),
                                       note=t.note, compared=target_value(groups, t, True)))
    for g in groups.values():
        rows = memory_rows(g)
        # A compared twin's row joins ours, as the compared column.
        for row in rows:
            if COMPARED not in row["label"]:
                twin = next((r for r in rows if r["label"] == row["label"].replace(
                    g.ours, g.ours + COMPARED, 1) and r is not row), None)
                row["compared"] = twin["value"] if twin else None
                row["compared_peak_rss"] = twin["peak_rss"] if twin else None
                results["targets"].append(row)
        results["targets"] += syscall_rows(g)
    return results


def add_compared(group: Group, bins: dict, other: dict) -> None:
    """Times the other build's programs beside ours, each with its check,
    right after ours."""
    for c in list(group.contenders):
        if c.program is None or not c.twin or c.program not in other:
            continue
        argv = [other[c.program] if a == bins[c.program] else a for a in c.argv]
        twin = Contender(c.label + COMPARED, argv, c.check, env=c.env, names_out=c.names_out)
        group.contenders.insert(group.contenders.index(c) + 1, twin)


# The workload that a group of --only other than a workload's own name times.
WORKLOAD_OF = {"pack": "assets"}


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="the generated workloads")
    parser.add_argument("--bin-dir", required=True, help="holds Packrift and Glazemill")
    parser.add_argument("--tools-dir", required=True, help="holds inflate_floor and floor")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--only", default="assets,pack,names,textures,harvest")
    parser.add_argument("--results", help="where JSON and chart go (default DATA/results)")
    parser.add_argument("--name", help="the results' file name stem (default bench-SCALE)")
    parser.add_argument("--wine-bin-dir",
                        help="the Windows build, whose Packrift.exe runs on the assets under "
                             "wine (a server already running)")
    parser.add_argument("--compare-bin-dir",
                        help="another build of the programs, timed beside ours in the same "
                             "rounds as \"<ours> [compared]\" (a before/after pair)")
    parser.add_argument("--compare-wine-bin-dir", help="another Windows build, likewise")
    args = parser.parse_args(argv)
    data = os.path.abspath(args.data)  # The contenders run in a directory of their own.

    def find(directory, name):
        for candidate in (os.path.join(directory, name),
                          os.path.join(directory, "extractor", name),
                          os.path.join(directory, "converter", name)):
            if os.path.isfile(candidate):
                return os.path.abspath(candidate)
        parser.error("%s not found in %s" % (name, directory))

    bins = dict(Packrift=find(args.bin_dir, "Packrift"), Glazemill=find(args.bin_dir, "Glazemill"),
                inflate_floor=find(args.tools_dir, "inflate_floor"),
                floor=find(args.tools_dir, "floor"))
    if args.wine_bin_dir:
        bins["Packrift.exe"] = find(args.wine_bin_dir, "Packrift.exe")
    workloads = [w for w in args.only.split(",") if w]
    # The pack group packs the assets' tree.
    with open(os.path.join(data, WORKLOAD_OF.get(workloads[0], workloads[0]), "stamp.json")) as f:
        scale = json.load(f)["scale"]
    # On the workloads' file system, and the run's own: two runs may share
    # the workloads.
    scratch = os.path.join(data, "scratch-%d" % os.getpid())
    groups = {}
    for workload in workloads:
        made = {"assets": lambda: [assets_group(data, bins, scratch)],
                "pack": lambda: [pack_group(data, bins)],
                "names": lambda: names_groups(data, bins),
                "textures": lambda: [textures_group(data, bins)],
                "harvest": lambda: harvest_groups(data, bins, scratch)}[workload]()
        for g in made:
            groups[g.key] = g
    other = {}
    if args.compare_bin_dir:
        other = {name: find(args.compare_bin_dir, name) for name in ("Packrift", "Glazemill")}
    if args.compare_wine_bin_dir:
        other["Packrift.exe"] = find(args.compare_wine_bin_dir, "Packrift.exe")
    for g in groups.values():
        add_compared(g, bins, other)
    os.makedirs(scratch, exist_ok=True)
    machine = machine_facts(data)
    for g in groups.values():
        print("== %s" % g.title, file=sys.stderr)
        run_group(g, args.reps, scratch)
        count_syscalls(g, scratch)
    shutil.rmtree(scratch, ignore_errors=True)

    results = collect(groups, args.reps, scale, machine)
    results["machine"]["load_at_end"] = os.getloadavg()[0]
    print_tables(groups, results)
    out_dir = os.path.abspath(args.results or os.path.join(data, "results"))
    os.makedirs(out_dir, exist_ok=True)
    stem = os.path.join(out_dir, args.name or "bench-%s" % scale)
    with open(stem + ".json", "w") as f:
        json.dump(results, f, indent=1)
    chart.draw(results, stem + ".png")
    print()
    print("results: %s.json, chart: %s.png" % (stem, stem))
    return 0 if all(c.failure is None for g in groups.values() for c in g.contenders) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
