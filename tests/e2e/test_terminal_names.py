"""Names that hold control bytes, printed to a terminal and to a pipe.

A name can carry escape sequences (an "&#27;" in an XML attribute, or any
byte in a name file). On a terminal each control byte of a name shows as
"?", so that a name cannot set the title, clear the screen or forge a line;
redirected, every byte is kept for the scripts that read it. The terminal is
a pseudo-terminal in raw mode, so that it hands over the bytes as written.
"""

import os
import pty
import subprocess
import tty

from fixtures import (OPEN_ERROR, Entry, expected_code, name_file_bytes, printed, progress,
                      read_terminal, reason, vt7a)

# A title-setting sequence, a screen clear and a DEL in an entry's name; the
# XML file harvests a name with an ESC and a BEL.
NAME = b"loc/\x1b]0;owned\x07\x1b[2J\x7f.bin"
MASKED_NAME = b"loc/?]0;owned??[2J?.bin"
XML = b'<r><hotspot-poly name="g&#27;[1A&#7;h"/></r>'
CANDIDATE = b"loc/g\x1b[1A\x07h.xml"
MASKED_CANDIDATE = b"loc/g?[1A?h.xml"

# Wine's console hides and shows the cursor around a program's output on a
# terminal; those bytes are wine's, not the program's.
WINE_CURSOR = (b"\x1b[?25l", b"\x1b[?25h")


def run_on_terminal(program, args, cwd):
    master, slave = pty.openpty()
    tty.setraw(slave)
    try:
        result = program.run(args, cwd=cwd, stdout=slave)
    finally:
        os.close(slave)
    output = read_terminal(master)
    if program.is_windows:
        for sequence in WINE_CURSOR:
            output = output.replace(sequence, b"")
    return result, output


def stage(workdir):
    entries = [Entry(b"bytes", name=NAME), Entry(XML, name="loc/e.xml")]
    (workdir / "x.vt7a").write_bytes(vt7a(entries))
    (workdir / "n.txt").write_bytes(name_file_bytes([NAME, "loc/e.xml"]))
    return entries


def expected(program, entries, name, candidate):
    # Windows file names cannot hold control bytes: the file is not made
    # there, but its progress line is printed all the same.
    failure = [OPEN_ERROR] if program.is_windows else []
    return printed(b"x.vt7a", progress(entries[0], name), *failure,
                progress(entries[1], "loc/e.xml"), candidate)


def expected_stderr(program):
    # The reason line of the file Windows cannot make; standard error is a
    # pipe in both tests, so the name keeps its bytes.
    return reason("Packrift", NAME, "Invalid name") if program.is_windows else b""


def test_control_bytes_show_as_question_marks_on_a_terminal(packrift, workdir):
    entries = stage(workdir)
    result, output = run_on_terminal(packrift, ["x.vt7a", "/names=n.txt", "/generatenames="],
                                     workdir)
    want = expected(packrift, entries, MASKED_NAME, MASKED_CANDIDATE)
    assert (result.code, result.stderr) == (expected_code(want), expected_stderr(packrift))
    assert output == want
    if not packrift.is_windows:
        # The file itself has its name as the name file gave it.
        assert (workdir / os.fsdecode(NAME)).read_bytes() == b"bytes"


def test_control_bytes_are_kept_when_redirected(packrift, workdir):
    entries = stage(workdir)
    result = packrift.run(["x.vt7a", "/names=n.txt", "/generatenames="], cwd=workdir)
    want = expected(packrift, entries, NAME, CANDIDATE)
    assert (result.code, result.stderr) == (expected_code(want), expected_stderr(packrift))
    assert result.stdout == want


def test_matched_path_is_masked_on_a_terminal(glazemill, workdir):
    """The walk's path line is a name found on disk. DEL is the control byte
    that Windows file names may hold."""
    name = b"t\x7f.tex"
    (workdir / os.fsdecode(name)).write_bytes(b"not a texture")
    result, output = run_on_terminal(glazemill, ["t*.tex"], workdir)
    assert result.code == 1  # "not a valid TEX file" is a failure.
    assert output == printed(b"t?.tex", b"  not a valid TEX file")
    result = glazemill.run(["t*.tex"], cwd=workdir)
    assert result.stdout == printed(name, b"  not a valid TEX file")
