"""Packrift /pack=: a folder made into an archive, alone or as a patch of an
original archive (/base=), and an extraction packed back byte for byte.

Archives here are built with gaps between their data, header words that are
not 0, packed entries at zlib levels other than the packer's, stored, empty
and damaged entries, speech names and entries without names, so that a pack
against the original has to keep everything it does not change. Every case
that packs runs with files held whole and with everything streamed
(PG_STREAM_THRESHOLD=0), and both must give the same bytes.
"""

import os
import random
import signal
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path

import pytest

from fixtures import (PACKRIFT_USAGE, as_bytes, fallback_name, hash_key, line_hash, lines_of,
                      printed, read_tree, write_file, write_name_file)

MODES = [pytest.param({}, id="held"), pytest.param({"PG_STREAM_THRESHOLD": "0"}, id="streamed")]
KEPT = "    kept"
STORED = "    stored"
NOBODY = 65534


@pytest.fixture
def posix_only(packrift):
    if packrift.is_windows:
        pytest.skip("links, named pipes, resource limits and signals as POSIX has them")


def u32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def damaged_stream(data):
    stream = bytearray(zlib.compress(data, 9))
    stream[len(stream) // 2] ^= 0xFF
    return bytes(stream)


class Archive:
    """An archive laid out by hand: (hash, size, packed_size, stored bytes)
    per entry in directory order, the data in another order with gaps."""

    def __init__(self, vsa=False, words=(0, 0)):
        self.vsa = vsa
        self.words = words
        self.entries = []

    def add(self, hash_value, data, packed=False, level=6, stored=None):
        if stored is None:
            stored = zlib.compress(data, level) if packed and not self.vsa else data
        packed_size = len(stored) if packed and not self.vsa else 0
        self.entries.append((hash_value & 0xFFFFFFFF, len(data), packed_size, stored))

    def build(self, rng=None, gaps=False):
        header = 8 if self.vsa else 16
        entry_size = 12 if self.vsa else 16
        start = header + entry_size * len(self.entries)
        order = list(range(len(self.entries)))
        if rng is not None:
            rng.shuffle(order)
        offsets, blob = {}, bytearray()
        for i in order:
            if gaps:
                blob += rng.randbytes(rng.choice((0, 1, 7, 300)))
            offsets[i] = start + len(blob)
            blob += self.entries[i][3]
        if gaps:
            blob += rng.randbytes(5)
        out = bytearray(b"AUFS" if self.vsa else b"VT7A")
        if not self.vsa:
            out += u32(self.words[0]) + u32(self.words[1])
        out += u32(len(self.entries))
        for i, (h, size, packed_size, _) in enumerate(self.entries):
            out += u32(h) + u32(offsets[i]) + u32(size)
            if not self.vsa:
                out += u32(packed_size)
        return bytes(out + blob)


def parse(archive):
    """(vsa, words, [(hash, offset, size, packed_size)]) of an archive's bytes."""
    vsa = archive[:4] == b"AUFS"
    if vsa:
        count, = struct.unpack_from("<I", archive, 4)
        return True, (0, 0), [struct.unpack_from("<III", archive, 8 + 12 * i) + (0,)
                              for i in range(count)]
    words = struct.unpack_from("<II", archive, 4)
    count, = struct.unpack_from("<I", archive, 12)
    return False, words, [struct.unpack_from("<IIII", archive, 16 + 16 * i) for i in range(count)]


def random_archive(seed, vsa=False):
    """An archive of every kind of entry, and the name-file lines of those named."""
    rng = random.Random(seed)
    archive = Archive(vsa, words=(rng.getrandbits(32), rng.getrandbits(32)))
    names, hashes = [], set()
    for i in range(rng.randint(8, 20)):
        kind = rng.choice(["named", "speech", "unnamed"])
        if kind == "named":
            name = "dir%d/sub/file%d.%s" % (i % 3, i, rng.choice(["xml", "joey", "tex"]))
        elif kind == "speech":
            name = "audio/speech/line%d.ogg" % i
        else:
            name = None
        h = line_hash(name) if name else rng.getrandbits(32)
        if h in hashes:
            continue
        hashes.add(h)
        if name:
            names.append(name)
        shape = rng.choice(["packed", "stored", "empty", "random", "damaged"])
        data = (b"<entry %d/>\n" % i) * rng.randint(1, 400)
        if shape == "packed":
            archive.add(h, data, packed=True, level=rng.choice([1, 6, 9]))
        elif shape == "stored":
            archive.add(h, data)
        elif shape == "empty":
            archive.add(h, b"")
        elif shape == "random":
            archive.add(h, rng.randbytes(rng.randint(1, 3000)), packed=rng.random() < 0.5)
        else:
            archive.add(h, data, packed=True, stored=damaged_stream(data))
    if rng.random() < 0.5:
        archive.entries.sort(key=lambda e: e[0])
    return archive.build(rng, gaps=True), names


def entry_names(archive_name, archive, names):
    """The name of each entry as an extraction with `names` writes it, in directory order."""
    by_hash = {line_hash(n): n for n in names}
    return [by_hash.get(h, fallback_name(archive_name, h).decode()) for h, *_ in parse(archive)[2]]


def extract(packrift, cwd, archive, folder, names, env=None):
    args = [archive, "/outdir=" + folder]
    if names:
        write_name_file(cwd / "names.txt", names)
        args.append("/names=names.txt")
    packrift.run(args, cwd=cwd, env=env)


def content_of(archive, entry):
    _, offset, size, packed_size = entry
    stored = archive[offset:offset + (packed_size or size)]
    if packed_size:
        try:
            return zlib.decompress(stored)
        except zlib.error:
            return stored
    return stored


def assert_compact(archive, tree, store_only=False):
    """A pack without a base: words 0, ascending hashes, data in that order
    without gaps, each entry deflated at level 6 where that is smaller."""
    vsa, words, entries = parse(archive)
    assert words == (0, 0)
    assert [e[0] for e in entries] == sorted(e[0] for e in entries)
    position = (8 if vsa else 16) + (12 if vsa else 16) * len(entries)
    for h, offset, size, packed_size in entries:
        assert offset == position
        data = content_of(archive, (h, offset, size, packed_size))
        packed = zlib.compress(data, 6)
        if vsa or store_only or len(packed) >= len(data):
            assert packed_size == 0
        else:
            assert archive[offset:offset + packed_size] == packed
        position += packed_size or size
    assert position == len(archive)
    assert sorted(len(d) for d in tree.values()) == sorted(e[2] for e in entries)


def pack_lines(archive_name, items):
    """The lines of a pack: the archive's path, then each entry's line and its note."""
    lines = [archive_name]
    for key, name, note in items:
        lines.append("  %s%s" % (key, "" if name is None else " " + name))
        if note:
            lines.append(note)
    return printed(*lines)


ROUND_TRIPS = [(seed, vsa) for seed in range(6) for vsa in (False, True)]


@pytest.mark.parametrize("env", MODES)
@pytest.mark.parametrize("seed,vsa", ROUND_TRIPS)
def test_round_trip(packrift, workdir, seed, vsa, env):
    name = "a.vsa" if vsa else "a.vt7a"
    original, names = random_archive(seed, vsa)
    write_file(workdir / name, original)
    extract(packrift, workdir, name, "x", names)
    tree = read_tree(workdir / "x")
    out = "b.vsa" if vsa else "b.vt7a"
    result = packrift.run(["/pack=" + out, "x", "/base=" + name], cwd=workdir, env=env)
    keys = [hash_key(e[0]) for e in parse(original)[2]]
    expected = pack_lines(out, [(k, n, KEPT) for k, n in zip(keys, entry_names(name, original, names))])
    assert (result.stdout, result.stderr, result.code) == (expected, b"", 0)
    assert (workdir / out).read_bytes() == original
    # Without the base: a compact archive whose extraction is the folder.
    result = packrift.run(["/pack=c" + out[1:], "x"], cwd=workdir, env=env)
    assert result.code == 0, result.stderr
    packed = (workdir / ("c" + out[1:])).read_bytes()
    assert_compact(packed, tree)
    (workdir / "c" / name).parent.mkdir()
    os.replace(workdir / ("c" + out[1:]), workdir / "c" / name)
    extract(packrift, workdir / "c", name, "y", names)
    assert read_tree(workdir / "c" / "y") == tree


@pytest.mark.parametrize("workload,archives", [
    ("assets", [("assets.vt7a", True)]),
    ("names", [("named.vt7a", True), ("unnamed.vt7a", False)]),
])
def test_benchmark_round_trip(packrift, tmp_path, workload, archives):
    """The benchmark's archives at quick scale, extracted and packed back."""
    root = Path(__file__).resolve().parents[2]
    subprocess.run([sys.executable, str(root / "bench" / "generate.py"), "--dir", str(tmp_path),
                    "--scale", "quick", "--only", workload], check=True, stdout=subprocess.DEVNULL)
    work = tmp_path / workload
    for archive, named in archives:
        args = [archive, "/outdir=x-" + archive] + (["/names=names.txt"] if named else [])
        assert packrift.run(args, cwd=work).code == 0
        result = packrift.run(["/pack=b-" + archive, "x-" + archive, "/base=" + archive], cwd=work)
        assert result.code == 0, result.stderr
        assert (work / ("b-" + archive)).read_bytes() == (work / archive).read_bytes()


def sorted_archive():
    archive = Archive(words=(5, 6))
    for i, name in enumerate(["m.xml", "b.txt", "q.joey", "z.bin"]):
        archive.add(line_hash(name), (b"%s " % name.encode()) * (20 + i * 30),
                    packed=i % 2 == 0, level=9)
    archive.entries.sort(key=lambda e: e[0])
    return archive.build(random.Random(3), gaps=True), ["m.xml", "b.txt", "q.joey", "z.bin"]


@pytest.mark.parametrize("env", MODES)
@pytest.mark.parametrize("new_content,note", [
    pytest.param(b"a changed text, " * 50, None, id="packed"),  # smaller deflated
    pytest.param(random.Random(2).randbytes(700), STORED, id="stored"),  # not smaller
])
def test_one_changed_file_changes_one_entry(packrift, workdir, env, new_content, note):
    original, names = sorted_archive()
    write_file(workdir / "a.vt7a", original)
    extract(packrift, workdir, "a.vt7a", "x", names)
    write_file(workdir / "x" / "q.joey", new_content)
    result = packrift.run(["/pack=a.vt7a", "x", "/base=a.vt7a"], cwd=workdir, env=env)
    entries_before = parse(original)[2]
    names_by_hash = {line_hash(n): n for n in names}
    items = [(hash_key(e[0]), names_by_hash[e[0]], note if names_by_hash[e[0]] == "q.joey" else KEPT)
             for e in entries_before]
    assert (result.stdout, result.code) == (pack_lines("a.vt7a", items), 0)
    patched = (workdir / "a.vt7a").read_bytes()
    _, words, entries_after = parse(patched)
    assert words == (5, 6)
    changed = [i for i, (a, b) in enumerate(zip(entries_before, entries_after)) if a != b]
    assert [names_by_hash[entries_before[i][0]] for i in changed] == ["q.joey"]
    # The rest of the bytes stay; the new entry follows the original's data.
    directory_end = 16 + 16 * len(entries_before)
    assert patched[directory_end:len(original)] == original[directory_end:]
    entry = entries_after[changed[0]]
    assert entry[1] == len(original)
    assert content_of(patched, entry) == new_content
    assert (entry[3] != 0) == (note is None)
    assert len(patched) == len(original) + (entry[3] or entry[2])


@pytest.mark.parametrize("sort_base", [True, False])
def test_new_files_are_added(packrift, workdir, sort_base):
    """Added in hash order among a base sorted by hash, else after it in name order."""
    archive = Archive()
    for name in ["m.xml", "b.txt", "q.joey"]:
        archive.add(line_hash(name), name.encode() * 10)
    archive.entries.sort(key=lambda e: e[0], reverse=not sort_base)
    original = archive.build()
    write_file(workdir / "a.vt7a", original)
    extract(packrift, workdir, "a.vt7a", "x", ["m.xml", "b.txt", "q.joey"])
    added = {"zz/new.txt": b"new " * 40, "aa/new.xml": b"<new/>" * 40}
    for name, data in added.items():
        write_file(workdir / "x" / name, data)
    result = packrift.run(["/pack=b.vt7a", "x", "/base=a.vt7a"], cwd=workdir)
    assert result.code == 0, result.stderr
    patched = (workdir / "b.vt7a").read_bytes()
    hashes = [e[0] for e in parse(patched)[2]]
    base_hashes = [e[0] for e in archive.entries]
    new_hashes = [line_hash(n) for n in sorted(added)]
    assert hashes == (sorted(base_hashes + new_hashes) if sort_base else base_hashes + new_hashes)
    extract(packrift, workdir, "b.vt7a", "y", ["m.xml", "b.txt", "q.joey"] + list(added))
    assert read_tree(workdir / "y") == read_tree(workdir / "x")


def test_pack_lines_and_passed_over_files(packrift, workdir, posix_only):
    """Links and other non-regular files are named and not followed."""
    files = {"sub/a.xml": b"<a/>" * 100, "b.bin": b"\x01\x02", "harbour.vt7a_0BADF00D.dat": b""}
    for name, data in files.items():
        write_file(workdir / "x" / name, data)
    write_file(workdir / "secret.txt", b"outside")
    os.symlink("../secret.txt", workdir / "x" / "link.txt")
    os.symlink("..", workdir / "x" / "up")
    os.mkfifo(workdir / "x" / "fifo")
    result = packrift.run(["/PACK=new.VT7A", "x", "/Store"], cwd=workdir)
    items = sorted([(0x0BADF00D, "harbour.vt7a_0BADF00D.dat"), (line_hash("b.bin"), "b.bin"),
                    (line_hash("sub/a.xml"), "sub/a.xml")])
    expected = printed("new.VT7A", "  link not followed: link.txt", "  link not followed: up",
                       "  not a regular file: fifo",
                       *[line for h, n in items for line in ("  %s %s" % (hash_key(h), n), STORED)])
    assert (result.stdout, result.stderr, result.code) == (expected, b"", 0)
    packed = (workdir / "new.VT7A").read_bytes()
    assert_compact(packed, files, store_only=True)
    assert b"outside" not in packed


REFUSALS = [
    # (id, folder files, extra setup, args, lines after the archive's path)
    ("folder missing", {}, None, ["/pack=b.vt7a", "nothere"], ["  not a folder: nothere"]),
    ("folder is a file", {"f": b"x"}, None, ["/pack=b.vt7a", "f"], ["  not a folder: f"]),
    ("archive inside the folder", {"x/a.txt": b"a"}, None, ["/pack=x/b.vt7a", "x"],
     ["  archive inside the folder: x/b.vt7a"]),
    ("speech names of one hash", {"x/audio/speech/abc.ogg": b"1", "x/audio/speech/abc.wav": b"2"},
     None, ["/pack=b.vt7a", "x"],
     ["  same hash 001998F2: audio/speech/abc.ogg and audio/speech/abc.wav"]),
    ("fallback name and name of one hash", {"x/abc": b"1", "x/a.vt7a_001998F2.dat": b"2"}, None,
     ["/pack=b.vt7a", "x"], ["  same hash 001998F2: a.vt7a_001998F2.dat and abc"]),
    ("file beyond 32 bits", {"x/a.txt": b"a"}, ("sparse", "x/big.bin", 1 << 32),
     ["/pack=b.vt7a", "x"], ["  too large for the format: big.bin"]),
    ("archive beyond 32 bits", {}, ("sparse2", "x", 0x80000001), ["/pack=b.vsa", "x"],
     ["  archive too large for the format"]),
    ("base not an archive", {"x/a.txt": b"a", "a.vt7a": b"not an archive"}, None,
     ["/pack=b.vt7a", "x", "/base=a.vt7a"], ["  not a valid VT7A or VSA file: a.vt7a"]),
    ("base of the other format", {"x/a.txt": b"a", "a.vt7a": b"VT7A" + bytes(12)}, None,
     ["/pack=b.vsa", "x", "/base=a.vt7a"], ["  not a VSA archive: a.vt7a"]),
    ("base cut in its directory", {"x/a.txt": b"a", "a.vt7a": b"VT7A" + bytes(8) + u32(2)}, None,
     ["/pack=b.vt7a", "x", "/base=a.vt7a"], ["  error reading structures: a.vt7a"]),
    ("base entry past its end",
     {"x/a.txt": b"a", "a.vt7a": b"VT7A" + bytes(8) + u32(1) + u32(0x10) + u32(32) + u32(4) + u32(0)},
     None, ["/pack=a.vt7a", "x", "/base=a.vt7a"], ["  entry 00000010 runs past the end of a.vt7a"]),
    ("base missing", {"x/a.txt": b"a"}, None, ["/pack=b.vt7a", "x", "/base=nothere.vt7a"],
     ["  cannot read nothere.vt7a: *"]),
]


def matches(got, lines):
    """The lines compared exactly, except that a final "*" stands for the
    system's own reason, whose text differs between the builds."""
    if len(got) != len(lines):
        return False
    for have, want in zip(got, lines):
        want = as_bytes(want)
        if want.endswith(b"*"):
            if not (have.startswith(want[:-1]) and len(have) > len(want)):
                return False
        elif have != want:
            return False
    return True


@pytest.mark.parametrize("case", [pytest.param(c, id=c[0]) for c in REFUSALS])
def test_refusals(packrift, workdir, case):
    _, files, setup, args, lines = case
    for name, data in files.items():
        write_file(workdir / name, data)
    if setup and setup[0] == "sparse":
        with open(workdir / setup[1], "wb") as f:
            f.truncate(setup[2])
    elif setup and setup[0] == "sparse2":
        for name in ("one.bin", "two.bin"):
            (workdir / setup[1]).mkdir(exist_ok=True)
            with open(workdir / setup[1] / name, "wb") as f:
                f.truncate(setup[2])
    before = {p: (workdir / p).read_bytes() for p in files}
    result = packrift.run(args, cwd=workdir)
    archive = args[0][len("/pack="):]
    assert result.code == 1
    assert matches(lines_of(result.stdout), [archive] + lines), result.stdout
    assert {p: (workdir / p).read_bytes() for p in files} == before
    assert not (workdir / archive).exists() or archive in files
    assert not list(workdir.rglob("*.part*"))


USAGE_ERRORS = [
    ["/pack=b.vt7a"],
    ["/pack=", "x"],
    ["/pack=b.vt7a", "x", "y"],
    ["/pack=b.vt7a", "/pack=c.vt7a", "x"],
    ["/base=a.vt7a", "x"],
    ["/store", "x"],
    ["/pack=b.vt7a", "x", "/base="],
    ["/pack=b.vt7a", "x", "/names=n.txt"],
    ["/pack=b.vt7a", "x", "/list"],
    ["/pack=b.vt7a", "x", "/outdir=o"],
    ["/pack=b.vt7a", "x", "/keep"],
]


@pytest.mark.parametrize("args", USAGE_ERRORS, ids=" ".join)
def test_usage_errors(packrift, workdir, args):
    write_file(workdir / "x" / "a.txt", b"a")
    result = packrift.run(args, cwd=workdir)
    assert (result.stdout, result.code) == (printed(PACKRIFT_USAGE), 2)
    assert sorted(p.name for p in workdir.iterdir()) == ["x"]


def test_unreadable_file_is_refused(packrift, posix_only):
    """A file the user may not read: named with the system's reason. Root
    reads any file, so a root caller runs the pack as an unprivileged user."""
    import shutil
    import tempfile
    as_root = os.geteuid() == 0
    if as_root and any(p.stat().st_mode & 0o001 == 0 for p in packrift.path.parents):
        pytest.skip("the program lies where an unprivileged user cannot reach it")
    work = Path(tempfile.mkdtemp(prefix="packrift-e2e-"))
    try:
        work.chmod(0o777)
        write_file(work / "x" / "a.txt", b"a")
        write_file(work / "x" / "b.txt", b"b")
        (work / "x").chmod(0o777)
        (work / "x" / "b.txt").chmod(0o000)
        write_file(work / "b.vt7a", b"the old archive")
        (work / "b.vt7a").chmod(0o666)
        result = packrift.run(["/pack=b.vt7a", "x"], cwd=work, user=NOBODY if as_root else None)
        first = sorted([line_hash("a.txt"), line_hash("b.txt")])
        lines = ["b.vt7a"]
        if first[0] == line_hash("a.txt"):
            lines += ["  %s a.txt" % hash_key(first[0]), STORED]
        lines.append("  cannot read b.txt: Permission denied")
        assert (result.stdout, result.code) == (printed(*lines), 1)
        assert (work / "b.vt7a").read_bytes() == b"the old archive"
        assert sorted(p.name for p in work.iterdir()) == ["b.vt7a", "x"]
    finally:
        shutil.rmtree(work)


def big_folder(root, count=3, size=24 << 20):
    rng = random.Random(7)
    for i in range(count):
        write_file(root / ("f%d.bin" % i), rng.randbytes(size))


def test_full_disk_leaves_the_old_archive(packrift, workdir, posix_only):
    """Writes beyond the file-size limit fail: the old archive, here the base
    itself, stays as it was and the new file is removed."""
    original, names = sorted_archive()
    write_file(workdir / "a.vt7a", original)
    extract(packrift, workdir, "a.vt7a", "x", names)
    write_file(workdir / "x" / "noise.bin", random.Random(1).randbytes(256 << 10))
    result = packrift.run(["/pack=a.vt7a", "x", "/base=a.vt7a"], cwd=workdir,
                          limits={__import__("resource").RLIMIT_FSIZE: 128 << 10})
    assert result.code == 1
    assert result.stdout.endswith(printed("  write error: File too large"))
    assert (workdir / "a.vt7a").read_bytes() == original
    assert not list(workdir.glob("*.part*"))


@pytest.mark.parametrize("which", [signal.SIGINT, signal.SIGTERM, signal.SIGKILL])
def test_interrupted_pack_leaves_the_old_archive(packrift, workdir, posix_only, which):
    big_folder(workdir / "x")
    write_file(workdir / "b.vt7a", b"the old archive")
    command = packrift.launcher + [str(packrift.path), "/pack=b.vt7a", "x"]
    process = subprocess.Popen(command, cwd=workdir, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=dict(os.environ, PACKRIFT_THREADS="1"))
    time.sleep(0.3)
    assert process.poll() is None, "the pack ended before the signal"
    process.send_signal(which)
    process.wait(timeout=60)
    assert process.returncode != 0
    assert (workdir / "b.vt7a").read_bytes() == b"the old archive"


def test_entry_without_a_file_stays(packrift, workdir):
    """A file removed from the folder leaves its entry as it was: its key
    alone, then "kept"; the archive is the original still."""
    original, names = sorted_archive()
    write_file(workdir / "a.vt7a", original)
    extract(packrift, workdir, "a.vt7a", "x", names)
    (workdir / "x" / "b.txt").unlink()
    result = packrift.run(["/pack=b.vt7a", "x", "/base=a.vt7a"], cwd=workdir)
    names_by_hash = {line_hash(n): n for n in names}
    items = [(hash_key(e[0]), None if names_by_hash[e[0]] == "b.txt" else names_by_hash[e[0]], KEPT)
             for e in parse(original)[2]]
    assert (result.stdout, result.code) == (pack_lines("b.vt7a", items), 0)
    assert (workdir / "b.vt7a").read_bytes() == original
