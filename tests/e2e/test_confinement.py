"""What already stands in the folder a run writes into: links and hard links
at output names, directories on the output path that are links, the run's
own files under the names of its entries, Windows device names, and names
that the name-file format cannot hold.

Every row runs in a work folder with a folder outside/ beside it. The row
stages links, hard links or files in both, runs the program in work/ and
compares the exact output, the whole work tree afterwards and the outside
tree, which must not change. Link rows run wherever the test can make links
(under wine the staged links are Unix links, which wine follows itself);
device rows run in the Windows build only.
"""

import os
from dataclasses import dataclass, field
from pathlib import Path
from typing import Optional

import pytest

from fixtures import (KEPT, OPEN_ERROR, UNSAFE, Entry, fallback_name, name_file_bytes, printed,
                      progress, reason, vt7a)
from tex_fixtures import pixels, swapped, tex, tga

DUMP_ERROR = b"  error dumping TGA"


@dataclass(frozen=True)
class Link:
    """A symbolic link with this target text."""
    target: str


@dataclass(frozen=True)
class Hard:
    """A second name (hard link) of the file staged at this root-relative path."""
    of: str


DIR = "directory"


def stage(root: Path, items: dict) -> None:
    for rel, what in items.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        if what == DIR:
            path.mkdir(exist_ok=True)
        elif isinstance(what, Link):
            os.symlink(what.target, path)
        elif isinstance(what, Hard):
            os.link(root / what.of, path)
        else:
            path.write_bytes(what)


def snapshot(root: Path) -> dict:
    """Every name below root: a Link, DIR or the file's bytes. Links are not followed."""
    tree = {}
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            path = Path(top) / name
            rel = path.relative_to(root).as_posix()
            if path.is_symlink():
                tree[rel] = Link(os.readlink(path))
            elif path.is_dir():
                tree[rel] = DIR
            else:
                tree[rel] = path.read_bytes()
    return tree


def with_parents(tree: dict) -> dict:
    """|tree| with DIR added for every directory its names lie in."""
    full = dict(tree)
    for rel in tree:
        parts = rel.split("/")
        for i in range(1, len(parts)):
            full.setdefault("/".join(parts[:i]), DIR)
    return full


@dataclass
class Outcome:
    failures: list  # Per entry, in order: the line after its progress line, or None.
    written: dict = field(default_factory=dict)  # Root-relative names the run leaves changed.


OWN_FILE = "is the archive being read, a name file or the names output file"


def own_file(path: str, more: int = 0) -> bytes:
    """The reason lines of entries refused as one of the run's own files: the
    first by its path, the `more` after it in the same archive counted."""
    lines = ["Packrift: %s: %s" % (path, OWN_FILE)]
    if more:
        lines.append("Packrift: %d more file%s not written: %s" % (more, "s" * (more > 1), OWN_FILE))
    return printed(*lines)


@dataclass
class Row:
    """One Packrift run over work/x.vt7a, whose named entries are named
    through work/n.txt; an entry without a name gets its fallback name. Under
    wine the row expects `wine` where it is given, else `outcome`."""
    id: str
    stage: dict
    entries: list
    outcome: Outcome
    wine: Optional[Outcome] = None
    only: Optional[str] = None
    extra_args: tuple = ()
    stderr: bytes = b""  # The reason lines on standard error.
    wine_stderr: Optional[bytes] = None  # Under wine, when they differ.


def output_name(entry: Entry) -> bytes:
    if entry.name is None:
        return fallback_name("x.vt7a", entry.hash_value)
    return entry.name.encode() if isinstance(entry.name, str) else entry.name


V = b"victim content"
KEEP = b"the user's own content"
FALLBACK = "work/" + fallback_name("x.vt7a", 0x77).decode()

# Under wine the staged links are Unix links. Wine follows a link to a file
# without showing it as a reparse point, and removing such a name there
# removes the link's target: the Windows build refuses the name ("wine"
# outcomes) where the POSIX build replaces the link. Links to directories
# wine shows as reparse points, and the directory rows hold in both builds.
ROWS = [
    # --- Links at the output name ---
    Row("link at entry name",
        {"outside/x": V, "work/victim.txt": Link("../outside/x")},
        [Entry(b"new", name="victim.txt")],
        Outcome([], {"work/victim.txt": b"new"}),
        wine=Outcome([OPEN_ERROR])),
    Row("dangling link at entry name",
        {"outside/keep": KEEP, "work/victim.txt": Link("../outside/gone")},
        [Entry(b"new", name="victim.txt")],
        Outcome([], {"work/victim.txt": b"new"}),
        wine=Outcome([OPEN_ERROR]), wine_stderr=printed("Packrift: victim.txt: File exists")),
    Row("link at fallback name",
        {"outside/x": V, FALLBACK: Link("../outside/x")},
        [Entry(b"new", hash=0x77)],
        Outcome([], {FALLBACK: b"new"}),
        wine=Outcome([OPEN_ERROR])),
    Row("link to a directory at entry name",
        {"outside/d/keep": KEEP, "work/victim": Link("../outside/d")},
        [Entry(b"new", name="victim")],
        Outcome([], {"work/victim": b"new"}),
        wine=Outcome([OPEN_ERROR]), wine_stderr=reason("Packrift", "victim", "is a directory")),
    Row("hard link at entry name",
        {"outside/mine.txt": KEEP, "work/out.txt": Hard("outside/mine.txt")},
        [Entry(b"new", name="out.txt")],
        Outcome([], {"work/out.txt": b"new"})),
    Row("file with one link truncated",
        {"work/out.txt": b"a much longer old content"},
        [Entry(b"new", name="out.txt")],
        Outcome([], {"work/out.txt": b"new"})),
    # --- Directories on the output path that are links ---
    Row("directory link inside",
        {"work/graphics-hd/old.tex": KEEP, "work/graphics": Link("graphics-hd")},
        [Entry(b"hd", name="graphics/new.tex"), Entry(b"deep", name="graphics/sub/deeper.tex")],
        Outcome([], {"work/graphics-hd/new.tex": b"hd",
                     "work/graphics-hd/sub/deeper.tex": b"deep"})),
    Row("directory link to the folder itself",
        {"work/here": Link(".")},
        [Entry(b"a", name="here/a.txt")],
        Outcome([], {"work/a.txt": b"a"})),
    Row("directory link outside",
        {"outside/keep": KEEP, "work/out": Link("../outside")},
        [Entry(b"escaped", name="out/y.txt"), Entry(b"escaped", name="out/a/b/z.txt"),
         Entry(b"after", name="after.txt")],
        Outcome([UNSAFE, UNSAFE], {"work/after.txt": b"after"})),
    Row("directory link outside, deeper",
        {"outside/keep": KEEP, "work/mods/real/keep": KEEP,
         "work/mods/real/out": Link("../../../outside")},
        [Entry(b"escaped", name="mods/real/out/y.txt"), Entry(b"inside", name="mods/real/z.txt")],
        Outcome([UNSAFE], {"work/mods/real/z.txt": b"inside"})),
    Row("dangling directory link",
        {"outside/keep": KEEP, "work/out": Link("../outside/gone")},
        [Entry(b"escaped", name="out/y.txt")],
        Outcome([UNSAFE]),
        # Wine shows nothing at all at a dangling Unix link: the directory
        # cannot be made there, and nothing is written.
        wine=Outcome([OPEN_ERROR]), wine_stderr=printed("Packrift: out/y.txt: File not found")),
    # --- The same, relative to the output folder ---
    Row("directory link inside the output folder",
        {"work/out/gfx-hd/old.tex": KEEP, "work/out/gfx": Link("gfx-hd")},
        [Entry(b"hd", name="gfx/new.tex")],
        Outcome([], {"work/out/gfx-hd/new.tex": b"hd"}),
        extra_args=("/outdir=out",)),
    Row("directory link from the output folder to the folder above",
        {"work/keep.txt": KEEP, "work/out/up": Link("..")},
        [Entry(b"escaped", name="up/keep.txt"), Entry(b"after", name="after.txt")],
        Outcome([UNSAFE], {"work/out/after.txt": b"after"}),
        extra_args=("/outdir=out",)),
    Row("directory link from the output folder outside",
        {"outside/keep": KEEP, "work/out/esc": Link("../../outside")},
        [Entry(b"escaped", name="esc/y.txt")],
        Outcome([UNSAFE]),
        extra_args=("/outdir=out",)),
    Row("own files in the output folder",
        {},
        [Entry(b"overwrite", name="x.vt7a"), Entry(b"overwrite", name="n.txt"),
         Entry(b"after", name="after.txt")],
        Outcome([OPEN_ERROR, OPEN_ERROR], {"work/after.txt": b"after"}),
        extra_args=("/outdir=../work",),
        stderr=own_file("../work/x.vt7a", more=1)),
    # --- The run's own files ---
    Row("entry named like the archive",
        {},
        [Entry(b"overwrite", name="x.vt7a"), Entry(b"after", name="after.txt")],
        Outcome([OPEN_ERROR], {"work/after.txt": b"after"}), stderr=own_file("x.vt7a")),
    Row("entry named like the name file",
        {},
        [Entry(b"overwrite", name="n.txt"), Entry(b"after", name="after.txt")],
        Outcome([OPEN_ERROR], {"work/after.txt": b"after"}), stderr=own_file("n.txt")),
    Row("entry named like the second name file",
        {"work/m.txt": name_file_bytes(["m.txt"])},
        [Entry(b"overwrite", name="m.txt"), Entry(b"after", name="after.txt")],
        Outcome([OPEN_ERROR], {"work/after.txt": b"after"}),
        extra_args=("/names=m.txt",), stderr=own_file("m.txt")),
    Row("hard link to the name file",
        {"work/alias.txt": Hard("work/n.txt")},
        [Entry(b"overwrite", name="alias.txt")],
        Outcome([OPEN_ERROR]), stderr=own_file("alias.txt")),
    Row("own files through a directory link",
        {"work/here": Link(".")},
        [Entry(b"overwrite", name="here/n.txt"), Entry(b"overwrite", name="here/x.vt7a")],
        Outcome([OPEN_ERROR, OPEN_ERROR]), stderr=own_file("here/n.txt", more=1)),
    Row("entry named like the names output file",
        {},
        [Entry(b'<r><hotspot-poly name="door"/></r>', name="e.xml"),
         Entry(b"\0" * 65536, name="h.txt")],
        Outcome([None, OPEN_ERROR], {"work/e.xml": b'<r><hotspot-poly name="door"/></r>',
                                     "work/h.txt": printed("door.xml")}),
        extra_args=("/generatenames=h.txt",), stderr=own_file("h.txt")),
    Row("link at an entry name to the archive",
        {"work/alias.vt7a": Link("x.vt7a")},
        [Entry(b"new", name="alias.vt7a"), Entry(b"after", name="after.txt")],
        Outcome([], {"work/alias.vt7a": b"new", "work/after.txt": b"after"}),
        wine=Outcome([OPEN_ERROR], {"work/after.txt": b"after"}),
        wine_stderr=own_file("alias.vt7a")),
    # --- Names ending in "/." name the file before it ---
    Row("name ending in /. with a link at it",
        {"outside/x": V, "work/d": Link("../outside/x")},
        [Entry(b"new", name="d/.")],
        Outcome([], {"work/d": b"new"}),
        wine=Outcome([OPEN_ERROR])),
    Row("name ending in /. kept",
        {"work/d": KEEP},
        [Entry(b"new", name="d/."), Entry(b"after", name="after.txt")],
        Outcome([KEPT], {"work/after.txt": b"after"}),
        extra_args=("/keep",)),
    # --- A link to a file inside, where a directory of the path should be ---
    Row("link to a file on the path",
        {"work/t.txt": KEEP, "work/f": Link("t.txt")},
        [Entry(b"x", name="f/x.bin"), Entry(b"after", name="after.txt")],
        Outcome([OPEN_ERROR], {"work/after.txt": b"after"}),
        stderr=reason("Packrift", "f/x.bin", "not a directory")),
    Row("link to a file on the path, tested",
        {"work/t.txt": KEEP, "work/f": Link("t.txt")},
        [Entry(b"x", name="f/x.bin")],
        Outcome([]),
        extra_args=("/test",)),
    # --- Windows device names ---
    Row("device names",
        {},
        [Entry(b"%d" % i, name=name) for i, name in enumerate(
            ["nul.xml", "sub/nul.txt", "aux.tex", "com1.dat", "CON", "Lpt9.x", "prn .txt",
             "conout$", "null.txt"])],
        Outcome([UNSAFE] * 8, {"work/null.txt": b"8"}),
        only="windows"),
    Row("device names are ordinary files on POSIX",
        {},
        [Entry(b"1", name="nul.xml"), Entry(b"2", name="sub/nul.txt"),
         Entry(b"3", name="aux.tex"), Entry(b"4", name="com1.dat")],
        Outcome([], {"work/nul.xml": b"1", "work/sub/nul.txt": b"2", "work/aux.tex": b"3",
                     "work/com1.dat": b"4"}),
        only="posix"),
]


def expected_lines(row: Row, outcome: Outcome) -> list:
    failures = outcome.failures + [None] * (len(row.entries) - len(outcome.failures))
    lines = [b"x.vt7a"]
    for entry, failure in zip(row.entries, failures):
        lines.append(progress(entry, output_name(entry)))
        if failure is not None:
            lines.append(failure)
    return lines


@pytest.mark.parametrize("row", [pytest.param(r, id=r.id) for r in ROWS])
def test_what_stands_in_the_folder(packrift, tmp_path, row):
    if row.only == "windows" and not packrift.is_windows:
        pytest.skip("device names are reserved in the Windows build only")
    if row.only == "posix" and packrift.is_windows:
        pytest.skip("the Windows build refuses device names")
    work = tmp_path / "work"
    names = [entry.name for entry in row.entries if entry.name is not None]
    inputs = {"work/x.vt7a": vt7a(row.entries), "work/n.txt": name_file_bytes(names),
              "outside": DIR}
    stage(tmp_path, inputs)
    stage(tmp_path, row.stage)
    before = snapshot(tmp_path)
    outcome = row.wine if packrift.is_windows and row.wine is not None else row.outcome

    result = packrift.run(["x.vt7a", "/names=n.txt", *row.extra_args], cwd=work)
    failed = any(failure not in (None, KEPT) for failure in outcome.failures)
    stderr = row.wine_stderr if packrift.is_windows and row.wine_stderr is not None else row.stderr
    assert (result.code, result.stderr) == (1 if failed else 0, stderr)
    assert result.stdout == printed(*expected_lines(row, outcome))
    after = snapshot(tmp_path)
    assert {k: v for k, v in after.items() if k.startswith("outside")} == \
        {k: v for k, v in before.items() if k.startswith("outside")}
    assert after == with_parents({**before, **outcome.written})


def run_in_folder(program, tmp_path, items, args, stderr=b""):
    """Stages |items| (root-relative) and runs |program| in work/ with |args|;
    checks that standard error is |stderr|; returns the result and the tree
    before the run."""
    stage(tmp_path, {"outside": DIR, "work": DIR, **items})
    before = snapshot(tmp_path)
    result = program.run(args, cwd=tmp_path / "work")
    assert result.stderr == stderr
    return result, before


# --- A names output file that is the name file -------------------------------

NAMES = name_file_bytes(["a.txt"])


@pytest.mark.parametrize("names, target, items", [
    (["n.txt"], "n.txt", {}),
    (["n.txt"], "./n.txt", {}),
    (["sub/../n.txt"], "n.txt", {"work/sub": DIR}),
    (["n.txt"], "alias.txt", {"work/alias.txt": Hard("work/n.txt")}),
    (["n.txt"], "link.txt", {"work/link.txt": Link("n.txt")}),
    (["n.txt", "m.txt"], "m.txt", {"work/m.txt": NAMES}),
], ids=["same path", "dot segment", "parent segment", "hard link", "link", "second name file"])
def test_names_output_that_is_the_name_file_is_refused(packrift, tmp_path, names, target, items):
    items = {"work/n.txt": NAMES, "work/x.vt7a": vt7a([Entry(b"a", name="a.txt")]), **items}
    args = ["x.vt7a", *("/names=" + name for name in names), "/generatenames=" + target]
    result, before = run_in_folder(packrift, tmp_path, items, args)
    assert (result.code, result.stdout) == (1, printed("error writing to " + target))
    assert snapshot(tmp_path) == before


# --- Glazemill's output name ------------------------------------------------

TEXTURE = tex(pixels(2, 1), 2, 1)
IMAGE = tga(2, 1, swapped(pixels(2, 1)))


@pytest.mark.parametrize("items, wine_line, wine_stderr", [
    ({"outside/x": V, "work/t.tex.tga": Link("../outside/x")}, DUMP_ERROR, b""),
    ({"outside/keep": KEEP, "work/t.tex.tga": Link("../outside/gone")}, DUMP_ERROR,
     printed("Glazemill: t.tex.tga: File exists")),
    ({"outside/mine": KEEP, "work/t.tex.tga": Hard("outside/mine")}, None, b""),
], ids=["link", "dangling link", "hard link"])
def test_glazemill_output_name(glazemill, tmp_path, items, wine_line, wine_stderr):
    result, before = run_in_folder(glazemill, tmp_path, {"work/t.tex": TEXTURE, **items}, ["t.tex"],
                                   wine_stderr if glazemill.is_windows else b"")
    if glazemill.is_windows and wine_line is not None:
        # Wine shows a Unix link as no reparse point, and removing the name
        # there removes the target: the image is not made.
        assert (result.code, result.stdout) == (1, printed("t.tex", wine_line))
        assert snapshot(tmp_path) == before
        return
    assert (result.code, result.stdout) == (0, printed("t.tex"))
    assert snapshot(tmp_path) == {**before, "work/t.tex.tga": IMAGE}


# --- Names that the name-file format cannot hold -----------------------------

# Each reference makes a candidate with that byte. The reader of a name file
# splits at LF, drops CR and stops at 0x1A, so those three can never name a
# file and are left out; every other byte, ESC and BEL included, is kept.
BREAKING_XML = (b'<r><hotspot-poly name="a&#26;b"/><hotspot-poly name="c&#10;d"/>'
                b'<hotspot-poly name="e&#13;f"/><hotspot-poly name="g&#27;]0;t&#7;h"/>'
                b'<hotspot-poly name="ok"/></r>')
KEPT_CANDIDATES = [b"loc/g\x1b]0;t\x07h.xml", b"loc/ok.xml"]


@pytest.mark.parametrize("to_console", [False, True], ids=["file", "standard output"])
def test_candidates_that_break_the_name_file_format_are_left_out(packrift, workdir, to_console):
    entry = Entry(BREAKING_XML, name="loc/e.xml")
    (workdir / "x.vt7a").write_bytes(vt7a([entry]))
    (workdir / "n.txt").write_bytes(name_file_bytes(["loc/e.xml"]))
    target = "" if to_console else "h.txt"
    result = packrift.run(["x.vt7a", "/names=n.txt", "/generatenames=" + target], cwd=workdir)
    assert (result.code, result.stderr) == (0, b"")
    lines = [b"x.vt7a", progress(entry, "loc/e.xml")]
    if to_console:
        assert result.stdout == printed(*lines, *KEPT_CANDIDATES)
    else:
        assert result.stdout == printed(*lines)
        assert (workdir / "h.txt").read_bytes() == printed(*KEPT_CANDIDATES)
