"""Packrift's command line, its run driver, the names output file and exit codes.

Every row runs Packrift in a fresh directory and checks the exact standard
output, that the tree holds exactly the inputs plus what the run must write,
and the exit code.
"""

import os
import subprocess

import pytest

from fixtures import (DIRECTORY, NOT_AN_ARCHIVE, PACKRIFT_BANNER as BANNER, PACKRIFT_USAGE as USAGE,
                      Case, Entry, fallback_name, name_file_bytes, no_matches, printed, problem,
                      progress, run_case, unknown_option, vt7a)

NAMED = Entry(b"hello\r\n", name="doc/readme.txt")
UNNAMED = Entry(b"raw bytes", hash=0x0012ABCD)
ARCHIVE = vt7a([NAMED, UNNAMED])
NAMES = name_file_bytes(["doc/readme.txt"])
FALLBACK = fallback_name("a.vt7a", UNNAMED.hash_value).decode()

INPUTS = {"a.vt7a": ARCHIVE, "n.txt": NAMES}

# What a run over a.vt7a prints and writes: with the name list, without it,
# and with the name list and /skipunknown.
NAMED_RUN = [b"a.vt7a", progress(NAMED, "doc/readme.txt"), progress(UNNAMED, FALLBACK)]
NAMED_FILES = {"doc/readme.txt": NAMED.data, FALLBACK: UNNAMED.data}
PLAIN_RUN = [b"a.vt7a", progress(NAMED, fallback_name("a.vt7a", NAMED.hash_value)),
             progress(UNNAMED, FALLBACK)]
PLAIN_FILES = {fallback_name("a.vt7a", NAMED.hash_value).decode(): NAMED.data,
               FALLBACK: UNNAMED.data}
SKIP_RUN = [b"a.vt7a", progress(NAMED, "doc/readme.txt")]
SKIP_FILES = {"doc/readme.txt": NAMED.data}

NAME_FILE_ERROR = b"error: cannot read name file"

COMMAND_LINE_CASES = [
    Case("no arguments", [], printed(USAGE), INPUTS),
    Case("only /info", ["/info"], printed(BANNER), INPUTS),
    Case("/info twice", ["/info", "/info"], printed(BANNER), INPUTS),
    Case("/INFO in capitals", ["/INFO"], printed(BANNER), INPUTS),
    Case("/info with a second pattern that matches nothing", ["/info", "a.vt7a", "b.vt7a"],
         printed(BANNER, *PLAIN_RUN, no_matches("b.vt7a")), INPUTS, PLAIN_FILES),
    Case("/InFo after a usage error", ["a.vt7a", "/skipunknown", "/InFo"],
         printed(BANNER, USAGE), INPUTS, code=2, stderr=problem("Packrift", "/skipunknown needs /names=")),
    Case("/foo as second pattern", ["a.vt7a", "/foo"], printed(USAGE), INPUTS, code=2,
         stderr=unknown_option("Packrift", "/foo")),
    Case("/skipunknownx as second pattern", ["/names=n.txt", "a.vt7a", "/skipunknownx"],
         printed(USAGE), INPUTS, code=2, stderr=unknown_option("Packrift", "/skipunknownx")),
    Case("/skipunknownx alone", ["/skipunknownx"], printed(USAGE), INPUTS, code=2,
         stderr=unknown_option("Packrift", "/skipunknownx")),
    Case("/names without =", ["/names"], printed(USAGE), INPUTS, code=2,
         stderr=unknown_option("Packrift", "/names")),
    Case("/info2", ["/info2"], printed(USAGE), INPUTS, code=2, stderr=unknown_option("Packrift", "/info2")),
    Case("-help", ["-help"], printed(USAGE), INPUTS, code=2, stderr=unknown_option("Packrift", "-help")),
    # Typos are refused before anything is read or written, unless the word
    # names or matches a file.
    *[Case("typo " + word, ["a.vt7a", word, "/names=n.txt"], printed(USAGE), INPUTS, code=2,
           stderr=unknown_option("Packrift", word))
      for word in ["/name=n.txt", "-l", "--list", "--version", "-v", "/Outdir:out", "-"]],
    Case("a file named like an option is a pattern", ["-x.vt7a"],
         printed(*[line.replace(b"a.vt7a", b"-x.vt7a") for line in PLAIN_RUN]),
         {**INPUTS, "-x.vt7a": ARCHIVE},
         {k.replace("a.vt7a", "-x.vt7a"): v for k, v in PLAIN_FILES.items()}),
    Case("a pattern named like an option that matches", ["-?.vt7a", "/names=n.txt"],
         printed(*[line.replace(b"a.vt7a", b"-x.vt7a") for line in NAMED_RUN]),
         {**INPUTS, "-x.vt7a": ARCHIVE},
         {k.replace("a.vt7a", "-x.vt7a"): v for k, v in NAMED_FILES.items()}),
    Case("/skipunknown without /names=", ["/skipunknown", "a.vt7a"], printed(USAGE), INPUTS,
         code=2,
         stderr=problem("Packrift", "/skipunknown needs /names=")),
    Case("/generatenames= without /names=", ["/generatenames=out.txt", "a.vt7a"],
         printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/generatenames= needs /names=")),
    Case("/generatenames= without /names= and /info",
         ["a.vt7a", "/generatenames=out.txt", "/info"], printed(BANNER, USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/generatenames= needs /names=")),
    Case("/names= without pattern", ["/names=n.txt"], printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/names= given without an archive")),
    Case("/names= without pattern, other options",
         ["/names=n.txt", "/skipunknown", "/generatenames=out.txt"], printed(USAGE), INPUTS,
         code=2,
         stderr=problem("Packrift", "/names= given without an archive")),
    Case("/list without pattern", ["/list"], printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/list given without an archive")),
    Case("/test without pattern", ["/test"], printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/test given without an archive")),
    Case("/keep without pattern", ["/keep"], printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/keep given without an archive")),
    Case("/outdir= without pattern", ["/outdir=out"], printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/outdir= given without an archive")),
    Case("/outdir= without a path", ["a.vt7a", "/outdir="], printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/outdir= needs a value")),
    Case("/outdir= twice", ["a.vt7a", "/outdir=a", "/outdir=b"], printed(USAGE), INPUTS,
         code=2,
         stderr=problem("Packrift", "/outdir= given twice")),
    Case("/list with /test", ["a.vt7a", "/list", "/test"], printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/list and /test exclude each other")),
    Case("/list with /generatenames=", ["a.vt7a", "/list", "/names=n.txt", "/generatenames=o"],
         printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/list and /generatenames= exclude each other")),
    Case("/test with /generatenames=", ["a.vt7a", "/test", "/names=n.txt", "/generatenames="],
         printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/test and /generatenames= exclude each other")),
    Case("the same name file twice", ["/names=n.txt", "/names=n.txt", "a.vt7a"],
         printed(*NAMED_RUN), INPUTS, NAMED_FILES),
    Case("/names= with a path, then empty", ["/names=n.txt", "/names=", "a.vt7a"],
         printed(NAME_FILE_ERROR), INPUTS),
    Case("/generatenames= twice",
         ["/names=n.txt", "/generatenames=o1.txt", "/generatenames=o2.txt", "a.vt7a"],
         printed(USAGE), INPUTS, code=2,
         stderr=problem("Packrift", "/generatenames= given twice")),
    Case("empty argument alone does nothing", [""], b"", INPUTS),
    Case("empty argument does not take the pattern's place", ["", "a.vt7a"],
         printed(*PLAIN_RUN), INPUTS, PLAIN_FILES),
    Case("pattern alone", ["a.vt7a"], printed(*PLAIN_RUN), INPUTS, PLAIN_FILES),
    Case("/info with a run", ["/info", "a.vt7a"], printed(BANNER, *PLAIN_RUN), INPUTS,
         PLAIN_FILES),
    Case("options after the pattern", ["a.vt7a", "/names=n.txt"], printed(*NAMED_RUN), INPUTS,
         NAMED_FILES),
    Case("/Names= keeps the path's case", ["/Names=Sub/N.txt", "a.vt7a"], printed(*NAMED_RUN),
         {"a.vt7a": ARCHIVE, "Sub/N.txt": NAMES}, NAMED_FILES),
    Case("name file path with backslash", ["/names=Sub\\N.txt", "a.vt7a"], printed(*NAMED_RUN),
         {"a.vt7a": ARCHIVE, "Sub/N.txt": NAMES}, NAMED_FILES),
    Case("all options in capitals",
         ["/NAMES=n.txt", "/SKIPUNKNOWN", "/GenerateNames=Out.TXT", "/INFO", "a.vt7a"],
         printed(BANNER, *SKIP_RUN), INPUTS, {**SKIP_FILES, "Out.TXT": b""}),
    Case("repeated /skipunknown and /info",
         ["/skipunknown", "/names=n.txt", "/skipunknown", "/info", "/info", "a.vt7a"],
         printed(BANNER, *SKIP_RUN), INPUTS, SKIP_FILES),
    Case("empty /names= then a path", ["/names=", "/names=n.txt", "a.vt7a"],
         printed(*NAMED_RUN), INPUTS, NAMED_FILES),
    Case("empty /generatenames= then a path",
         ["/names=n.txt", "/generatenames=", "/generatenames=o.txt", "a.vt7a"],
         printed(*NAMED_RUN), INPUTS, {**NAMED_FILES, "o.txt": b""}),
]


@pytest.mark.parametrize("case", [c.param() for c in COMMAND_LINE_CASES])
def test_command_line(packrift, workdir, case):
    run_case(packrift, workdir, case)


NAMES_FILE_CASES = [
    Case("name file missing", ["/names=missing.txt", "a.vt7a"], printed(NAME_FILE_ERROR), INPUTS),
    Case("name file path empty", ["/names=", "a.vt7a"], printed(NAME_FILE_ERROR), INPUTS),
    Case("name file is a directory", ["/names=nd", "a.vt7a"], printed(NAME_FILE_ERROR),
         {**INPUTS, "nd": DIRECTORY}),
    Case("name file error after the banner", ["/info", "/names=missing.txt", "a.vt7a"],
         printed(BANNER, NAME_FILE_ERROR), INPUTS),
    Case("name file error even when nothing matches", ["/names=missing.txt", "*.none"],
         printed(NAME_FILE_ERROR), INPUTS),
]


@pytest.mark.parametrize("case", [c.param() for c in NAMES_FILE_CASES])
def test_unreadable_name_file(packrift, workdir, case):
    run_case(packrift, workdir, case)


NAMES_OUTPUT_CASES = [
    Case("created before the walk, no match",
         ["/names=n.txt", "/generatenames=out.txt", "*.none"], printed(no_matches("*.none")),
         INPUTS, {"out.txt": b""}),
    # The walk finds the names output file itself: it exists before the walk.
    # Windows refuses to open it for reading while the run holds it open for
    # writing (reading shares with readers only).
    Case("created before the walk, found by it",
         ["/names=n.txt", "/generatenames=out.txt", "*.txt"],
         printed(b"n.txt", NOT_AN_ARCHIVE, b"out.txt", NOT_AN_ARCHIVE), INPUTS,
         {"out.txt": b""}, only="posix"),
    Case("created before the walk, found by it, held open",
         ["/names=n.txt", "/generatenames=out.txt", "*.txt"],
         printed(b"n.txt", NOT_AN_ARCHIVE, b"out.txt", b"  not accessible"), INPUTS,
         {"out.txt": b""}, unordered=True, only="windows"),
    Case("created even when the name file is empty",
         ["/names=empty.txt", "/generatenames=out.txt", "*.none"],
         printed(no_matches("*.none")), {"empty.txt": b""}, {"out.txt": b""}),
    Case("existing file is replaced",
         ["/names=n.txt", "/generatenames=out.txt", "a.vt7a"], printed(*NAMED_RUN),
         {**INPUTS, "out.txt": b"old line\r\n"}, {**NAMED_FILES, "out.txt": b""}),
    Case("stays empty without harvest",
         ["/names=n.txt", "/generatenames=out.txt", "a.vt7a"], printed(*NAMED_RUN), INPUTS,
         {**NAMED_FILES, "out.txt": b""}),
    Case("empty path means standard output",
         ["/names=n.txt", "/generatenames=", "a.vt7a"], printed(*NAMED_RUN), INPUTS,
         NAMED_FILES),
    Case("in an existing directory, backslash separator",
         ["/names=n.txt", "/generatenames=outd\\o.txt", "a.vt7a"], printed(*NAMED_RUN),
         {**INPUTS, "outd": DIRECTORY}, {**NAMED_FILES, "outd/o.txt": b""}),
    Case("path is a directory", ["/names=n.txt", "/generatenames=outdir", "a.vt7a"],
         printed(b"error writing to outdir"), {**INPUTS, "outdir": DIRECTORY}),
    Case("directory missing", ["/names=n.txt", "/generatenames=nodir/out.txt", "a.vt7a"],
         printed(b"error writing to nodir/out.txt"), INPUTS),
    Case("directory missing, shown as typed",
         ["/names=n.txt", "/generatenames=nodir\\Out.txt", "a.vt7a"],
         printed(b"error writing to nodir\\Out.txt"), INPUTS),
    Case("error after the banner",
         ["/info", "/names=n.txt", "/generatenames=outdir", "a.vt7a"],
         printed(BANNER, b"error writing to outdir"), {**INPUTS, "outdir": DIRECTORY}),
    Case("not created when the name file is missing",
         ["/names=missing.txt", "/generatenames=out.txt", "a.vt7a"], printed(NAME_FILE_ERROR),
         INPUTS),
    Case("not truncated when the name file is missing",
         ["/names=missing.txt", "/generatenames=out.txt", "a.vt7a"], printed(NAME_FILE_ERROR),
         {**INPUTS, "out.txt": b"keep\r\n"}),
    Case("not truncated when the name file path is empty",
         ["/generatenames=out.txt", "/names=", "a.vt7a"], printed(NAME_FILE_ERROR),
         {**INPUTS, "out.txt": b"keep\r\n"}),
    Case("name file checked first", ["/names=missing.txt", "/generatenames=nodir/o.txt", "a.vt7a"],
         printed(NAME_FILE_ERROR), INPUTS),
]


@pytest.mark.parametrize("case", [c.param() for c in NAMES_OUTPUT_CASES])
def test_names_output_file(packrift, workdir, case):
    run_case(packrift, workdir, case)


def folder_error(path):
    return b"error: cannot make output folder " + path


def below(directory, files):
    return {directory + "/" + name: data for name, data in files.items()}


# An output folder that cannot be made is said once, before the first
# archive: nothing is read (no name file, no archive, no pattern walked) and
# nothing is made. A list or a test writes nothing, so it needs no folder.
OUTPUT_FOLDER_CASES = [
    Case("made with the folders along it", ["a.vt7a", "/outdir=o/p"], printed(*PLAIN_RUN), INPUTS,
         below("o/p", PLAIN_FILES)),
    Case("a backslash separates", ["a.vt7a", "/outdir=o\\p"], printed(*PLAIN_RUN), INPUTS,
         below("o/p", PLAIN_FILES)),
    Case("a file on the way to it", ["a.vt7a", "none.vt7a", "/outdir=f\\sub"],
         printed(folder_error(b"f\\sub")), {**INPUTS, "f": b"a file"}),
    Case("said before a name file is read", ["a.vt7a", "/names=missing.txt", "/outdir=f/sub"],
         printed(folder_error(b"f/sub")), {**INPUTS, "f": b"a file"}),
    Case("said before the names output is made",
         ["a.vt7a", "/names=n.txt", "/generatenames=out.txt", "/outdir=f"],
         printed(folder_error(b"f")), {**INPUTS, "f": b"a file"}),
    Case("after the banner", ["/info", "a.vt7a", "/outdir=f"], printed(BANNER, folder_error(b"f")),
         {**INPUTS, "f": b"a file"}),
    Case("not needed by a list", ["a.vt7a", "/list", "/outdir=f"],
         printed(b"a.vt7a",
                 b"  %08X %d - %s" % (NAMED.hash_value, len(NAMED.data),
                                      fallback_name("a.vt7a", NAMED.hash_value)),
                 b"  %08X %d - %s" % (UNNAMED.hash_value, len(UNNAMED.data), FALLBACK.encode())),
         {**INPUTS, "f": b"a file"}),
    Case("not needed by a test", ["a.vt7a", "/test", "/outdir=f"], printed(*PLAIN_RUN),
         {**INPUTS, "f": b"a file"}),
]


@pytest.mark.parametrize("case", [c.param() for c in OUTPUT_FOLDER_CASES])
def test_output_folder(packrift, workdir, case):
    run_case(packrift, workdir, case)


@pytest.mark.parametrize("args", [[], ["/info"], ["/names=n.txt", "a.vt7a"]],
                         ids=["usage", "banner", "extraction"])
def test_unwritable_stdout_exits_2(packrift, workdir, args):
    (workdir / "a.vt7a").write_bytes(ARCHIVE)
    (workdir / "n.txt").write_bytes(NAMES)
    with open("/dev/full", "wb") as full:
        result = packrift.run(args, cwd=workdir, stdout=full)
    assert result.code == 2
    lines = result.stderr.splitlines()
    assert len(lines) == 1 and lines[0].strip(), result.stderr


def test_stdout_pipe_closed_by_its_reader_exits_2(packrift, workdir):
    # As when the output is piped into a program that stops reading, such as
    # head: the run ends with exit code 2 and one line on standard error.
    if packrift.is_windows:
        pytest.skip("a pipe closed under a program run through wine is wine's affair")
    (workdir / "a.vt7a").write_bytes(ARCHIVE)
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        result = packrift.run(["a.vt7a"], cwd=workdir, stdout=write_end)
    finally:
        os.close(write_end)
    assert result.code == 2
    lines = result.stderr.splitlines()
    assert len(lines) == 1 and lines[0].strip(), result.stderr
