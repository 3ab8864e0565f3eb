"""Builders for the input files of the end-to-end suite.

Archives are assembled byte by byte here, with real zlib streams from Python's
zlib, so that a case can also build the damaged archives that the extractor
has to survive: wrong offsets and sizes, cut-off streams, a directory that
claims more entries than it holds.

Texts that reach the programs (names, name-file lines) are bytes; a str is
accepted wherever a text is taken and encoded as Latin-1, which maps every
code point below 256 to the byte of the same value.
"""

import os
import struct
import zlib
from dataclasses import dataclass, field
from pathlib import Path
from typing import Optional, Union

Text = Union[bytes, str]

SPEECH_PREFIX = b"audio/speech/"


def as_bytes(text: Text) -> bytes:
    return text.encode("latin-1") if isinstance(text, str) else bytes(text)


def hash_name(text: Text) -> int:
    """The 32-bit name hash of a text: h = h * 131 + signed byte, wrapping."""
    h = 0
    for b in as_bytes(text):
        signed = b - 256 if b >= 0x80 else b
        h = (h * 131 + signed) & 0xFFFFFFFF
    return h


def hash_key(value: int) -> str:
    """A hash written as the 8 upper-case hexadecimal digits the programs print."""
    return "%08X" % (value & 0xFFFFFFFF)


def extension_of(line: Text) -> bytes:
    """The extension: from the last '.' on, unless a '\\' or ':' comes after it.

    A forward slash does not end the search, so "a.b/c" has the extension ".b/c".
    """
    line = as_bytes(line)
    for i in range(len(line) - 1, -1, -1):
        c = line[i:i + 1]
        if c == b".":
            return line[i:]
        if c in (b"\\", b":"):
            return b""
    return b""


def hashed_text(line: Text) -> bytes:
    """The part of a name-file line that is hashed.

    A line that begins with "audio/speech/" is hashed on what follows the
    prefix, without the extension; every other line is hashed whole.
    """
    line = as_bytes(line)
    if not line.startswith(SPEECH_PREFIX):
        return line
    rest = line[len(SPEECH_PREFIX):]
    ext = extension_of(line)
    return rest[:len(rest) - len(ext)] if ext else rest


def line_hash(line: Text) -> int:
    """The hash under which the name list files a name-file line."""
    return hash_name(hashed_text(line))


def fallback_name(archive_name: Text, value: int) -> bytes:
    """The name of an entry the name list has no name for: ARCHIVE_HASHKEY.dat."""
    return as_bytes(archive_name) + b"_" + hash_key(value).encode() + b".dat"


@dataclass
class Entry:
    """One stored file of an archive, with overrides for damaged fields.

    The hash comes from `hash` when given, else from `name` through the
    name-file rule (speech prefix included), else it is 0. `data` are the
    file's bytes once unpacked; with `packed` they are stored as a zlib
    stream (VT7A only). Overrides:
      offset       the Offset field, instead of where the bytes really are
      size         the Size field, instead of len(data)
      packed_size  the PackedSize field, instead of the stored length
      truncate     store only the first so many bytes of the stream/data
      trailing     bytes stored after the stream/data (counted in PackedSize)
      stored       the stored bytes verbatim, instead of data/stream
    """
    data: bytes = b""
    name: Optional[Text] = None
    hash: Optional[int] = None
    packed: bool = False
    offset: Optional[int] = None
    size: Optional[int] = None
    packed_size: Optional[int] = None
    truncate: Optional[int] = None
    trailing: bytes = b""
    stored: Optional[bytes] = None

    @property
    def hash_value(self) -> int:
        if self.hash is not None:
            return self.hash & 0xFFFFFFFF
        if self.name is not None:
            return line_hash(self.name)
        return 0

    @property
    def key(self) -> str:
        return hash_key(self.hash_value)

    def natural_size(self, packing: bool = True) -> int:
        """The Size field when not overridden: the length once unpacked."""
        if self.stored is not None and not (packing and self.packed):
            return len(self.stored)
        return len(self.data)

    def stored_bytes(self, packing: bool = True) -> bytes:
        if self.stored is not None:
            body = self.stored
        elif packing and self.packed:
            body = zlib.compress(self.data)
        else:
            body = self.data
        if self.truncate is not None:
            body = body[:self.truncate]
        return body + self.trailing


def _u32(value: int) -> bytes:
    return struct.pack("<I", value & 0xFFFFFFFF)


def _layout(entries, header_size, entry_size, packing):
    """Places the stored bytes after the directory; returns (placed, blob)."""
    data_start = header_size + entry_size * len(entries)
    placed = []
    blob = bytearray()
    for entry in entries:
        body = entry.stored_bytes(packing)
        placed.append((entry, data_start + len(blob), body))
        blob += body
    return placed, bytes(blob)


def vt7a(entries=(), entry_count: Optional[int] = None, unused=(0, 0),
         cut: Optional[int] = None, extra: bytes = b"") -> bytes:
    """A VT7A archive: "VT7A", two unused words, EntryCount, 16-byte entries.

    `entry_count` overrides the count written in the header, `cut` truncates
    the whole file to that many bytes, `extra` is appended at the very end.
    """
    entries = list(entries)
    placed, blob = _layout(entries, 16, 16, packing=True)
    count = len(entries) if entry_count is None else entry_count
    out = bytearray(b"VT7A" + _u32(unused[0]) + _u32(unused[1]) + _u32(count))
    for entry, where, body in placed:
        if entry.packed_size is not None:
            packed_size = entry.packed_size
        elif entry.packed:
            packed_size = len(body)
        else:
            packed_size = 0
        out += _u32(entry.hash_value)
        out += _u32(where if entry.offset is None else entry.offset)
        out += _u32(entry.natural_size() if entry.size is None else entry.size)
        out += _u32(packed_size)
    out += blob + extra
    return bytes(out if cut is None else out[:cut])


def vsa(entries=(), entry_count: Optional[int] = None, cut: Optional[int] = None,
        extra: bytes = b"") -> bytes:
    """A VSA archive: "AUFS", EntryCount, 12-byte entries; data stored as is.

    An entry's `packed` is ignored here (VSA holds no packed data): its
    `data` are stored as they are. To store a zlib stream in a VSA archive,
    give the stream as `data`.
    """
    entries = list(entries)
    placed, blob = _layout(entries, 8, 12, packing=False)
    count = len(entries) if entry_count is None else entry_count
    out = bytearray(b"AUFS" + _u32(count))
    for entry, where, body in placed:
        out += _u32(entry.hash_value)
        out += _u32(where if entry.offset is None else entry.offset)
        out += _u32(entry.natural_size(False) if entry.size is None else entry.size)
    out += blob + extra
    return bytes(out if cut is None else out[:cut])


def script_bytes(strings) -> bytes:
    """Script bytes holding one zero-ended string record per string."""
    body = b""
    for text in strings:
        record = text.encode() + b"\0"
        body += (len(record) + 2).to_bytes(2, "little") + record + b"\xff"
    return b"\x01" + body


def name_file_bytes(lines, newline: bytes = b"\n", final_newline: bool = True) -> bytes:
    """The bytes of a name file holding `lines`, each ended by `newline`."""
    body = newline.join(as_bytes(line) for line in lines)
    if lines and final_newline:
        body += newline
    return body


def write_name_file(path: Path, lines, newline: bytes = b"\n",
                    final_newline: bool = True) -> Path:
    """Writes a name file with LF (the default) or CR LF (newline=b"\\r\\n")."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(name_file_bytes(list(lines), newline, final_newline))
    return path


def write_file(path: Path, data: bytes) -> Path:
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    return path


def read_tree(root: Path, exclude=()) -> dict:
    """Every regular file below `root` as {relative/posix/path: bytes}.

    `exclude` names top-level entries (such as the inputs a case wrote
    itself) to leave out, so that what remains is what the program wrote.
    """
    root = Path(root)
    excluded = {str(e) for e in exclude}
    files = {}
    for path in sorted(root.rglob("*")):
        rel = path.relative_to(root).as_posix()
        if rel.split("/")[0] in excluded or rel in excluded:
            continue
        if path.is_file():
            files[rel] = path.read_bytes()
    return files


def list_dirs(root: Path) -> list:
    """Every directory below `root` as a sorted list of relative posix paths."""
    root = Path(root)
    return sorted(p.relative_to(root).as_posix() for p in root.rglob("*") if p.is_dir())


# The line end of the build under test: LF for the native POSIX build, CR LF
# for the Windows build. conftest.py sets it before any test module is
# imported, so that the tables state their lines once for both builds.
LINE_END = b"\n"


def printed(*lines: Text) -> bytes:
    """The exact bytes of the given lines, each ended by the build's line end:
    what a program prints, or what it writes into a names output file."""
    return b"".join(as_bytes(line) + LINE_END for line in lines)


def progress(entry_or_hash, name: Text) -> bytes:
    """The progress line of an entry (without its line end)."""
    value = entry_or_hash.hash_value if isinstance(entry_or_hash, Entry) else entry_or_hash
    return b"  " + hash_key(value).encode() + b" " + as_bytes(name)


# --- Packrift's fixed console lines ---------------------------------------

PACKRIFT_BANNER = b"Packrift 1.0.5111.0 (marrowick-packrift_main.131229-2225)"
PACKRIFT_USAGE = (b"Usage: Packrift <VT7AFiles/VSAFiles> [/names=<NameFile> "
                  b"[/generatenames=<AdditionalNameFile>] [/skipunknown]] [/info]")
NOT_AN_ARCHIVE = b"  not a valid VT7A or VSA file"
ARCHIVE_EMPTY = b"  archive is empty"
STRUCTURES_ERROR = b"  error reading structures"
# The lines below an entry's line.
READ_ERROR = b"    read error"
DECOMPRESSION_ERROR = b"    decompression error"
OPEN_ERROR = b"    error opening output file"
WRITE_ERROR = b"    write error"
UNSAFE = b"    unsafe output name"
KEPT = b"    file exists, kept"


def problem(program: str, text: Text) -> bytes:
    """The line on standard error that says which rule a usage error broke."""
    return printed(program.encode() + b": " + as_bytes(text))


def unknown_option(program: str, word: Text) -> bytes:
    return problem(program, b'unknown option "' + as_bytes(word) + b'" (see ' +
                   program.encode() + b" /help)")


# The system's words for the failures that the suite stages, as the reason
# lines on standard error give them: strerror's in the POSIX build, and
# FormatMessage's (wine's) in the Windows build.
SYSTEM_REASONS = {
    "missing": ("No such file or directory", "File not found"),
    "missing folder": ("No such file or directory", "Path not found"),
    "denied": ("Permission denied", "Access denied"),
    "is a directory": ("Is a directory", "Access denied"),
    "not a directory": ("Not a directory", "Path not found"),
    "too large": ("File too large", None),
}


def reason(program: str, path: Text, why: str) -> bytes:
    """The reason line on standard error of a failure on `path`; `why` is a
    key of SYSTEM_REASONS, or a text of the program's own."""
    return printed(program.encode() + b": " + as_bytes(path) + b": " + reason_text(why))


def reason_text(why: str) -> bytes:
    """The words of a reason: the build's for a key of SYSTEM_REASONS (the
    POSIX build's where the other build cannot stage it), else `why`."""
    texts = SYSTEM_REASONS.get(why)
    if texts is None:
        return as_bytes(why)
    windows = LINE_END == b"\r\n" and texts[1] is not None
    return as_bytes(texts[1] if windows else texts[0])


def more_reasons(program: str, count: int, why: str) -> bytes:
    """The line that counts, at the end of an archive, the later failures of one reason."""
    return printed(("%s: %s more file%s not written: " %
                    (program, "{:,}".format(count), "s" if count > 1 else "")).encode() +
                   reason_text(why))


def no_matches(pattern: Text) -> bytes:
    return b'No matches for "' + as_bytes(pattern) + b'"'


# --- Exit codes ---------------------------------------------------------------

# The lines that report a failure, which make the exit code 1; warnings and
# "  archive is empty" do not.
FAILURE_LINES = {
    b"  not accessible", NOT_AN_ARCHIVE, b"  not a valid TEX file",
    b"  error reading structures", b"    read error", b"    decompression error",
    b"    error opening output file", b"    write error", b"    unsafe output name",
    b"error: cannot read name file", b"  read error", b"  decompression error",
    b"  error dumping TGA", b"  output file already written by this run, not overwritten",
    b"  error dumping PNG", b"  unsafe output name", b"  link leads out of the folder, not followed",
    b"  not a TGA or PNG image", b"  damaged image", b"  image too large for a TEX file",
    b"  error writing TEX file",
}
FAILURE_LINE_STARTS = (b'No matches for "', b"error writing to ",
                       b"error: cannot make output folder ")


def is_failure_line(line: bytes) -> bool:
    return line in FAILURE_LINES or line.startswith(FAILURE_LINE_STARTS)


def expected_code(stdout: bytes) -> int:
    """The exit code of a run that printed `stdout` and made no usage error."""
    return 1 if any(is_failure_line(line) for line in lines_of(stdout)) else 0


# --- Running one table row --------------------------------------------------

DIRECTORY = object()  # an input that is an (empty) directory, not a file


@dataclass
class Case:
    """One run of a program: inputs, arguments and everything it must leave.

    `inputs` maps relative posix paths to file bytes (or DIRECTORY); after
    the run the tree must hold exactly the inputs, unchanged, plus `written`,
    and no directory beyond those the two need. `stdout` is the exact output.
    With `unordered`, the blocks of the walk (a flush-left line and the
    indented lines below it) are compared as a sorted list on Windows, whose
    file search delivers matches in its own order. `only` limits a row to
    "posix" or "windows" builds, for behaviour that differs by design. `code`
    is the exit code; left out, it follows from `stdout`: 1 when that holds a
    failure line, else 0 (a usage error, 2, is always stated). `stderr`, when
    given, is the exact standard error.
    """
    id: str
    args: list
    stdout: bytes
    inputs: dict = field(default_factory=dict)
    written: dict = field(default_factory=dict)
    unordered: bool = False
    only: Optional[str] = None
    code: Optional[int] = None
    stderr: Optional[bytes] = None

    def param(self):
        import pytest
        return pytest.param(self, id=self.id)


def lines_of(stdout: bytes) -> list:
    """The lines of a program's output; every line must end in the build's line end."""
    assert stdout == b"" or stdout.endswith(LINE_END), stdout
    return stdout.split(LINE_END)[:-1]


def walk_blocks(stdout: bytes) -> list:
    """The output cut into blocks that each start at a flush-left line."""
    blocks = []
    for line in lines_of(stdout):
        if line.startswith(b" ") and blocks:
            blocks[-1].append(line)
        else:
            blocks.append([line])
    return blocks


def make_inputs(root: Path, inputs: dict) -> None:
    for rel, content in inputs.items():
        path = Path(root) / rel
        if content is DIRECTORY:
            path.mkdir(parents=True, exist_ok=True)
        else:
            write_file(path, content)


def expected_dirs(files, extra=()) -> list:
    """The directories that must exist for `files`, plus `extra` and its parents."""
    dirs = set()
    for rel, is_dir in [(f, False) for f in files] + [(d, True) for d in extra]:
        parts = rel.split("/")
        if not is_dir:
            parts = parts[:-1]
        for i in range(1, len(parts) + 1):
            dirs.add("/".join(parts[:i]))
    return sorted(dirs)


def assert_same_output(got: bytes, expected: bytes, unordered: bool) -> None:
    if unordered:
        assert sorted(walk_blocks(got)) == sorted(walk_blocks(expected))
        assert got.endswith(LINE_END) or got == b""
    else:
        assert got == expected


def run_case(program, workdir: Path, case: Case):
    """Runs `case` in `workdir` and checks exit code, stdout and the tree."""
    import pytest
    if case.only == "posix" and program.is_windows:
        pytest.skip("POSIX build only")
    if case.only == "windows" and not program.is_windows:
        pytest.skip("Windows build only")
    make_inputs(workdir, case.inputs)
    result = program.run(case.args, cwd=workdir)
    code = case.code if case.code is not None else expected_code(case.stdout)
    assert result.code == code, result.stderr
    assert_same_output(result.stdout, case.stdout, case.unordered and program.is_windows)
    if case.stderr is not None:
        assert result.stderr == case.stderr
    input_files = {k: v for k, v in case.inputs.items() if v is not DIRECTORY}
    input_dirs = [k for k, v in case.inputs.items() if v is DIRECTORY]
    assert read_tree(workdir) == {**input_files, **case.written}
    assert list_dirs(workdir) == expected_dirs(list(input_files) + list(case.written),
                                               input_dirs)
    return result


def read_terminal(master: int) -> bytes:
    """Everything written to a pseudo-terminal, read from its master side
    until no writer is left (the slave side closed by the caller); closes
    the master."""
    output = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the terminal has no writer left.
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    return output
