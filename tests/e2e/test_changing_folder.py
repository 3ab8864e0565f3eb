"""A folder that changes while a run writes into it, two runs at once in one
folder, a name file cut short under a run, and names outputs that are no new
file of their own.

The races are driven from the test while Packrift runs: a thread of the test
swaps a directory for a link, truncates the name file, or starts a second
Packrift. Each is bounded in time. Whatever the timing, nothing may be
written outside the folder and no file may hold a mix of two versions; the
rounds run with one thread and with sixteen.
"""

import os
import subprocess
import threading
import time
from pathlib import Path

import pytest

from fixtures import (OPEN_ERROR, UNSAFE, Entry, lines_of, name_file_bytes, printed, progress,
                      vt7a)

ROUNDS = 50
THREADS = ["1", "16"]
TIMEOUT = 120


def command(program, args):
    return program.launcher + [str(program.path)] + [str(a) for a in args]


def environment(threads):
    env = dict(os.environ, PACKRIFT_THREADS=threads)
    env.setdefault("WINEDEBUG", "-all")
    return env


def start(program, args, cwd, threads, stdout=subprocess.PIPE):
    return subprocess.Popen(command(program, args), cwd=cwd, stdout=stdout,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                            env=environment(threads))


def entry_lines(stdout: bytes) -> dict:
    """The lines after each entry's progress line, by that line."""
    blocks, current = {}, None
    for line in lines_of(stdout)[1:]:
        if line.startswith(b"    "):
            blocks[current].append(line)
        else:
            current = line
            blocks[current] = []
    return blocks


def tree_below(root: Path) -> list:
    return sorted(str(p.relative_to(root)) for p in root.rglob("*"))


# --- A directory swapped for a link while the run writes into it --------------

FIRST = Entry(b"first", name="sub/a.txt")
FILLER = [Entry(os.urandom(16) * 1024, name="fill/%d.bin" % i) for i in range(120)]
LATER = [Entry(b"later %d" % i, name="sub/f%d.txt" % i) for i in range(120)]
SWAP_ENTRIES = [FIRST, *FILLER, *LATER]


def swap_when_written(work: Path, done: threading.Event):
    """Swaps work/sub for a link to ../outside once sub/a.txt is there."""
    deadline = time.monotonic() + TIMEOUT
    while not (work / "sub" / "a.txt").exists():
        if done.is_set() or time.monotonic() > deadline:
            return
        time.sleep(0.0005)
    os.rename(work / "sub", work / "sub.old")
    # The run may make sub anew, a directory of its own, before the link
    # is there: then the link cannot be made, and that directory holds what
    # comes after.
    try:
        os.symlink("../outside", work / "sub")
    except FileExistsError:
        pass


@pytest.mark.parametrize("threads", THREADS)
@pytest.mark.parametrize("round_", range(ROUNDS))
def test_directory_swapped_for_a_link(packrift, tmp_path, threads, round_):
    work, outside = tmp_path / "work", tmp_path / "outside"
    work.mkdir()
    outside.mkdir()
    (work / "x.vt7a").write_bytes(vt7a(SWAP_ENTRIES))
    (work / "n.txt").write_bytes(name_file_bytes([e.name for e in SWAP_ENTRIES]))
    done = threading.Event()
    swapper = threading.Thread(target=swap_when_written, args=(work, done))
    swapper.start()
    run = start(packrift, ["x.vt7a", "/names=n.txt"], work, threads)
    stdout, stderr = run.communicate(timeout=TIMEOUT)
    done.set()
    swapper.join()

    assert os.listdir(outside) == []
    assert stderr == b""
    blocks = entry_lines(stdout)
    assert list(blocks) == [progress(e, e.name) for e in SWAP_ENTRIES]
    # Where the directory was when an entry reached it: the first sub
    # (sub.old once swapped), or the one the run made anew.
    places = [work / "sub.old", work / "sub"]
    places = [p for p in places if p.is_dir() and not p.is_symlink()]
    for entry in [FIRST, *LATER]:
        failures = blocks[progress(entry, entry.name)]
        # Written where the directory was when it was reached, or refused.
        assert failures in ([], [UNSAFE]), entry.name
        if not failures:
            found = [(p / entry.name[4:]).read_bytes() for p in places
                     if (p / entry.name[4:]).exists()]
            assert found == [entry.data], entry.name
    for entry in FILLER:
        assert blocks[progress(entry, entry.name)] == []
    failed = any(blocks.values())
    assert run.returncode == (1 if failed else 0)


# --- Two runs at once over the same names ------------------------------------

MIXED_NAMES = ["d%d/f%d.bin" % (i % 8, i) for i in range(200)]
X = [Entry(b"X" * 5000, name=n) for n in MIXED_NAMES]
Y = [Entry(b"Y" * 2000, name=n) for n in MIXED_NAMES]


@pytest.mark.parametrize("threads", THREADS)
@pytest.mark.parametrize("round_", range(ROUNDS))
def test_two_runs_at_once_leave_no_mixed_file(packrift, workdir, threads, round_):
    (workdir / "x.vt7a").write_bytes(vt7a(X))
    (workdir / "y.vt7a").write_bytes(vt7a(Y))
    (workdir / "n.txt").write_bytes(name_file_bytes(MIXED_NAMES))
    runs = [start(packrift, [a, "/names=n.txt"], workdir, threads) for a in ("x.vt7a", "y.vt7a")]
    results = [run.communicate(timeout=TIMEOUT) for run in runs]

    for name in MIXED_NAMES:
        assert (workdir / name).read_bytes() in (X[0].data, Y[0].data), name
    for (stdout, stderr), run, archive, entries in zip(results, runs, ("x.vt7a", "y.vt7a"),
                                                         (X, Y)):
        assert stderr == b""
        blocks = entry_lines(stdout)
        assert list(blocks) == [progress(e, e.name) for e in entries]
        # Windows cannot give a name a new file while the other run holds
        # the old one open; it refuses it, and mixes nothing either.
        allowed = ([], [OPEN_ERROR]) if packrift.is_windows else ([],)
        assert all(failures in allowed for failures in blocks.values())
        assert run.returncode == (1 if any(blocks.values()) else 0)


# --- A name file cut short while it is read ------------------------------------

LONG_LIST = ["some/longer/directory/name/file%06d.bin" % i for i in range(100000)]
LISTED = [Entry(b"listed", name=LONG_LIST[-1])]


def cut_and_restore(path: Path, data: bytes, done: threading.Event):
    deadline = time.monotonic() + TIMEOUT
    while not done.is_set() and time.monotonic() < deadline:
        with open(path, "r+b") as f:
            f.truncate(4096)
        path.write_bytes(data)


@pytest.mark.parametrize("threads", THREADS)
def test_name_file_cut_short_under_the_run(packrift, workdir, threads):
    data = name_file_bytes(LONG_LIST)
    names = workdir / "n.txt"
    names.write_bytes(data)
    (workdir / "x.vt7a").write_bytes(vt7a(LISTED))
    done = threading.Event()
    cutter = threading.Thread(target=cut_and_restore, args=(names, data, done))
    cutter.start()
    try:
        for _ in range(10):
            run = start(packrift, ["x.vt7a", "/names=n.txt", "/test"], workdir, threads)
            stdout, stderr = run.communicate(timeout=TIMEOUT)
            # Whatever part of the list was read names the entry or not;
            # the run is never ended by a signal.
            assert (run.returncode, stderr) == (0, b"")
            assert lines_of(stdout)[0] == b"x.vt7a"
    finally:
        done.set()
        cutter.join()


# --- Names outputs that are no new file of their own ---------------------------

XML = [Entry(b'<r><hotspot-poly name="door%d"/></r>' % i, name="loc/e%d.xml" % i)
       for i in range(40)]
HARVESTED = [b"loc/door%d.xml" % i for i in range(40)]


def stage_harvest(workdir: Path):
    (workdir / "x.vt7a").write_bytes(vt7a(XML))
    (workdir / "n.txt").write_bytes(name_file_bytes([e.name for e in XML]))


@pytest.mark.parametrize("target, items", [
    ("x.vt7a", {}),
    ("y.vt7a", {"y.vt7a": vt7a([Entry(b"y", name="y.txt")])}),
    ("alias.vt7a", "hard link"),
], ids=["the archive", "an archive the pattern matches", "a hard link to the archive"])
def test_names_output_that_is_an_archive_of_the_run_is_refused(packrift, workdir, target, items):
    stage_harvest(workdir)
    if items == "hard link":
        os.link(workdir / "x.vt7a", workdir / "alias.vt7a")
    else:
        for name, data in items.items():
            (workdir / name).write_bytes(data)
    before = {p: p.read_bytes() for p in workdir.iterdir()}
    result = packrift.run(["*.vt7a", "/names=n.txt", "/generatenames=" + target], cwd=workdir)
    assert (result.code, result.stdout, result.stderr) == \
        (1, printed("error writing to " + target), b"")
    assert {p: p.read_bytes() for p in workdir.iterdir()} == before


def test_names_output_that_is_standard_output_is_written_through_it(packrift, workdir):
    if packrift.is_windows:
        pytest.skip("wine shows /dev/stdout as a character device, standard output as a file "
                    "it cannot tell the identity of: the two cannot be matched")
    stage_harvest(workdir)
    piped = packrift.run(["x.vt7a", "/names=n.txt", "/generatenames="], cwd=workdir)
    assert piped.code == 0
    assert piped.stdout.count(printed(HARVESTED[0])) == 1
    with open(workdir.parent / "out.txt", "wb") as out:
        redirected = packrift.run(["x.vt7a", "/names=n.txt", "/generatenames=/dev/stdout"],
                                  cwd=workdir, stdout=out)
    assert (redirected.code, redirected.stderr) == (0, b"")
    assert (workdir.parent / "out.txt").read_bytes() == piped.stdout


def test_names_output_fifo_without_a_reader_is_refused(packrift, workdir):
    if not hasattr(os, "mkfifo"):
        pytest.skip("no named pipes here")
    stage_harvest(workdir)
    os.mkfifo(workdir / "fifo")
    result = packrift.run(["x.vt7a", "/names=n.txt", "/generatenames=fifo"], cwd=workdir,
                          timeout=60)
    assert (result.code, result.stdout, result.stderr) == (1, printed("error writing to fifo"), b"")
    assert tree_below(workdir) == ["fifo", "n.txt", "x.vt7a"]


def test_closed_standard_output_is_no_file_of_the_run(packrift, workdir):
    if packrift.is_windows:
        pytest.skip("wine hands a program whose descriptor 1 is closed a standard output "
                    "handle of its own, which fails every write")
    stage_harvest(workdir)
    shell = ["sh", "-c", 'exec "$@" >&-', "sh", *command(packrift, [
        "x.vt7a", "/names=n.txt", "/generatenames=h.txt"])]
    run = subprocess.run(shell, cwd=workdir, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                         env=environment("4"), timeout=TIMEOUT)
    assert (run.returncode, run.stderr) == (0, b"")
    assert (workdir / "h.txt").read_bytes() == printed(*HARVESTED)
    for entry in XML:
        assert (workdir / entry.name).read_bytes() == entry.data
