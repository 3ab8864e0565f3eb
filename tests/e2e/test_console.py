"""Console output as a person follows it: on a terminal each line appears
when it is printed; redirected, the lines are buffered.

To catch a run in the middle, the walk is led to a terminal: the pattern
matches a.vt7a and then b.vt7a, a link to the slave side of a fresh
pseudo-terminal. The walk prints b.vt7a's path, opens it and waits for its
header bytes, which only this test can send. While it waits, the lines of
a.vt7a have reached standard output or not.
"""

import os
import pty
import select
import subprocess
import time
import tty

import pytest

from fixtures import Entry, NOT_AN_ARCHIVE, printed, progress, vt7a

ENTRY = Entry(b"payload", hash=0x0012ABCD)
WAIT_SECONDS = 60


def read_until(fd, wanted, deadline):
    """Reads from |fd| until the bytes read end with |wanted|; what was read."""
    got = b""
    while not got.endswith(wanted) and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if ready:
            got += os.read(fd, 4096)
    return got


def holds_open(pid, path):
    """True when the process |pid| has |path| open."""
    fd_dir = "/proc/%d/fd" % pid
    for fd in os.listdir(fd_dir):
        try:
            if os.readlink(os.path.join(fd_dir, fd)) == path:
                return True
        except OSError:
            pass
    return False


@pytest.fixture
def waiting_run(packrift, workdir):
    """Packrift on *.vt7a, with b.vt7a leading to a pseudo-terminal.

    Yields (start, master, slave, terminal): start(stdout) starts the run
    with standard output where the test wants it; master is the side the
    test reads and writes, terminal the path of the slave side.
    """
    if packrift.is_windows:
        pytest.skip("pseudo-terminals are POSIX's")
    master, slave = pty.openpty()
    # No line-end translation and no line editing: bytes pass as they are.
    tty.setraw(slave)
    terminal = os.ttyname(slave)
    (workdir / "a.vt7a").write_bytes(vt7a([ENTRY]))
    os.symlink(terminal, workdir / "b.vt7a")
    started = []

    def start(stdout):
        process = subprocess.Popen(packrift.launcher + [str(packrift.path), "*.vt7a"], cwd=workdir,
                                   stdin=subprocess.DEVNULL, stdout=stdout,
                                   stderr=subprocess.PIPE)
        started.append(process)
        return process

    yield start, master, slave, terminal
    for process in started:
        if process.poll() is None:
            process.kill()
        process.wait()
        process.stderr.close()
    os.close(master)
    os.close(slave)


A_LINES = printed(b"a.vt7a", progress(ENTRY, "a.vt7a_0012ABCD.dat"), b"b.vt7a")
B_LINES = printed(NOT_AN_ARCHIVE)


def finish(process, master):
    """Sends b.vt7a four bytes that are no magic, so that the run ends."""
    os.write(master, b"XXXX")
    process.wait(timeout=WAIT_SECONDS)


def test_on_a_terminal_each_line_appears_when_printed(waiting_run):
    start, master, slave, _ = waiting_run
    process = start(slave)
    deadline = time.monotonic() + WAIT_SECONDS
    # The run waits for b.vt7a's header, and its lines so far are on screen.
    assert read_until(master, A_LINES, deadline) == A_LINES
    assert process.poll() is None
    finish(process, master)
    assert read_until(master, B_LINES, deadline) == B_LINES


def test_redirected_lines_wait_in_the_buffer(waiting_run):
    start, master, _, terminal = waiting_run
    read_end, write_end = os.pipe()
    try:
        process = start(write_end)
        os.close(write_end)
        write_end = None
        deadline = time.monotonic() + WAIT_SECONDS
        while not holds_open(process.pid, terminal) and time.monotonic() < deadline:
            time.sleep(0.01)
        # b.vt7a is open, so its path line has been printed, but not written.
        assert holds_open(process.pid, terminal)
        assert select.select([read_end], [], [], 0)[0] == []
        finish(process, master)
        assert read_until(read_end, A_LINES + B_LINES, deadline) == A_LINES + B_LINES
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)
