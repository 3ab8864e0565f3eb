"""Packrift harvesting with any number of threads: the names output is the
same file byte for byte, also where the run's own output stream writes into
that file while the names are written, and where the names output is an
archive that the walk reads after it was written to."""

import pytest

from fixtures import Entry, name_file_bytes, script_bytes as script, vt7a, write_file


# Scripts in a globals folder: each string gives over two hundred names, so
# that the names output is flushed many times over the run.
SCRIPTS = [Entry(script([f"wave_{i}_{j}" for j in range(12)]), name=f"s/globals/g{i}.joey",
                 packed=i % 2 == 0)
           for i in range(8)]


def run(packrift, cwd, args, threads, stdout_file=None):
    env = {"PACKRIFT_THREADS": str(threads)}
    if stdout_file is None:
        return packrift.run(args, cwd, env=env)
    with open(cwd / stdout_file, "wb") as out:
        return packrift.run(args, cwd, stdout=out, env=env)


@pytest.mark.parametrize("stdout_into_names", [False, True],
                         ids=["names output apart", "standard output into the names output"])
def test_names_output_is_the_same_with_any_thread_count(packrift, workdir, stdout_into_names):
    results = {}
    for threads in (1, 4):
        cwd = workdir / f"t{threads}"
        write_file(cwd / "x.vt7a", vt7a(SCRIPTS))
        write_file(cwd / "n.txt", name_file_bytes([e.name for e in SCRIPTS]))
        args = ["x.vt7a", "/names=n.txt", "/generatenames=out.txt"]
        result = run(packrift, cwd, args, threads, "out.txt" if stdout_into_names else None)
        assert result.code == 0, result.stderr
        results[threads] = (result.stdout, (cwd / "out.txt").read_bytes())
    assert len(results[1][1]) > 4 * 64 * 1024
    assert results[4] == results[1]


def test_names_output_read_as_a_later_archive(packrift, workdir):
    """The walk reaches the names output after the first archive: with the
    names it has by then, the same lines come whatever the thread count."""
    results = {}
    for threads in (1, 4):
        cwd = workdir / f"t{threads}"
        write_file(cwd / "a.vt7a", vt7a(SCRIPTS))
        write_file(cwd / "n.txt", name_file_bytes([e.name for e in SCRIPTS]))
        result = run(packrift, cwd, ["*.vt7a", "/names=n.txt", "/generatenames=z.vt7a"], threads)
        results[threads] = (result.stdout, result.code, (cwd / "z.vt7a").read_bytes())
    assert b"z.vt7a" in results[1][0]
    assert results[4] == results[1]
