"""A console window of the program's own (Explorer's double-click or drop)
is held open with "Press a key to close this window."; a console that holds
another process too (a command prompt, a script, wine's console with a
parent) never waits. Wine without a display opens no console window of a
program's own, so only the second half runs here: in a command prompt
(cmd /c under wine) and from a shell, with a terminal as standard input that
a wait would read from."""

import os
import pty
import subprocess

import pytest

from fixtures import PACKRIFT_BANNER, printed

PRESS_A_KEY = b"Press a key to close this window."


def run_with_terminal_input(command, cwd):
    master, slave = pty.openpty()
    try:
        # A key is never pressed: a program that waited would meet the timeout.
        return subprocess.run(command, cwd=cwd, stdin=slave, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60,
                              env=dict(os.environ, WINEDEBUG="-all"))
    finally:
        os.close(slave)
        os.close(master)


def test_never_waits_from_a_shell(packrift, workdir):
    result = run_with_terminal_input(packrift.launcher + [str(packrift.path), "/info"], workdir)
    assert (result.returncode, result.stdout, result.stderr) == (0, printed(PACKRIFT_BANNER), b"")


def test_never_waits_in_a_command_prompt(packrift, workdir):
    if not packrift.is_windows:
        pytest.skip("cmd is the Windows command prompt")
    program = "Z:" + str(packrift.path.resolve()).replace("/", "\\")
    result = run_with_terminal_input(packrift.launcher + ["cmd", "/c", program, "/info"], workdir)
    assert result.returncode == 0
    assert PACKRIFT_BANNER in result.stdout
    assert PRESS_A_KEY not in result.stdout + result.stderr
