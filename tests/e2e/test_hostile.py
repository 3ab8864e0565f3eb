"""Packrift and Glazemill against what the outside world hands them: harvested
names that would climb out of the current directory and come back as a name
file, absolute and drive names, very large name files and archives, a
console that takes no output, inputs that vanish between the search and the
open, and directories standing where output files belong."""

import os
import re
import subprocess
import uuid
from pathlib import Path

import pytest

from fixtures import (DIRECTORY, OPEN_ERROR, READ_ERROR, UNSAFE, Case, Entry, fallback_name,
                      lines_of, name_file_bytes, printed, progress, reason, run_case, vt7a)
from tex_fixtures import tex

NOT_ACCESSIBLE = b"  not accessible"


def tree_of(root: Path) -> dict:
    """Every entry below `root`: relative posix path -> file bytes, or None for a directory."""
    found = {}
    for path in sorted(root.rglob("*")):
        rel = path.relative_to(root).as_posix()
        found[rel] = None if path.is_dir() and not path.is_symlink() else path.read_bytes()
    return found


def is_unsafe(name: bytes, windows: bool) -> bool:
    """The confinement rule: absolute, a drive name on Windows, or a ".." segment."""
    if name[:1] in (b"/", b"\\"):
        return True
    if windows and len(name) >= 2 and name[1:2] == b":" and name[:1].isalpha():
        return True
    return b".." in re.split(rb"[/\\]", name)


# --- Harvested names fed back as a name file --------------------------------

def test_harvested_names_that_climb_out_write_nothing_outside(packrift, workdir):
    """Run 1 harvests hostile names from an extracted XML file into names.out;
    run 2 uses names.out as its name file on an archive holding an entry for
    every one of them. Only the harmless ones are written, all inside."""
    # The runs happen three levels down, so that whatever climbs up to three
    # levels lands in directories this test looks at.
    work = workdir / "fence1" / "fence2" / "fence3" / "work"
    work.mkdir(parents=True)
    absolute = "/tmp/packrift-hostile-%s" % uuid.uuid4().hex
    xml = ("<location>\n"
           '  <hotspot-poly name="../../../climb1"/>\n'
           '  <poly-walk-area name="..\\..\\climb2"/>\n'
           '  <router grid="sub/../../climb3.bin"/>\n'
           '  <router grid="%s.bin"/>\n'
           '  <router grid="\\\\server\\share\\unc.bin"/>\n'
           '  <router grid="//server/share/unc2.bin"/>\n'
           '  <router grid="C:\\drive1.bin"/>\n'
           '  <router grid="c:drive2.bin"/>\n'
           '  <router grid="Z:/drive3.bin"/>\n'
           '  <router grid="fine/kept.bin"/>\n'
           "  <object>..</object>\n"  # "...xml": only looks like a parent
           "</location>\n" % absolute).encode()
    first = vt7a([Entry(xml, name="evil.xml", packed=True)])
    (work / "first.vt7a").write_bytes(first)
    (work / "n1.txt").write_bytes(name_file_bytes(["evil.xml"]))
    result = packrift.run(["first.vt7a", "/names=n1.txt", "/generatenames=names.out"], cwd=work)
    assert (result.code, result.stderr) == (0, b"")
    harvested = lines_of((work / "names.out").read_bytes())
    assert set(harvested) == {
        b"../../../climb1.xml", b"..\\..\\climb2.xml", b"sub/../../climb3.bin",
        absolute.encode() + b".bin", b"\\\\server\\share\\unc.bin", b"//server/share/unc2.bin",
        b"C:\\drive1.bin", b"c:drive2.bin", b"Z:/drive3.bin", b"fine/kept.bin", b"...xml"}

    entries = [Entry(b"entry %d" % i, name=name) for i, name in enumerate(harvested)]
    (work / "second.vt7a").write_bytes(vt7a(entries))
    before = tree_of(workdir)
    result = packrift.run(["second.vt7a", "/names=names.out"], cwd=work)
    assert (result.code, result.stderr) == (1, b"")

    expected_lines = [b"second.vt7a"]
    written = {}
    for entry, name in zip(entries, harvested):
        expected_lines.append(progress(entry, name))
        if is_unsafe(name, packrift.is_windows):
            expected_lines.append(UNSAFE)
        else:
            written[name.decode().replace("\\", "/")] = entry.data
    assert result.stdout == printed(*expected_lines)
    # The absolute, UNC and parent-segment names, and on Windows the drive
    # names, are refused; everything written lies below the work directory.
    after = tree_of(workdir)
    new = {rel: data for rel, data in after.items() if rel not in before}
    assert all(rel.startswith("fence1/fence2/fence3/work/") for rel in new), sorted(new)
    new_files = {rel[len("fence1/fence2/fence3/work/"):]: data for rel, data in new.items()
                 if data is not None}
    assert new_files == written
    assert not Path(absolute + ".bin").exists()


# --- Bounded memory on very large inputs -------------------------------------

def peak_rss_kb(program, args, cwd):
    """Runs the program under GNU time -v; returns (result, peak resident set in KiB)."""
    time_log = cwd / "time.log"
    command = ["/usr/bin/time", "-v", "-o", str(time_log), str(program.path)] + args
    completed = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=600)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", time_log.read_text())
    time_log.unlink()
    return completed, int(match.group(1))


def require_plain_native(program):
    if program.is_windows or program.launcher:
        pytest.skip("peak memory is measured on the native build, not through a launcher")
    if not Path("/usr/bin/time").exists():
        pytest.skip("GNU time is not installed")
    binary = program.path.read_bytes()
    if b"__asan_init" in binary or b"__tsan_init" in binary:
        pytest.skip("a sanitizer build's memory says nothing about the program's")


MIB = 1024


def test_name_file_of_a_million_lines_in_bounded_memory(packrift, workdir, record_property):
    require_plain_native(packrift)
    lines = ["graphics/1280x720/location/place%04d/file%07d.tex" % (i % 5000, i)
             for i in range(1_000_000)]
    names = name_file_bytes(lines)
    (workdir / "n.txt").write_bytes(names)
    entries = [Entry(b"x", name=lines[i]) for i in range(0, 1_000_000, 100_000)]
    (workdir / "a.vt7a").write_bytes(vt7a(entries))
    result, peak = peak_rss_kb(packrift, ["a.vt7a", "/names=n.txt"], workdir)
    assert result.returncode == 0, result.stderr
    record_property("peak_rss_kb", peak)
    print("\n1,000,000-line name file (%d MiB): peak RSS %d MiB" % (len(names) >> 20, peak // MIB))
    assert (workdir / lines[900_000]).read_bytes() == b"x"
    # The text once, an entry and two index slots per line, and the program.
    assert peak < (len(names) // 1024) * 3 + 32 * MIB


def test_archive_of_a_hundred_thousand_entries_in_bounded_memory(packrift, workdir,
                                                                 record_property):
    require_plain_native(packrift)
    count = 100_000
    # One entry in a hundred is stored; the others point past the end of the
    # file, so the run passes the whole directory without a file per entry.
    entries = [Entry(b"%d" % i, hash=i) if i % 100 == 0 else
               Entry(b"", hash=i, offset=0xFFFFFF00, size=16) for i in range(count)]
    archive = vt7a(entries)
    (workdir / "big.vt7a").write_bytes(archive)
    result, peak = peak_rss_kb(packrift, ["big.vt7a"], workdir)
    assert result.returncode == 1, result.stderr  # The read errors.
    record_property("peak_rss_kb", peak)
    print("\n%d-entry archive (%d KiB directory): peak RSS %d MiB"
          % (count, len(archive) >> 10, peak // MIB))
    assert (workdir / fallback_name("big.vt7a", 500).decode()).read_bytes() == b"500"
    assert len(list(workdir.glob("big.vt7a_*.dat"))) == count // 100
    assert peak < 32 * MIB


# --- A console that takes no output ------------------------------------------

def run_to_dev_full(program, args, cwd):
    with open("/dev/full", "wb") as full:
        return program.run(args, cwd=cwd, stdout=full)


def test_packrift_stdout_full_in_the_middle_of_a_run(packrift, workdir):
    """Far more output than the console buffer holds: the first write out
    fails during the walk, and the run ends at once with exit code 2."""
    entries = [Entry(b"", hash=i, offset=0xFFFFFF00, size=1) for i in range(5000)]
    (workdir / "many.vt7a").write_bytes(vt7a(entries))
    result = run_to_dev_full(packrift, ["many.vt7a"], workdir)
    assert result.code == 2
    lines = result.stderr.splitlines()
    assert len(lines) == 1 and lines[0].strip(), result.stderr


@pytest.mark.parametrize("args", [[], ["/info"], ["t.tex"], ["missing*.tex"]],
                         ids=["usage", "banner", "conversion", "no match"])
def test_glazemill_stdout_full_exits_2(glazemill, workdir, args):
    (workdir / "t.tex").write_bytes(tex(b"\x01\x02\x03\x04", 1, 1))
    result = run_to_dev_full(glazemill, args, workdir)
    assert result.code == 2
    lines = result.stderr.splitlines()
    assert len(lines) == 1 and lines[0].strip(), result.stderr


# --- Inputs that vanish between the search and the open ----------------------

def test_dangling_link_is_not_accessible(packrift, glazemill, workdir):
    """A link whose target is gone is found by the search but cannot be
    opened: the state of a file deleted between the two, made to stay."""
    if packrift.is_windows:
        pytest.skip("the Windows search (wine's FindFirstFileA) does not list a link whose "
                    "target is gone, so the state cannot be staged there")
    entry = Entry(b"kept", hash=1)
    (workdir / "b.vt7a").write_bytes(vt7a([entry]))
    os.symlink("gone-for-good.vt7a", workdir / "a.vt7a")
    result = packrift.run(["*.vt7a"], cwd=workdir)
    assert (result.code, result.stderr) == (1, reason("Packrift", "a.vt7a", "missing"))
    assert result.stdout == printed(b"a.vt7a", NOT_ACCESSIBLE, b"b.vt7a",
                                 progress(entry, fallback_name("b.vt7a", 1)))

    os.symlink("gone-for-good.tex", workdir / "t.tex")
    result = glazemill.run(["t.tex"], cwd=workdir)
    assert (result.code, result.stdout) == (1, printed(b"t.tex", NOT_ACCESSIBLE))
    assert not (workdir / "t.tex.tga").exists()


def test_unreadable_input_is_not_accessible(packrift, workdir):
    if packrift.is_windows:
        pytest.skip("denying a Windows program its input needs a second Windows process "
                    "holding the file without sharing; POSIX permissions stage it natively")
    if os.geteuid() == 0:
        pytest.skip("root reads files whatever their permissions")
    entry = Entry(b"kept", hash=1)
    (workdir / "a.vt7a").write_bytes(vt7a([Entry(b"never", hash=2)]))
    (workdir / "b.vt7a").write_bytes(vt7a([entry]))
    os.chmod(workdir / "a.vt7a", 0)
    try:
        result = packrift.run(["*.vt7a"], cwd=workdir)
    finally:
        os.chmod(workdir / "a.vt7a", 0o644)
    assert result.stdout == printed(b"a.vt7a", NOT_ACCESSIBLE, b"b.vt7a",
                                 progress(entry, fallback_name("b.vt7a", 1)))


# --- A directory where an output file belongs --------------------------------

def test_directory_in_the_way_of_an_output_file(packrift, workdir):
    """A named entry and a fallback name that are directories already fail
    with their own line; the entries around them are written."""
    names = ["first.txt", "sub/taken", "last.txt"]
    entries = [Entry(b"1", name=names[0]), Entry(b"2", name=names[1]), Entry(b"3", hash=0x77),
               Entry(b"4", name=names[2])]
    blocked_fallback = fallback_name("x.vt7a", 0x77).decode()
    run_case(packrift, workdir, Case(
        "", ["x.vt7a", "/names=n.txt"],
        printed(b"x.vt7a", progress(entries[0], names[0]), progress(entries[1], names[1]),
             OPEN_ERROR, progress(entries[2], blocked_fallback), OPEN_ERROR,
             progress(entries[3], names[2])),
        {"x.vt7a": vt7a(entries), "n.txt": name_file_bytes(names),
         "sub/taken": DIRECTORY, blocked_fallback: DIRECTORY},
        {"first.txt": b"1", "last.txt": b"4"}))


# --- Inputs that once made a run take hours ----------------------------------
# Each of these ran in time quadratic in the input. They assert what the run
# prints; a return of the fault shows as the runner's timeout.

def test_name_of_a_million_segments_ends(packrift, workdir):
    """A name of a million "a/" segments: every directory prefix along it was
    copied, looked up and made in turn, about twenty minutes for this name.
    The name is refused as a file that cannot be made, at once, before any
    directory is made, printed cut short, and the run goes on."""
    deep = b"a/" * 1_000_000 + b"x"
    entries = [Entry(b"deep", name=deep), Entry(b"next", name="next.txt")]
    (workdir / "x.vt7a").write_bytes(vt7a(entries))
    (workdir / "n.txt").write_bytes(name_file_bytes([deep, "next.txt"]))
    try:
        result = packrift.run(["x.vt7a", "/names=n.txt"], cwd=workdir)
        assert (result.code, result.stderr) == (1, b"")
        assert result.stdout == printed(b"x.vt7a", progress(entries[0], deep[:4096] + b"..."),
                                     OPEN_ERROR, progress(entries[1], "next.txt"))
        assert (workdir / "next.txt").read_bytes() == b"next"
        assert not (workdir / "a").exists()
    finally:
        # Directories may have been made as deep as the platform allows,
        # deeper than Python's recursive removal goes.
        subprocess.run(["rm", "-rf", str(workdir / "a")], check=False)


# The name list's hash index as it was built: 2^21 slots for 2^20 lines, a
# line's slot the low bits of (hash * 0x9E3779B1) ^ (hash >> 15).
INDEX_MIX = 0x9E3779B1


def index_slot(value, bits):
    return (((value * INDEX_MIX) & 0xFFFFFFFF) ^ (value >> 15)) & ((1 << bits) - 1)


def hashes_in_few_slots(bits):
    """2^(bits-1) distinct hashes whose slots in a table of 2^bits slots all
    lie below 2^b, b = bits - 8: each hash times the mix is r modulo 2^bits
    for some r below 2^b, and the hashes stay below 2^(b + 15), so that the
    shifted term is below 2^b as well."""
    inverse = pow(INDEX_MIX, -1, 1 << bits)
    b = bits - 8
    return [(r * inverse) % (1 << bits) + (m << bits)
            for r in range(1 << b) for m in range(1 << (bits - 1 - b))]


def line_with_hash(target):
    """A 6-byte name-file line with the name hash |target|: a letter, then
    five balanced base-131 digits as signed bytes (no LF, CR or 0x1A)."""
    for first in range(ord("a"), ord("z") + 1):
        rest = (target - first * 131 ** 5) % 2 ** 32
        if rest >= 2 ** 31:
            rest -= 2 ** 32
        digits = []
        for _ in range(5):
            digit = (rest + 65) % 131 - 65
            digits.append(digit % 256)
            rest = (rest - digit) // 131
        if rest == 0 and not any(d in (10, 13, 26) for d in digits):
            return bytes([first] + digits[::-1])
    raise ValueError(target)


def test_name_file_crafted_to_collide_in_the_index_ends(packrift, workdir):
    """A million name-file lines whose hashes share a few thousand of the
    index's two million slots: each line probed past all earlier ones, hours
    before the first entry. The list must load and answer as any other."""
    hashes = hashes_in_few_slots(21)
    assert all(index_slot(h, 21) < 1 << 13 for h in hashes[::997])
    lines = [line_with_hash(h) for h in hashes]
    assert len(set(lines)) == len(lines) == 1 << 20
    (workdir / "n.txt").write_bytes(name_file_bytes(lines[:-1] + [b"named.txt"]))
    named = Entry(b"named", name="named.txt")
    # A hash whose slot lies among the crowded ones but that no line has:
    # every line's hash is below 2^28.
    missing = next(h for h in range(1 << 28, 1 << 29) if index_slot(h, 21) < 1 << 13)
    unnamed = Entry(b"unnamed", hash=missing)
    (workdir / "x.vt7a").write_bytes(vt7a([named, unnamed]))
    result = packrift.run(["x.vt7a", "/names=n.txt"], cwd=workdir)
    assert (result.code, result.stderr) == (0, b"")
    assert result.stdout == printed(b"x.vt7a", progress(named, "named.txt"),
                                 progress(unnamed, fallback_name("x.vt7a", missing)))
    assert (workdir / "named.txt").read_bytes() == b"named"


# --- Streams that lenient decoders read ---------------------------------------

# A fixed-Huffman block whose length symbol is 286: it has a code but stands
# for no length, and zlib refuses it; a decoder that reads it as 258 gets
# 259 times "a", which the check value confirms. Found by the archive target.
INVALID_LENGTH_SYMBOL = bytes.fromhex("78014b1c0300d9a86224")


# Held whole (the default limit) and streamed in pieces (every entry).
@pytest.mark.parametrize("env", [pytest.param({}, id="held"),
                                 pytest.param({"PG_STREAM_THRESHOLD": "0"}, id="streamed")])
def test_invalid_length_symbol(packrift, glazemill, workdir, env):
    # Length symbol 286 has a fixed code but no length. Every build refuses
    # it, as zlib does, held whole or streamed, though the stream's check
    # value would vouch for what a lenient decoder makes of it.
    entry = Entry(name="a.bin", stored=INVALID_LENGTH_SYMBOL, packed=True, size=259,
                  packed_size=len(INVALID_LENGTH_SYMBOL))
    (workdir / "x.vt7a").write_bytes(vt7a([entry]))
    (workdir / "n.txt").write_bytes(name_file_bytes(["a.bin"]))
    lines = printed(b"x.vt7a", progress(entry, "a.bin"), b"    decompression error")
    result = packrift.run(["x.vt7a", "/names=n.txt", "/test"], cwd=workdir, env=env)
    assert (result.stdout, result.code) == (lines, 1)
    assert not (workdir / "a.bin").exists()
    result = packrift.run(["x.vt7a", "/names=n.txt"], cwd=workdir, env=env)
    assert (result.stdout, result.code) == (lines, 1)
    assert (workdir / "a.bin").read_bytes() == INVALID_LENGTH_SYMBOL

    (workdir / "t.tex").write_bytes(tex(b"a" * 259, 1, 1, depth=4, packed=True, data_size=259,
                                        stored=INVALID_LENGTH_SYMBOL,
                                        packed_size=len(INVALID_LENGTH_SYMBOL)))
    result = glazemill.run(["t.tex"], cwd=workdir, env=env)
    warning = b" warning: processing 259 bytes of image data, expected 4"
    assert (result.stdout, result.code) == (printed(b"t.tex", warning, b"  decompression error"), 1)
    # The 1 x 1 image is the first group of the packed bytes, red and blue exchanged.
    first = INVALID_LENGTH_SYMBOL
    assert (workdir / "t.tex.tga").read_bytes()[18:22] == bytes([first[2], first[1], first[0],
                                                                   first[3]])
