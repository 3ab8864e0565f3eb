"""How Packrift reads its name file and names the entries it extracts: line
ends, the end-of-text byte, the speech prefix, keys shared by several lines."""

import os

import pytest

from fixtures import (OPEN_ERROR, Case, Entry, as_bytes, fallback_name, hash_name,
                      name_file_bytes, printed, progress, read_tree, run_case, vt7a)


def names_case(id, name_file, expectations, args=(), only=None):
    """One archive x.vt7a, the name file n.txt, and what each entry becomes.

    `expectations` holds (hash, output name or None, path on disk or None):
    None as the name is an entry that the name list must not name, which
    then gets its fallback name; the path defaults to the output name. A
    list of name files is given as n1.txt, n2.txt, ... in its order.
    """
    entries, lines, written = [], [b"x.vt7a"], {}
    for i, (value, name, path) in enumerate(expectations):
        data = b"entry %d" % i
        entries.append(Entry(data, hash=value))
        if name is None:
            if "/skipunknown" in args:
                continue
            name = fallback_name("x.vt7a", value)
        lines.append(progress(value, name))
        written[path or os.fsdecode(as_bytes(name))] = data
    files = {"n.txt": name_file} if isinstance(name_file, bytes) else {
        "n%d.txt" % (i + 1): content for i, content in enumerate(name_file)}
    names_args = ["/names=" + name for name in files]
    inputs = {"x.vt7a": vt7a(entries), **files}
    return Case(id, ["x.vt7a", *names_args, *args], printed(*lines), inputs, written, only=only)


def named(line, path=None):
    """An entry filed under the plain hash of `line`, named `line`."""
    return (hash_name(line), line, path)


def unnamed(text):
    """An entry filed under the plain hash of `text`, which must stay unnamed."""
    return (hash_name(text), None, None)


THREE = ["first.txt", "dir/second.txt", "third.txt"]
THREE_NAMED = [named(n) for n in THREE]

LINE_END_CASES = [
    names_case("LF", name_file_bytes(THREE, b"\n"), THREE_NAMED),
    names_case("CR LF", name_file_bytes(THREE, b"\r\n"), THREE_NAMED),
    names_case("LF, last line open", name_file_bytes(THREE, b"\n", False), THREE_NAMED),
    names_case("CR LF, last line open", name_file_bytes(THREE, b"\r\n", False), THREE_NAMED),
    names_case("LF and CR LF mixed", b"first.txt\r\ndir/second.txt\nthird.txt\r\n", THREE_NAMED),
    names_case("lone CR dropped", b"a\rb.txt\n",
               [named("ab.txt"), unnamed("a\rb.txt"), unnamed("a")]),
    names_case("CR CR LF", b"x.txt\r\r\ny.txt\n", [named("x.txt"), named("y.txt")]),
    names_case("CR at the very end", b"x.txt\n\r\rlast.txt\r", [named("x.txt"), named("last.txt")]),
    names_case("0x1A ends the text", b"a.txt\n\x1ab.txt\nc.txt\n",
               [named("a.txt"), unnamed("b.txt"), unnamed("c.txt")]),
    names_case("0x1A inside a line", b"ab\x1acd.txt\nnext.txt\n",
               [named("ab"), unnamed("ab\x1acd.txt"), unnamed("cd.txt"), unnamed("next.txt")]),
    names_case("0x1A first", b"\x1aa.txt\n", [unnamed("a.txt")]),
    names_case("CR before 0x1A", b"a.txt\r\x1a\r\nb.txt\r\n",
               [named("a.txt"), unnamed("a.txt\r"), unnamed("b.txt")]),
    names_case("empty name file", b"", [unnamed(""), unnamed("a.txt")]),
    # A long line stays one line: no piece of it is a name of its own.
    names_case("a very long line", b"x" * 100000 + b"\r\nok.txt\r\n",
               [named("ok.txt")] + [unnamed("x" * n) for n in (255, 256, 1024, 4096, 65536)]),
    names_case("empty lines between names", b"\n\nx.txt\n\r\n\ny.txt",
               [named("x.txt"), named("y.txt"), unnamed("")]),
    names_case("names are not trimmed", b" sp.txt \n", [named(" sp.txt "), unnamed("sp.txt")],
               only="posix"),
]


@pytest.mark.parametrize("case", [c.param() for c in LINE_END_CASES])
def test_name_file_lines(packrift, workdir, case):
    run_case(packrift, workdir, case)


def utf16(text, big_endian=False):
    """`text` as UTF-16 with its byte order mark, as Windows PowerShell writes it."""
    return ("\ufeff" + text).encode("utf-16-be" if big_endian else "utf-16-le")


CAFE = "café/menü.txt"  # Read from UTF-16 as UTF-8 bytes.
REPLACED = "\ufffd".encode("utf-8")  # What UTF-16 that is no text becomes.

ENCODING_CASES = [
    names_case("UTF-8 byte order mark skipped", b"\xef\xbb\xbf" + name_file_bytes(THREE),
               THREE_NAMED + [unnamed(b"\xef\xbb\xbffirst.txt")]),
    names_case("only the first byte order mark", b"\xef\xbb\xbf\xef\xbb\xbfa.txt\n",
               [named(b"\xef\xbb\xbfa.txt"), unnamed("a.txt")], only="posix"),
    names_case("UTF-16 little-endian with CR LF", utf16("first.txt\r\ndir/second.txt\r\n"
                                                        "third.txt\r\n"), THREE_NAMED),
    names_case("UTF-16 big-endian", utf16("first.txt\ndir/second.txt\nthird.txt", True),
               THREE_NAMED),
    names_case("UTF-16 text beyond ASCII", utf16(CAFE + "\r\n"),
               [named(CAFE.encode("utf-8"))], only="posix"),
    names_case("0x1A in UTF-16 ends the text", utf16("a.txt\n\x1ab.txt\n"),
               [named("a.txt"), unnamed("b.txt")]),
]


@pytest.mark.parametrize("case", [c.param() for c in ENCODING_CASES])
def test_name_file_encodings(packrift, workdir, case):
    run_case(packrift, workdir, case)


# An odd last byte of a UTF-16 name file is half a code unit: it becomes
# U+FFFD, as a lone surrogate does, and ends the last line. Listed, so that
# the names show as the name list holds them in both builds, whatever a file
# system makes of such a name: (name file, a name it holds, one it does not).
ODD_BYTE_CASES = [
    pytest.param(utf16("a.txt\nb.txt", True) + b"\x00", b"b.txt" + REPLACED, b"b.txt",
                 id="big-endian, at the end of a line"),
    pytest.param(utf16("a.txt\n") + b"x", REPLACED, b"", id="little-endian, after the last line"),
    pytest.param(utf16("a.txt\r\n") + b"\r", REPLACED, b"\r", id="a CR as the odd byte"),
]


@pytest.mark.parametrize("name_file, named_line, unnamed_line", ODD_BYTE_CASES)
def test_utf16_odd_last_byte(packrift, workdir, name_file, named_line, unnamed_line):
    entries = [Entry(b"1", hash=hash_name(line)) for line in (b"a.txt", named_line, unnamed_line)]
    (workdir / "x.vt7a").write_bytes(vt7a(entries))
    (workdir / "n.txt").write_bytes(name_file)
    result = packrift.run(["x.vt7a", "/names=n.txt", "/list"], cwd=workdir)
    listed = [b"  %08X 1 - %s" % (entry.hash_value, name) for entry, name in
              zip(entries, (b"a.txt", named_line, fallback_name("x.vt7a", entries[2].hash_value)))]
    assert (result.stdout, result.code) == (printed(b"x.vt7a", *listed), 0)


SEVERAL_FILES_CASES = [
    names_case("read in order as one list", [name_file_bytes(["first.txt"]),
                                             name_file_bytes(["dir/second.txt", "third.txt"])],
               THREE_NAMED),
    # Without its final line end the first file's last line stays a line of
    # its own: "third.txt" and "first.txt" are not glued into one name.
    names_case("a last line without line end", [b"dir/second.txt\nthird.txt",
                                                b"first.txt\n"],
               THREE_NAMED + [unnamed("third.txtfirst.txt")]),
    names_case("a lone CR at the end of a file", [b"third.txt\r", b"first.txt"],
               [named("third.txt"), named("first.txt"), unnamed("third.txt\rfirst.txt")]),
    # The later line of a key wins, across files as within one.
    # Both speech lines are filed under the hash of "x".
    names_case("a later file wins", [name_file_bytes(["audio/speech/x.ogg"]),
                                     name_file_bytes(["audio/speech/x.wav"])],
               [(hash_name("x"), "audio/speech/x.wav", None)]),
    names_case("an empty line of a later file un-names hash 0",
               [b"\n", name_file_bytes(["keep.txt"]), b"\n"],
               [named("keep.txt"), unnamed("")]),
    names_case("0x1A ends only its own file", [b"a.txt\n\x1ab.txt\n", b"c.txt\n"],
               [named("a.txt"), unnamed("b.txt"), named("c.txt")]),
    names_case("each file's own encoding", [utf16("a.txt\r\n"), b"\xef\xbb\xbfb.txt",
                                            b"c.txt"],
               [named("a.txt"), named("b.txt"), named("c.txt")]),
    names_case("empty files", [b"", name_file_bytes(THREE), b""], THREE_NAMED),
]


@pytest.mark.parametrize("case", [c.param() for c in SEVERAL_FILES_CASES])
def test_several_name_files(packrift, workdir, case):
    run_case(packrift, workdir, case)


def test_a_missing_later_name_file_ends_the_run(packrift, workdir):
    (workdir / "x.vt7a").write_bytes(vt7a([Entry(b"a", name="a.txt")]))
    (workdir / "n.txt").write_bytes(b"a.txt\n")
    result = packrift.run(["x.vt7a", "/names=n.txt", "/names=missing.txt",
                           "/generatenames=out.txt"], cwd=workdir)
    assert (result.code, result.stdout) == (1, printed(b"error: cannot read name file"))
    assert sorted(p.name for p in workdir.iterdir()) == ["n.txt", "x.vt7a"]


@pytest.fixture
def posix_shell(packrift):
    if packrift.is_windows:
        pytest.skip("pipes given by path are POSIX's")


ENTRY_A = Entry(b"named by the pipe", name="piped/a.txt")
ENTRY_B = Entry(b"named by the file", name="b.txt")


def piped_run(packrift, workdir, command):
    """Runs `command` (shell text, Packrift as $P) in `workdir` through bash."""
    import subprocess
    (workdir / "x.vt7a").write_bytes(vt7a([ENTRY_A, ENTRY_B]))
    (workdir / "list.txt").write_bytes(b"piped/a.txt\nother.tex\n")
    (workdir / "n.txt").write_bytes(b"b.txt\n")
    completed = subprocess.run(["bash", "-c", command], cwd=workdir, capture_output=True,
                               env={"P": str(packrift.path), "PATH": "/usr/bin:/bin"}, timeout=60)
    assert completed.stderr == b""
    return completed


PIPED_LINES = printed(b"x.vt7a", progress(ENTRY_A, "piped/a.txt"), progress(ENTRY_B, "b.txt"))


@pytest.mark.parametrize("command", [
    '"$P" x.vt7a "/names=/dev/stdin" /names=n.txt < list.txt',
    'cat list.txt | "$P" x.vt7a /names=/dev/stdin /names=n.txt',
    '"$P" x.vt7a /names=<(grep piped list.txt) /names=n.txt',
    'mkfifo fifo; cat list.txt > fifo & "$P" x.vt7a /names=fifo /names=n.txt; wait; rm fifo',
], ids=["standard input from a file", "standard input from a pipe", "process substitution",
        "named pipe"])
def test_name_file_from_a_pipe(packrift, workdir, posix_shell, command):
    completed = piped_run(packrift, workdir, command)
    assert (completed.returncode, completed.stdout) == (0, PIPED_LINES)
    assert (workdir / "piped" / "a.txt").read_bytes() == ENTRY_A.data
    assert (workdir / "b.txt").read_bytes() == ENTRY_B.data


def test_the_walk_still_refuses_a_pipe(packrift, workdir, posix_shell):
    completed = piped_run(packrift, workdir,
                          'mkfifo p.vt7a; "$P" "p*.vt7a"; status=$?; rm p.vt7a; exit $status')
    assert (completed.returncode, completed.stdout) == (1, printed(b"p.vt7a",
                                                                   b"  not accessible"))


def speech(line, hashed, path=None):
    """A speech line: filed under the hash of `hashed`, not of the whole line."""
    return names_case(line, name_file_bytes([line]),
                      [(hash_name(hashed), line, path), unnamed(line)] if hashed != line
                      else [named(line, path)])


SPEECH_CASES = [
    speech("audio/speech/abc.ogg", "abc"),
    speech("audio/speech/sub/v.ogg", "sub/v"),
    speech("audio/speech/a.b/c", "a"),
    speech("audio/speech/x.y\\z", "x.y\\z", "audio/speech/x.y/z"),
    speech("audio/speech/noext", "noext"),
    speech("audio/speech/two.dots.ogg", "two.dots"),
    speech("audio/speech/.ogg", ""),
    names_case("prefix in other letter case", name_file_bytes(["Audio/Speech/abc.ogg"]),
               [named("Audio/Speech/abc.ogg"), unnamed("abc")]),
    speech("sounds/audio/speech/abc.ogg", "sounds/audio/speech/abc.ogg"),
    names_case("speech line does not take the whole line's hash",
               name_file_bytes(["audio/speech/abc.ogg"]),
               [unnamed("audio/speech/abc.ogg"), unnamed("audio/speech/abc"),
                (hash_name("abc"), "audio/speech/abc.ogg", None)]),
    names_case("speech line with a colon", name_file_bytes(["audio/speech/x.y:z"]),
               [(hash_name("x.y:z"), "audio/speech/x.y:z", None)], only="posix"),
]


@pytest.mark.parametrize("case", [c.param() for c in SPEECH_CASES])
def test_speech_prefix(packrift, workdir, case):
    run_case(packrift, workdir, case)


ZERO = "audio/speech/.ogg"  # filed under key 00000000

KEY_CASES = [
    names_case("empty line after a name with key 0", name_file_bytes([ZERO, ""]),
               [(0, None, None)]),
    names_case("empty line after a name with key 0, skipped",
               name_file_bytes([ZERO, "", "k.txt"]),
               [(0, None, None), named("k.txt")], args=["/skipunknown"]),
    names_case("name with key 0 after an empty line", name_file_bytes(["", ZERO]),
               [(0, ZERO, None)]),
    names_case("empty line in the middle", name_file_bytes(["a.txt", "", "b.txt"]),
               [named("a.txt"), named("b.txt"), (0, None, None)]),
    names_case("last line with a key wins", name_file_bytes(["abc", "audio/speech/abc.ogg"]),
               [(hash_name("abc"), "audio/speech/abc.ogg", None)]),
    names_case("last line with a key wins, reversed",
               name_file_bytes(["audio/speech/abc.ogg", "abc"]),
               [(hash_name("abc"), "abc", None)]),
    names_case("duplicate lines", name_file_bytes(["d.txt", "d.txt", "d.txt"]),
               [named("d.txt")]),
    names_case("equals signs in names", name_file_bytes(["a=b.txt", "k=v/x=y.txt", "=lead.txt"]),
               [named("a=b.txt"), named("k=v/x=y.txt"), named("=lead.txt")]),
]


@pytest.mark.parametrize("case", [c.param() for c in KEY_CASES])
def test_name_list_keys(packrift, workdir, case):
    run_case(packrift, workdir, case)


def test_byte_above_0x7f_in_a_name(packrift, workdir):
    """A name with the byte 0xE9 is found under its signed hash and printed as is.

    The file name on disk is the platform's rendering of that byte (Windows
    converts it through its code page), so only its content is checked here.
    """
    name = b"caf\xe9.txt"
    entry = Entry(b"coffee", name=name)
    unsigned_hash = 0
    for b in name:
        unsigned_hash = (unsigned_hash * 131 + b) & 0xFFFFFFFF
    other = Entry(b"other", hash=unsigned_hash)
    (workdir / "x.vt7a").write_bytes(vt7a([entry, other]))
    (workdir / "n.txt").write_bytes(name_file_bytes([name]))
    result = packrift.run(["x.vt7a", "/names=n.txt"], cwd=workdir)
    assert result.code == 0
    assert result.stdout == printed(b"x.vt7a", progress(entry, name),
                                 progress(other, fallback_name("x.vt7a", unsigned_hash)))
    files = read_tree(workdir, exclude=["x.vt7a", "n.txt"])
    assert files.pop(os.fsdecode(fallback_name("x.vt7a", unsigned_hash))) == b"other"
    assert list(files.values()) == [b"coffee"]


# A name longer than any path: refused at once, printed cut after 4096 bytes
# (at a character start) and "...", listed the same way. Many entries of
# that one name, so that the window of the threads holds many of them.
HUGE = b"a" + "é".encode() * 600_000 + b".txt"


@pytest.mark.parametrize("args,after", [
    ([], [OPEN_ERROR]),
    (["/test"], []),
])
def test_a_name_longer_than_any_path(packrift, workdir, args, after):
    entries = [Entry(b"data %d" % i, name=HUGE, packed=i % 2 == 0) for i in range(40)]
    entries.append(Entry(b"next", name="next.txt"))
    (workdir / "x.vt7a").write_bytes(vt7a(entries))
    (workdir / "n.txt").write_bytes(name_file_bytes([HUGE, "next.txt"]))
    result = packrift.run(["x.vt7a", "/names=n.txt", *args], cwd=workdir)
    cut = HUGE[:4095] + b"..."  # Byte 4096 is the second half of an "é".
    lines = [b"x.vt7a"]
    for entry in entries[:-1]:
        lines += [progress(entry, cut), *after]
    lines.append(progress(entries[-1], "next.txt"))
    assert result.stdout == printed(*lines)
    assert (result.code, result.stderr) == (1 if after else 0, b"")
    written = {} if args else {"next.txt": b"next"}
    assert read_tree(workdir, exclude=("x.vt7a", "n.txt")) == written


def test_a_name_longer_than_any_path_in_a_list(packrift, workdir):
    entry = Entry(b"data", name=HUGE)
    (workdir / "x.vt7a").write_bytes(vt7a([entry]))
    (workdir / "n.txt").write_bytes(name_file_bytes([HUGE]))
    result = packrift.run(["x.vt7a", "/names=n.txt", "/list"], cwd=workdir)
    cut = HUGE[:4095] + b"..."
    assert result.stdout == printed(b"x.vt7a", b"  %s 4 - %s" % (entry.key.encode(), cut))
    assert (result.code, result.stderr) == (0, b"")
