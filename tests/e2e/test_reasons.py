"""The reason lines on standard error: beside each failure line, which stays
as it is on standard output, the file and the system's reason; the same
reason for file after file of one archive said once, and counted at the end
of the archive."""

import os
import resource
import shutil
import tempfile
from pathlib import Path

import pytest

from fixtures import (OPEN_ERROR, WRITE_ERROR, Case, Entry, fallback_name, more_reasons,
                      name_file_bytes, no_matches, printed, progress, reason, run_case, vt7a)

NOBODY = 65534
ENTRY = Entry(b"named", name="a.txt")
ARCHIVE = vt7a([ENTRY])
NAMES = name_file_bytes(["a.txt"])
CANNOT_READ = b"error: cannot read name file"
NOT_ACCESSIBLE = b"  not accessible"

CASES = [
    Case("the second of three name files is missing",
         ["x.vt7a", "/names=n.txt", "/names=names2.txt", "/names=n3.txt"], printed(CANNOT_READ),
         {"x.vt7a": ARCHIVE, "n.txt": NAMES, "n3.txt": NAMES},
         stderr=reason("Packrift", "names2.txt", "missing")),
    Case("a name file in a folder that is missing", ["x.vt7a", "/names=lists/n.txt"],
         printed(CANNOT_READ), {"x.vt7a": ARCHIVE},
         stderr=reason("Packrift", "lists/n.txt", "missing folder")),
    Case("an empty /names=", ["x.vt7a", "/names="], printed(CANNOT_READ), {"x.vt7a": ARCHIVE},
         stderr=printed("Packrift: /names= names no file")),
    Case("a folder given as an archive", ["data", "x.vt7a"],
         printed(no_matches("data"), b"x.vt7a", progress(ENTRY, fallback_name("x.vt7a", ENTRY.hash_value))),
         {"x.vt7a": ARCHIVE, "data/y.vt7a": ARCHIVE},
         {fallback_name("x.vt7a", ENTRY.hash_value).decode(): ENTRY.data},
         stderr=printed("Packrift: data: is a folder; data/* matches the files in it")),
    Case("a missing archive says nothing more", ["none.vt7a"], printed(no_matches("none.vt7a")),
         stderr=b""),
    Case("a file where the output folder belongs, said once before anything is read",
         ["x.vt7a", "x.vt7a", "/outdir=out"],
         printed(b"error: cannot make output folder out"),
         {"x.vt7a": ARCHIVE, "out": b"a file"}, stderr=b""),
]


@pytest.mark.parametrize("case", [c.param() for c in CASES])
def test_reason_lines(packrift, workdir, case):
    run_case(packrift, workdir, case)


def test_glazemill_folder_without_textures(glazemill, workdir):
    # Glazemill converts a folder's tree: one without textures matches
    # nothing, and needs no hint.
    (workdir / "tex").mkdir()
    result = glazemill.run(["tex"], cwd=workdir)
    assert (result.code, result.stdout) == (1, printed(no_matches("tex")))
    assert result.stderr == b""


# --- A full disk: the file-size limit makes every write fail ----------------

LIMIT = 4096
BIG = [Entry(bytes([65 + i]) * (LIMIT + 1), hash=0x10 + i) for i in range(6)]


@pytest.mark.parametrize("threads", ["1", "4"])
def test_writes_that_fail_are_counted_once_per_archive(packrift, workdir, threads):
    if packrift.is_windows:
        pytest.skip("a POSIX resource limit")
    (workdir / "x.vt7a").write_bytes(vt7a(BIG))
    (workdir / "y.vt7a").write_bytes(vt7a(BIG[:2]))
    result = packrift.run(["x.vt7a", "y.vt7a"], cwd=workdir, env={"PACKRIFT_THREADS": threads},
                          limits={resource.RLIMIT_FSIZE: LIMIT})
    lines = []
    for archive, entries in (("x.vt7a", BIG), ("y.vt7a", BIG[:2])):
        lines.append(archive)
        for entry in entries:
            lines += [progress(entry, fallback_name(archive, entry.hash_value)), WRITE_ERROR]
    assert (result.code, result.stdout) == (1, printed(*lines))
    assert result.stderr == (
        reason("Packrift", fallback_name("x.vt7a", 0x10), "too large") +
        more_reasons("Packrift", 5, "too large") +
        reason("Packrift", fallback_name("y.vt7a", 0x10), "too large") +
        more_reasons("Packrift", 1, "too large"))


# --- Permissions ------------------------------------------------------------

def run_as_unprivileged(program, setup, args):
    """Runs |program| with |args| in a fresh folder that |setup| fills, as
    the caller, or as an unprivileged user when the caller is root (who
    passes every permission)."""
    as_root = os.geteuid() == 0
    if as_root and any(p.stat().st_mode & 0o001 == 0 for p in program.path.parents):
        pytest.skip("the program lies where an unprivileged user cannot reach it")
    work = Path(tempfile.mkdtemp(prefix="reasons-e2e-"))
    try:
        work.chmod(0o777)
        setup(work)
        return program.run(args, cwd=work, user=NOBODY if as_root else None)
    finally:
        for path in [work, *work.rglob("*")]:
            path.chmod(0o777)
        shutil.rmtree(work)


def test_permission_problems(packrift):
    if packrift.is_windows:
        pytest.skip("POSIX permissions; a Windows program is denied a file by another process")
    entries = [Entry(b"%d" % i, name="d/%d.txt" % i) for i in range(3)]

    def setup(work):
        (work / "x.vt7a").write_bytes(vt7a(entries))
        (work / "n.txt").write_bytes(name_file_bytes([e.name for e in entries]))
        (work / "locked.vt7a").write_bytes(ARCHIVE)
        (work / "locked.vt7a").chmod(0)
        (work / "d").mkdir()
        (work / "d").chmod(0o555)

    result = run_as_unprivileged(packrift, setup, ["locked.vt7a", "x.vt7a", "/names=n.txt"])
    lines = [b"locked.vt7a", NOT_ACCESSIBLE, b"x.vt7a"]
    for entry in entries:
        lines += [progress(entry, entry.name), OPEN_ERROR]
    assert (result.code, result.stdout) == (1, printed(*lines))
    assert result.stderr == (reason("Packrift", "locked.vt7a", "denied") +
                             reason("Packrift", "d/0.txt", "denied") +
                             more_reasons("Packrift", 2, "denied"))
