"""Packrift on one thread against Packrift on many: where the workers make
the files of entries that meet no other output, and the entries that do
meet one (the same name twice, a file where another needs a directory, a
location file that a harvest reads, a link on the way, a file already
there) are made in order, both runs print the same bytes, exit alike and
leave the same tree: every file's bytes and mode, every directory, the
names output."""

import os
import random
import stat
from pathlib import Path

import pytest

from fixtures import Entry, name_file_bytes, script_bytes as script, vt7a, write_file

THREADS = ["4", "16"]


def location(graphics):
    return b"<location><graphics-location>%s</graphics-location></location>" % graphics


def xml_naming(name):
    """XML whose harvest names an object and, through the graphics location
    that the location file gives, an animation."""
    return b'<room><object>%s</object><graphic name="%s_anim"/></room>' % (name, name)


def interacting_entries(windows):
    """Entries that meet one another, each case once."""
    cases = [
        # The same file twice: the later one replaces the earlier.
        Entry(b"first twin", name="twins/t.bin"),
        Entry(b"second twin", name="twins/./t.bin", packed=True),
        # A file where a later entry needs a directory, and the reverse.
        Entry(b"a file named d", name="clash/d"),
        Entry(b"below d", name="clash/d/x.bin"),
        Entry(b"below e", name="clash/e/x.bin"),
        Entry(b"a file named e", name="clash/e"),
        # A location file written after, and before, the files it serves.
        Entry(script(["look-well"]), name="loc/well/talk.joey", packed=True),
        Entry(location(b"well_day"), name="loc/well/well.xml"),
        Entry(xml_naming(b"bucket"), name="loc/well/props.xml"),
        Entry(location(b"well_night"), name="loc/well/well.xml", packed=True),
        Entry(script(["look-rope"]), name="loc/well/more.joey"),
        # A location file that was there before the run and is not written.
        Entry(script(["look-gate"]), name="loc/gate/talk.joey"),
        # Damaged entries among them.
        Entry(b"x" * 40, name="bad/stream.bin", stored=b"\x78\x9c not deflate", packed=True),
        Entry(b"", name="bad/far.bin", offset=0x7FFFFFF0, size=10),
        # Names already on disk: replaced, or standing in the way.
        Entry(b"new over old", name="there/old.bin"),
        Entry(b"blocked", name="there/file/below.bin"),
    ]
    if windows:
        # Names that differ only in case name one file there.
        cases += [Entry(b"upper", name="case/Name.txt"), Entry(b"lower", name="case/name.TXT")]
    return cases


def filler(count, seed):
    rng = random.Random(seed)
    entries = []
    for i in range(count):
        data = bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 3000)))
        name = "fill/%d/%d.%s" % (i % 13, i, rng.choice(["bin", "xml", "joey", "txt"]))
        if name.endswith(".xml"):
            data = xml_naming(b"thing%d" % i)
        elif name.endswith(".joey"):
            data = script(["look-%d" % i])
        entries.append(Entry(data, name=name, packed=rng.random() < 0.6))
    return entries


def mixed_entries(windows):
    """The interacting cases spread among many lone entries, so that both
    kinds share batches and workers."""
    lone = filler(900, seed=7)
    cases = interacting_entries(windows)
    # The cases keep their order among themselves.
    places = sorted(random.Random(11).sample(range(len(lone)), len(cases)))
    entries = []
    for i, entry in enumerate(lone):
        while cases and places and places[0] == i:
            entries.append(cases.pop(0))
            places.pop(0)
        entries.append(entry)
    return entries


def prepare(cwd: Path, entries, link):
    write_file(cwd / "x.vt7a", vt7a(entries))
    names = sorted({e.name for e in entries}, key=lambda n: n.encode())
    write_file(cwd / "n.txt", name_file_bytes(names + ["alias/f.bin", "real/f.bin", "alias/g.bin",
                                                          "real/g.bin"]))
    write_file(cwd / "out/there/old.bin", b"old")
    write_file(cwd / "out/there/file", b"a file in the way")
    write_file(cwd / "out/loc/gate/gate.xml", location(b"gate_day"))
    if link:
        (cwd / "out/real").mkdir(parents=True)
        os.symlink("real", cwd / "out/alias")
        # The name twice, so in order, then the same file by the link: one
        # batch, whose worker would make the last one first but for the
        # link.
        write_file(cwd / "y.vt7a", vt7a([Entry(b"by the name", name="real/f.bin"),
                                         Entry(b"again by the name", name="real/f.bin"),
                                         Entry(b"by the link", name="alias/f.bin"),
                                         *filler(300, seed=3)]))
        # And the reverse, where only names in order go by the link: the
        # name by the link twice, then the file by its own name, which
        # meets no other name.
        write_file(cwd / "z.vt7a", vt7a([Entry(b"by the link", name="alias/g.bin"),
                                         Entry(b"again by the link", name="alias/g.bin"),
                                         Entry(b"by its name", name="real/g.bin"),
                                         *filler(300, seed=5)]))


def tree(root: Path):
    """Every file (bytes and mode), link and directory below |root|."""
    found = {}
    for path in sorted(root.rglob("*")):
        rel = path.relative_to(root).as_posix()
        info = os.lstat(path)
        if stat.S_ISLNK(info.st_mode):
            found[rel] = ("link", os.readlink(path))
        elif stat.S_ISDIR(info.st_mode):
            found[rel] = ("dir",)
        else:
            found[rel] = ("file", stat.S_IMODE(info.st_mode), path.read_bytes())
    return found


def run_all(packrift, workdir, threads, args, link, entries):
    cwd = workdir / ("t" + threads)
    prepare(cwd, entries, link)
    result = packrift.run(args, cwd, env={"PACKRIFT_THREADS": threads})
    return result.stdout, result.stderr, result.code, tree(cwd / "out")


@pytest.mark.parametrize("threads", THREADS)
@pytest.mark.parametrize("mode", ["plain", "generatenames", "keep"])
def test_many_threads_make_what_one_thread_makes(packrift, workdir, threads, mode):
    args = ["*.vt7a", "/names=n.txt", "/outdir=out"]
    if mode == "generatenames":
        args.append("/generatenames=out/found.txt")
    if mode == "keep":
        args.append("/keep")
    link = not packrift.is_windows
    entries = mixed_entries(packrift.is_windows)
    one = run_all(packrift, workdir, "1", args, link, entries)
    many = run_all(packrift, workdir, threads, args, link, entries)
    assert one[2] == 1, one[1]  # The damaged entries and the clashes fail.
    assert many[0] == one[0]
    assert many[1:] == one[1:]
    files = one[3]
    # The cases came out as one thread makes them.
    assert files["twins/t.bin"][2] == (b"first twin" if mode == "keep" else b"second twin")
    assert files["clash/d"][2] == b"a file named d"
    assert files["clash/e"] == ("dir",)
    if mode == "keep":
        assert files["there/old.bin"][2] == b"old"
    else:
        assert files["there/old.bin"][2] == b"new over old"
    if link:
        kept_first = mode == "keep"
        assert files["real/f.bin"][2] == (b"by the name" if kept_first else b"by the link")
        assert files["real/g.bin"][2] == (b"by the link" if kept_first else b"by its name")
    if mode == "generatenames":
        found = files["found.txt"][2]
        for name in (b"bucket.xml", b"well_day/animation/bucket_anim", b"well_night",
                     b"gate_day"):
            assert name in found, name
