"""How Packrift walks its file pattern: the path lines, the no-match line,
the files it refuses, and where a match's fallback names land."""

import os

import pytest

from fixtures import (DIRECTORY, NOT_AN_ARCHIVE, UNSAFE, Case, Entry, fallback_name, no_matches,
                      printed, progress, read_tree, run_case, vsa, vt7a)

ENTRY = Entry(b"payload", hash=0xDEADBEEF)
ARCHIVE = vt7a([ENTRY])


def extracted(archive_name):
    """The lines and file of ARCHIVE extracted under the file name `archive_name`."""
    name = fallback_name(archive_name, ENTRY.hash_value)
    return [progress(ENTRY, name)], {name.decode(): ENTRY.data}


X_LINES, X_FILES = extracted("x.vt7a")
A_LINES, A_FILES = extracted("a.vt7a")
B_LINES, B_FILES = extracted("b.vt7a")
C_LINES, C_FILES = extracted("c.vt7a")
S_ENTRY = Entry(b"vsa data", hash=0x00000001)
S_NAME = fallback_name("s.vsa", 1)

WALK_CASES = [
    Case("no match shows the pattern as typed", ["*.vt7a"], printed(no_matches("*.vt7a"))),
    Case("no match in a missing directory", ["nodir/*.vt7a"],
         printed(no_matches("nodir/*.vt7a"))),
    Case("no match with backslash and capitals", ["Data\\*.VT7A"],
         printed(no_matches("Data\\*.VT7A"))),
    Case("single file without wildcards", ["x.vt7a"], printed(b"x.vt7a", *X_LINES),
         {"x.vt7a": ARCHIVE}, X_FILES),
    Case("single missing file", ["missing.vt7a"], printed(no_matches("missing.vt7a")),
         {"x.vt7a": ARCHIVE}),
    Case("directory part with forward slash", ["data/*.vt7a"],
         printed(b"data/x.vt7a", *X_LINES), {"data/x.vt7a": ARCHIVE}, X_FILES),
    Case("directory part with backslash", ["data\\*.vt7a"],
         printed(b"data\\x.vt7a", *X_LINES), {"data/x.vt7a": ARCHIVE}, X_FILES),
    Case("directory part with both separators", ["data/sub\\*.vsa"],
         printed(b"data/sub\\s.vsa", progress(S_ENTRY, S_NAME)),
         {"data/sub/s.vsa": vsa([S_ENTRY])}, {S_NAME.decode(): S_ENTRY.data}),
    Case("not an archive", ["junk.bin"], printed(b"junk.bin", NOT_AN_ARCHIVE),
         {"junk.bin": b"this is not an archive"}),
    Case("only directories match", ["*.vt7a"], printed(no_matches("*.vt7a")),
         {"d.vt7a": DIRECTORY, "e.vt7a/inner.vt7a": ARCHIVE}),
    Case("directories are passed over", ["*.vt7a"], printed(b"x.vt7a", *X_LINES),
         {"d.vt7a": DIRECTORY, "x.vt7a": ARCHIVE}, X_FILES),
    Case("hidden file matches", ["*.vt7a"],
         printed(b".hidden.vt7a", *extracted(".hidden.vt7a")[0]),
         {".hidden.vt7a": ARCHIVE}, extracted(".hidden.vt7a")[1]),
    Case("? is exactly one character", ["?.vt7a"], printed(b"a.vt7a", *A_LINES),
         {"a.vt7a": ARCHIVE, "ab.vt7a": ARCHIVE, "a.vt7ax": ARCHIVE}, A_FILES),
    Case("* matches nothing too", ["x*.vt7a"], printed(b"x.vt7a", *X_LINES),
         {"x.vt7a": ARCHIVE, "y.vt7a": ARCHIVE}, X_FILES),
    Case("several matches", ["*.vt7a"],
         printed(b"a.vt7a", *A_LINES, b"b.vt7a", *B_LINES, b"c.vt7a", *C_LINES),
         {"b.vt7a": ARCHIVE, "c.vt7a": ARCHIVE, "a.vt7a": ARCHIVE, "a.txt": ARCHIVE},
         {**A_FILES, **B_FILES, **C_FILES}, unordered=True),
    Case("every archive failing", ["*"],
         printed(b"bad.bin", NOT_AN_ARCHIVE, b"empty.vsa", b"  archive is empty",
              b"short.vt7a", b"  error reading structures"),
         {"bad.bin": b"XXXXXXXXXXXXXXXX", "empty.vsa": vsa([]),
          "short.vt7a": vt7a([ENTRY], entry_count=5, cut=24)}, unordered=True),
    # Matching on POSIX is by bytes: case-sensitive, in ascending byte order.
    Case("byte order of matches", ["*.vt7a"],
         printed(b"B.vt7a", *extracted("B.vt7a")[0], b"_.vt7a", *extracted("_.vt7a")[0],
              b"a.vt7a", *A_LINES),
         {"a.vt7a": ARCHIVE, "_.vt7a": ARCHIVE, "B.vt7a": ARCHIVE},
         {**A_FILES, **extracted("B.vt7a")[1], **extracted("_.vt7a")[1]}, only="posix"),
    Case("case-sensitive matching", ["*.VT7A"], printed(no_matches("*.VT7A")),
         {"x.vt7a": ARCHIVE}, only="posix"),
    # A backslash in a file's own name separates nothing when it is opened:
    # the walk opens the entry it matched, never a/b.vt7a or ../up.vt7a.
    # (Written under its fallback name, the backslash does separate.)
    Case("backslash inside a file name", ["*.vt7a"],
         printed(b"a\\b.vt7a", *extracted("a\\b.vt7a")[0]),
         {"a\\b.vt7a": ARCHIVE, "a/b.vt7a": b"not an archive"},
         {"a/b.vt7a_DEADBEEF.dat": ENTRY.data}, only="posix"),
    Case("backslash climbing out of the pattern's folder", ["in/*.vt7a"],
         printed(b"in/..\\up.vt7a", progress(ENTRY, b"..\\up.vt7a_DEADBEEF.dat"), UNSAFE),
         {"in/..\\up.vt7a": ARCHIVE, "up.vt7a": b"not an archive"}, only="posix"),
]


@pytest.mark.parametrize("case", [c.param() for c in WALK_CASES])
def test_walk(packrift, workdir, case):
    run_case(packrift, workdir, case)


def test_symlinks(packrift, workdir):
    """A link to a regular file is walked like the file; a link to a directory is not."""
    if packrift.is_windows:
        pytest.skip("symbolic links are POSIX-only")
    (workdir / "store").mkdir()
    (workdir / "store" / "real.bin").write_bytes(ARCHIVE)
    os.symlink("store/real.bin", workdir / "link.vt7a")
    os.symlink("store", workdir / "dir.vt7a")
    result = packrift.run(["*.vt7a"], cwd=workdir)
    assert result.code == 0
    lines, files = extracted("link.vt7a")
    assert result.stdout == printed(b"link.vt7a", *lines)
    assert read_tree(workdir, exclude=["store", "link.vt7a", "dir.vt7a"]) == files
