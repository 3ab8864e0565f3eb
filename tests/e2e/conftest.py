"""Shared set-up of the end-to-end suite.

The suite runs the real programs as a user would: each case in a fresh
temporary directory, on input files built by fixtures.py, checking the exact
bytes of standard output, the files written and the exit code. The same cases
run against the native build and, with --launcher wine, against the Windows
executables.
"""

import os
import resource
import shlex
import subprocess
from dataclasses import dataclass
from pathlib import Path

import pytest

import fixtures


def pytest_addoption(parser):
    parser.addoption("--bin-dir", default=None,
                     help="folder holding Packrift and Glazemill (or the .exe files)")
    parser.addoption("--launcher", default="",
                     help="command put before each program, such as 'wine'")


@dataclass
class Result:
    stdout: bytes
    stderr: bytes
    code: int

    @property
    def lines(self):
        """Standard output split into lines; every line must end in the build's line end."""
        return [line.decode("latin-1") for line in fixtures.lines_of(self.stdout)]


class Program:
    def __init__(self, path, launcher):
        self.path = Path(path)
        self.launcher = launcher
        self.is_windows = self.path.suffix.lower() == ".exe"

    def run(self, args, cwd, stdout=subprocess.PIPE, timeout=120, limits=None, user=None,
            env=None):
        """Runs the program; `limits` maps resource.RLIMIT_* to the soft and
        hard limit that the process gets, as `ulimit` would set them; `user`
        is a POSIX user id (and group id) to run it as, for a caller that is
        root; `env` holds variables set for this run on top of the suite's."""
        command = self.launcher + [str(self.path)] + [str(a) for a in args]
        env = dict(os.environ, **(env or {}))
        env.setdefault("WINEDEBUG", "-all")

        def prepare():
            for which, value in (limits or {}).items():
                resource.setrlimit(which, (value, value))
            if user is not None:
                os.setgroups([])
                os.setgid(user)
                os.setuid(user)

        completed = subprocess.run(command, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL, env=env, timeout=timeout,
                                   preexec_fn=prepare if limits or user is not None else None)
        return Result(completed.stdout if completed.stdout is not None else b"",
                      completed.stderr, completed.returncode)


def pytest_configure(config):
    # The Windows build ends its lines in CR LF, the POSIX build in LF. Set
    # before the test modules are imported, which build their tables of
    # expected bytes with fixtures.printed.
    windows = _find_program(config, "Packrift").suffix.lower() == ".exe"
    fixtures.LINE_END = b"\r\n" if windows else b"\n"


def _find_program(config, name):
    bin_dir = config.getoption("--bin-dir")
    if bin_dir is None:
        bin_dir = Path(__file__).resolve().parents[2] / "build" / "native"
    bin_dir = Path(bin_dir).resolve()
    for candidate in (bin_dir / name, bin_dir / (name + ".exe")):
        if candidate.exists():
            return candidate
    pytest.exit(f"{name} not found in {bin_dir}", returncode=2)


@pytest.fixture(scope="session")
def launcher(request):
    return shlex.split(request.config.getoption("--launcher"))


@pytest.fixture(scope="session")
def packrift(request, launcher):
    return Program(_find_program(request.config, "Packrift"), launcher)


@pytest.fixture(scope="session")
def glazemill(request, launcher):
    return Program(_find_program(request.config, "Glazemill"), launcher)


@pytest.fixture
def workdir(tmp_path):
    """A fresh, empty directory that a case runs in."""
    work = tmp_path / "work"
    work.mkdir()
    return work
