"""Runs stopped by SIGINT or SIGTERM part-way: the lines printed so far on
standard output, "interrupted" on standard error, exit status 128 + the
signal, and every file on disk whole or named by a failure line.

The run is held at a known point: its standard output is a pipe that the
test does not read until the program blocks writing to it, some thousand
entries in. The signal comes then; the test starts reading, and the program
must stop at its next entry."""

import os
import signal
import subprocess
import time

import pytest

import fixtures
from fixtures import Entry, hash_key, printed, vt7a
from tex_fixtures import pixels, swapped, tex, tga

ENTRIES = 12000
TEXTURES = 1200
INTERRUPTED = b"interrupted\n"


def file_count(directory):
    return sum(len(files) for _, _, files in os.walk(directory))


def run_until_blocked(program, args, cwd, written, env):
    """Starts the program with its output unread and waits until it has
    written files into |written| and made no more for a while: it is then
    blocked on the full pipe."""
    command = program.launcher + [str(program.path)] + [str(a) for a in args]
    env = dict(os.environ, WINEDEBUG="-all", **env)
    process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    count, since = -1, time.monotonic()
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and process.poll() is None:
        now = file_count(written) if written.exists() else 0
        if now != count:
            count, since = now, time.monotonic()
        elif count > 0 and time.monotonic() - since > 1.0:
            return process
        time.sleep(0.05)
    process.kill()
    pytest.fail("the run never blocked on its standard output")


def stop(process, which):
    process.send_signal(which)
    stdout, stderr = process.communicate(timeout=120)
    return stdout, stderr, process.returncode


def signals(program):
    # Under wine a signal reaches the program as a console event only for
    # SIGINT; SIGTERM and SIGHUP end the process without running any of its
    # code.
    if program.is_windows:
        return [signal.SIGINT]
    return [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]


def entry_data(i):
    return b"%05d" % i * (1 + i % 40)


@pytest.mark.parametrize("threads", ["1", "16"])
def test_packrift_stops_at_the_next_entry(packrift, workdir, threads):
    names = ["d/entry%05d.bin" % i for i in range(ENTRIES)]
    entries = [Entry(name=name, data=entry_data(i), packed=i % 3 == 0)
               for i, name in enumerate(names)]
    # Every 97th entry cannot be read: a failure line of its own.
    for i in range(0, ENTRIES, 97):
        entries[i].offset = 0x7FFFFFF0
    (workdir / "a.vt7a").write_bytes(vt7a(entries))
    fixtures.write_name_file(workdir / "names.txt", names)
    whole = [b"a.vt7a"]
    for i, entry in enumerate(entries):
        whole.append(b"  " + hash_key(entry.hash_value).encode() + b" " + names[i].encode())
        if i % 97 == 0:
            whole.append(fixtures.READ_ERROR)
    for which in signals(packrift):
        for leftover in (workdir / "d").glob("*") if (workdir / "d").exists() else []:
            leftover.unlink()
        process = run_until_blocked(packrift, ["a.vt7a", "/names=names.txt"], workdir,
                                    workdir / "d", {"PACKRIFT_THREADS": threads})
        stdout, stderr, code = stop(process, which)
        assert (stderr, code) == (INTERRUPTED, 128 + which)
        lines = fixtures.lines_of(stdout)
        # What was printed is the start of a whole run, cut after an entry.
        assert 1 < len(lines) < len(whole)
        assert lines == whole[:len(lines)]
        assert whole[len(lines)].startswith(b"  ")
        # Every entry printed without a failure line is whole on disk, and
        # no other file is there.
        printed_names = {line.split(b" ", 3)[3].decode() for line in lines[1:]
                         if line.startswith(b"  ") and not line.startswith(b"    ")}
        expected = {}
        for i, name in enumerate(names):
            if name in printed_names and i % 97 != 0:
                expected[name] = entry_data(i)
        found = {"d/" + p.name: p.read_bytes() for p in (workdir / "d").iterdir()}
        assert found == expected


@pytest.mark.parametrize("threads", ["1", "16"])
def test_glazemill_stops_at_the_next_texture(glazemill, workdir, threads):
    # Long names fill the pipe with fewer files.
    stem = "t" * 120
    (workdir / "in").mkdir()
    data = pixels(2, 2)
    for i in range(TEXTURES):
        (workdir / "in" / ("%s%05d.tex" % (stem, i))).write_bytes(tex(data, 2, 2))
    out = workdir / "out"
    for which in signals(glazemill):
        for leftover in out.glob("*") if out.exists() else []:
            leftover.unlink()
        process = run_until_blocked(glazemill, ["in/*.tex", "/outdir=out"], workdir, out,
                                    {"GLAZEMILL_THREADS": threads})
        stdout, stderr, code = stop(process, which)
        assert (stderr, code) == (INTERRUPTED, 128 + which)
        lines = fixtures.lines_of(stdout)
        assert 0 < len(lines) < TEXTURES
        if not glazemill.is_windows:  # Matches come in byte order.
            assert lines == [b"in/%s%05d.tex" % (stem.encode(), i) for i in range(len(lines))]
        converted = sorted(line.decode()[len("in/"):] + ".tga" for line in lines)
        assert sorted(p.name for p in out.iterdir()) == converted
        for name in converted:
            assert (out / name).read_bytes() == tga(2, 2, swapped(data))
