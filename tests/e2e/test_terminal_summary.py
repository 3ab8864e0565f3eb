"""The progress line and the summary on standard error, shown only when it
is a terminal: the progress line, rewritten in place, while standard output
goes to a file; the summary at the end of every run. The terminal is a
pseudo-terminal in raw mode, so that it hands over the bytes as written."""

import os
import pty
import re
import subprocess
import tty

import pytest

from fixtures import Entry, fallback_name, printed, progress, read_terminal, vt7a
from tex_fixtures import pixels, tex

ENTRIES = [Entry(b"x" * 1000, hash=i) for i in range(5)] + [Entry(b"lost", hash=99, offset=1 << 30)]
ARCHIVE = vt7a(ENTRIES)
STDOUT = printed(b"a.vt7a", *[progress(e, fallback_name("a.vt7a", e.hash_value)) for e in ENTRIES],
                 b"    read error")

# Wine's console hides and shows the cursor around a program's output on a
# terminal, and redraws a line that is written over (a CR, then an erase to
# its end); those bytes are wine's, not the program's.
WINE_CURSOR = (b"\x1b[?25l", b"\x1b[?25h", b"\x1b[K")


def run_with_terminal_stderr(program, args, cwd, stdout_to_terminal=False):
    """Runs |program| with standard error on a terminal and standard output
    on it too or in a file; returns the result, what the terminal got and
    what the file got."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    out_path = cwd / "stdout.txt"
    with open(out_path, "wb") as out:
        command = program.launcher + [str(program.path)] + [str(a) for a in args]
        env = dict(os.environ, WINEDEBUG="-all")
        completed = subprocess.run(command, cwd=cwd, stdout=slave if stdout_to_terminal else out,
                                   stderr=slave, stdin=subprocess.DEVNULL, env=env, timeout=120)
    os.close(slave)
    terminal = read_terminal(master)
    if program.is_windows:
        for sequence in WINE_CURSOR:
            terminal = terminal.replace(sequence, b"")
        # Wine's console starts at the left of an empty line without a CR.
        if terminal and not stdout_to_terminal and not terminal.startswith(b"\r"):
            terminal = b"\r" + terminal
    file_bytes = out_path.read_bytes()
    out_path.unlink()
    return completed.returncode, terminal, file_bytes


def progress_and_summary(terminal: bytes):
    """The progress lines drawn (each begins with a CR of its own, not one of
    a CR LF line end) and the last line."""
    parts = re.split(rb"\r(?!\n)", terminal)
    assert parts[0] == b"", terminal
    drawn = [p for p in parts[1:-1] if p.strip()]
    return drawn, parts[-1]


def test_progress_and_summary_while_standard_output_is_a_file(packrift, workdir):
    (workdir / "a.vt7a").write_bytes(ARCHIVE)
    code, terminal, stdout = run_with_terminal_stderr(packrift, ["a.vt7a"], workdir)
    assert (code, stdout) == (1, STDOUT)
    drawn, last = progress_and_summary(terminal)
    assert drawn[0] == b"a.vt7a: 0 of 6 files, 0 B written"
    for line in drawn:
        assert re.fullmatch(rb"a\.vt7a: [0-6] of 6 files, [0-9.]+ k?B written *", line), line
    assert last == printed(b"5 files written, 5.00 kB, 1 failure")


def test_summary_of_a_test_and_of_glazemill(packrift, glazemill, workdir):
    (workdir / "a.vt7a").write_bytes(vt7a(ENTRIES[:5]))
    code, terminal, stdout = run_with_terminal_stderr(packrift, ["a.vt7a", "/test"], workdir)
    assert code == 0
    assert progress_and_summary(terminal)[1] == printed(b"5 files tested, no errors")
    (workdir / "w.tex").write_bytes(tex(pixels(2, 1), 2, 1))
    code, terminal, stdout = run_with_terminal_stderr(glazemill, ["*.tex", "none.tex"], workdir)
    assert (code, stdout) == (1, printed(b"w.tex", b'No matches for "none.tex"'))
    assert progress_and_summary(terminal)[1] == printed(b"1 image written, 52 B, 1 failure")


def test_a_write_that_fails_is_no_file_written(packrift, workdir):
    if packrift.is_windows:
        pytest.skip("a POSIX resource limit")
    import resource
    big = Entry(b"y" * 8192, hash=7)
    (workdir / "a.vt7a").write_bytes(vt7a(ENTRIES[:2] + [big]))
    for threads in ("1", "4"):
        master, slave = pty.openpty()
        tty.setraw(slave)
        with open(workdir / "out.txt", "wb") as out:
            completed = subprocess.run(
                [str(packrift.path), "a.vt7a", "/outdir=o" + threads], cwd=workdir, stdout=out,
                stderr=slave, stdin=subprocess.DEVNULL, timeout=120,
                env=dict(os.environ, PACKRIFT_THREADS=threads),
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096)))
        os.close(slave)
        terminal = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            terminal += chunk
        os.close(master)
        assert completed.returncode == 1
        reason = b"Packrift: o%s/a.vt7a_00000007.dat: File too large\n" % threads.encode()
        assert reason in terminal, terminal
        last = terminal.split(b"\n")[-2].split(b"\r")[-1]
        assert (terminal.endswith(b"\n"), last) == (True, b"2 files written, 2.00 kB, 1 failure")


def test_no_progress_line_when_standard_output_is_the_terminal(packrift, workdir):
    (workdir / "a.vt7a").write_bytes(ARCHIVE)
    code, terminal, stdout = run_with_terminal_stderr(packrift, ["a.vt7a"], workdir,
                                                      stdout_to_terminal=True)
    assert (code, stdout) == (1, b"")
    assert terminal == STDOUT + printed(b"5 files written, 5.00 kB, 1 failure")


def test_nothing_of_it_when_standard_error_is_no_terminal(packrift, workdir):
    (workdir / "a.vt7a").write_bytes(ARCHIVE)
    result = packrift.run(["a.vt7a"], cwd=workdir)
    assert (result.code, result.stdout, result.stderr) == (1, STDOUT, b"")
