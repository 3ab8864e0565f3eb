"""Packrift on single archives: which files it takes for archives, what it
extracts from sound ones, how it survives damaged ones, and which output
names it refuses to write."""

import zlib
from pathlib import Path

import pytest

from fixtures import (ARCHIVE_EMPTY, DECOMPRESSION_ERROR, KEPT, NOT_AN_ARCHIVE, OPEN_ERROR,
                      READ_ERROR, STRUCTURES_ERROR, UNSAFE, Case, Entry, fallback_name, hash_name,
                      name_file_bytes, printed, progress, run_case, vsa, vt7a)



def u32(value):
    return value.to_bytes(4, "little")


RECOGNITION_CASES = [
    ("empty file", b"", NOT_AN_ARCHIVE),
    ("3 bytes", b"VT7", NOT_AN_ARCHIVE),
    ("other magic", b"PK\x03\x04" + bytes(12), NOT_AN_ARCHIVE),
    ("lower-case vt7a", b"vt7a" + bytes(12), NOT_AN_ARCHIVE),
    ("lower-case aufs", b"aufs" + bytes(4), NOT_AN_ARCHIVE),
    ("VT7A magic only", b"VT7A", NOT_AN_ARCHIVE),
    ("VT7A of 15 bytes", b"VT7A" + bytes(11), NOT_AN_ARCHIVE),
    ("AUFS magic only", b"AUFS", NOT_AN_ARCHIVE),
    ("AUFS of 7 bytes", b"AUFS" + bytes(3), NOT_AN_ARCHIVE),
    ("VT7A of 16 bytes, no entries", b"VT7A" + bytes(12), ARCHIVE_EMPTY),
    ("VT7A, unused words set, no entries", vt7a([], unused=(0xFFFFFFFF, 7)), ARCHIVE_EMPTY),
    ("AUFS of 8 bytes, no entries", b"AUFS" + bytes(4), ARCHIVE_EMPTY),
    ("empty VT7A with bytes after the header", vt7a([], extra=b"\x01" * 40), ARCHIVE_EMPTY),
    ("VT7A of 16 bytes, one entry", b"VT7A" + bytes(8) + u32(1), STRUCTURES_ERROR),
    ("AUFS of 8 bytes, one entry", b"AUFS" + u32(1), STRUCTURES_ERROR),
]


@pytest.mark.parametrize("content,line", [pytest.param(c, l, id=i) for i, c, l in
                                          RECOGNITION_CASES])
def test_recognition(packrift, workdir, content, line):
    run_case(packrift, workdir, Case("", ["f.bin"], printed(b"f.bin", line), {"f.bin": content}))


def extraction_case(id, archive_name, archive, lines, written, names=None, args=(),
                    only=None):
    """A run over one archive, with a name file n.txt when `names` are given."""
    inputs = {archive_name: archive}
    run_args = [archive_name, *args]
    if names is not None:
        inputs["n.txt"] = name_file_bytes(names)
        run_args.append("/names=n.txt")
    return Case(id, run_args, printed(archive_name.encode(), *lines), inputs, written, only=only)


def fb(archive_name, entry):
    return fallback_name(archive_name, entry.hash_value)


def fb_file(archive_name, entry, data=None):
    return {fb(archive_name, entry).decode(): entry.data if data is None else data}


TEXT = b"The quick brown fox jumps over the lazy dog.\r\n" * 20
P = Entry(TEXT, hash=0x0012ABCD, packed=True)
R = Entry(b"raw entry", hash=0x00000002)
LAST = Entry(b"still extracted", hash=0xFFFFFFFF)
STREAM = zlib.compress(TEXT)
BAD_CHECK = STREAM[:-1] + bytes([STREAM[-1] ^ 0xFF])

# Two entries whose Offsets point at each other's bytes: extraction follows
# the Offset fields in directory order, it does not read the data in a row.
SWAPPED = [Entry(b"AAAA", hash=0x10, offset=16 + 32 + 4, size=8),
           Entry(b"BBBBBBBB", hash=0x11, offset=16 + 32, size=4)]

EXTRACTION_CASES = [
    extraction_case("fallback names and hash keys", "x.vt7a", vt7a([P, R, LAST]),
                    [progress(P, "x.vt7a_0012ABCD.dat"), progress(R, "x.vt7a_00000002.dat"),
                     progress(LAST, "x.vt7a_FFFFFFFF.dat")],
                    {"x.vt7a_0012ABCD.dat": TEXT, "x.vt7a_00000002.dat": R.data,
                     "x.vt7a_FFFFFFFF.dat": LAST.data}),
    extraction_case("VSA fallback names", "y.vsa", vsa([R, LAST]),
                    [progress(R, fb("y.vsa", R)), progress(LAST, fb("y.vsa", LAST))],
                    {**fb_file("y.vsa", R), **fb_file("y.vsa", LAST)}),
    extraction_case("Offset followed in directory order", "x.vt7a", vt7a(SWAPPED),
                    [progress(SWAPPED[0], fb("x.vt7a", SWAPPED[0])),
                     progress(SWAPPED[1], fb("x.vt7a", SWAPPED[1]))],
                    {**fb_file("x.vt7a", SWAPPED[0], b"BBBBBBBB"),
                     **fb_file("x.vt7a", SWAPPED[1], b"AAAA")}),
    extraction_case("Offset 0 reads the header", "x.vt7a",
                    vt7a([Entry(b"VT7A", hash=3, offset=0)]),
                    [progress(3, "x.vt7a_00000003.dat")], {"x.vt7a_00000003.dat": b"VT7A"}),
    extraction_case("Size 0 gives an empty file", "x.vt7a", vt7a([Entry(b"", hash=4), R]),
                    [progress(4, "x.vt7a_00000004.dat"), progress(R, fb("x.vt7a", R))],
                    {"x.vt7a_00000004.dat": b"", **fb_file("x.vt7a", R)}),
    extraction_case("VSA Size 0 gives an empty file", "y.vsa", vsa([Entry(b"", hash=4)]),
                    [progress(4, "y.vsa_00000004.dat")], {"y.vsa_00000004.dat": b""}),
    extraction_case("Size 0 at the very end of the file", "x.vt7a",
                    vt7a([Entry(b"", hash=4, offset=16 + 16)]),
                    [progress(4, "x.vt7a_00000004.dat")], {"x.vt7a_00000004.dat": b""}),
    extraction_case("EntryCount beyond the file", "x.vt7a", vt7a([R, LAST], entry_count=40),
                    [STRUCTURES_ERROR], {}),
    extraction_case("EntryCount 0xFFFFFFFF", "x.vt7a", vt7a([R], entry_count=0xFFFFFFFF),
                    [STRUCTURES_ERROR], {}),
    extraction_case("EntryCount one too many", "x.vt7a",
                    vt7a([R, LAST], entry_count=3, cut=16 + 16 * 3 - 1),
                    [STRUCTURES_ERROR], {}),
    extraction_case("VSA EntryCount beyond the file", "y.vsa", vsa([R, LAST], entry_count=40),
                    [STRUCTURES_ERROR], {}),
    extraction_case("VSA EntryCount 0xFFFFFFFF", "y.vsa", vsa([R], entry_count=0xFFFFFFFF),
                    [STRUCTURES_ERROR], {}),
    extraction_case("Offset past the end", "x.vt7a",
                    vt7a([Entry(b"abc", hash=5, offset=100000), LAST]),
                    [progress(5, "x.vt7a_00000005.dat"), READ_ERROR,
                     progress(LAST, fb("x.vt7a", LAST))], fb_file("x.vt7a", LAST)),
    extraction_case("Size 0 at an Offset past the end", "x.vt7a",
                    vt7a([Entry(b"", hash=5, offset=100000), LAST]),
                    [progress(5, "x.vt7a_00000005.dat"), READ_ERROR,
                     progress(LAST, fb("x.vt7a", LAST))], fb_file("x.vt7a", LAST)),
    extraction_case("Offset 0xFFFFFFFF", "x.vt7a",
                    vt7a([Entry(b"abc", hash=5, offset=0xFFFFFFFF), LAST]),
                    [progress(5, "x.vt7a_00000005.dat"), READ_ERROR,
                     progress(LAST, fb("x.vt7a", LAST))], fb_file("x.vt7a", LAST)),
    extraction_case("Offset plus Size wrapping past 2^32", "x.vt7a",
                    vt7a([Entry(b"abc", hash=5, offset=0xFFFFFFF0, size=0x20), LAST]),
                    [progress(5, "x.vt7a_00000005.dat"), READ_ERROR,
                     progress(LAST, fb("x.vt7a", LAST))], fb_file("x.vt7a", LAST)),
    extraction_case("stored bytes cut off at the end", "x.vt7a",
                    vt7a([LAST, Entry(b"abcdef", hash=5, truncate=3)]),
                    [progress(LAST, fb("x.vt7a", LAST)), progress(5, "x.vt7a_00000005.dat"),
                     READ_ERROR], fb_file("x.vt7a", LAST)),
    extraction_case("Size 0xFFFFFFFF stored", "x.vt7a",
                    vt7a([Entry(b"abc", hash=5, size=0xFFFFFFFF), LAST]),
                    [progress(5, "x.vt7a_00000005.dat"), READ_ERROR,
                     progress(LAST, fb("x.vt7a", LAST))], fb_file("x.vt7a", LAST)),
    extraction_case("PackedSize past the end", "x.vt7a",
                    vt7a([LAST, Entry(TEXT, hash=5, packed=True, packed_size=len(STREAM) + 1)]),
                    [progress(LAST, fb("x.vt7a", LAST)), progress(5, "x.vt7a_00000005.dat"),
                     READ_ERROR], fb_file("x.vt7a", LAST)),
    extraction_case("PackedSize 0xFFFFFFFF", "x.vt7a",
                    vt7a([Entry(TEXT, hash=5, packed=True, packed_size=0xFFFFFFFF), LAST]),
                    [progress(5, "x.vt7a_00000005.dat"), READ_ERROR,
                     progress(LAST, fb("x.vt7a", LAST))], fb_file("x.vt7a", LAST)),
    extraction_case("VSA Offset past the end", "y.vsa",
                    vsa([Entry(b"abc", hash=5, offset=100000), LAST]),
                    [progress(5, "y.vsa_00000005.dat"), READ_ERROR,
                     progress(LAST, fb("y.vsa", LAST))], fb_file("y.vsa", LAST)),
    extraction_case("inflates to fewer bytes than Size", "x.vt7a",
                    vt7a([Entry(TEXT, hash=6, packed=True, size=len(TEXT) + 1), LAST]),
                    [progress(6, "x.vt7a_00000006.dat"), DECOMPRESSION_ERROR,
                     progress(LAST, fb("x.vt7a", LAST))],
                    {"x.vt7a_00000006.dat": STREAM, **fb_file("x.vt7a", LAST)}),
    extraction_case("inflates to more bytes than Size", "x.vt7a",
                    vt7a([Entry(TEXT, hash=6, packed=True, size=len(TEXT) - 1)]),
                    [progress(6, "x.vt7a_00000006.dat"), DECOMPRESSION_ERROR],
                    {"x.vt7a_00000006.dat": STREAM}),
    extraction_case("stream cut off", "x.vt7a",
                    vt7a([Entry(TEXT, hash=6, packed=True, truncate=len(STREAM) - 3)]),
                    [progress(6, "x.vt7a_00000006.dat"), DECOMPRESSION_ERROR],
                    {"x.vt7a_00000006.dat": STREAM[:-3]}),
    extraction_case("wrong check value", "x.vt7a",
                    vt7a([Entry(TEXT, hash=6, packed=True, stored=BAD_CHECK)]),
                    [progress(6, "x.vt7a_00000006.dat"), DECOMPRESSION_ERROR],
                    {"x.vt7a_00000006.dat": BAD_CHECK}),
    extraction_case("not a zlib stream", "x.vt7a",
                    vt7a([Entry(b"abcdefgh", hash=6, packed=True, stored=b"no zlib here")]),
                    [progress(6, "x.vt7a_00000006.dat"), DECOMPRESSION_ERROR],
                    {"x.vt7a_00000006.dat": b"no zlib here"}),
    extraction_case("Size 0xFFFFFFFF packed", "x.vt7a",
                    vt7a([Entry(TEXT, hash=6, packed=True, size=0xFFFFFFFF), LAST]),
                    [progress(6, "x.vt7a_00000006.dat"), DECOMPRESSION_ERROR,
                     progress(LAST, fb("x.vt7a", LAST))],
                    {"x.vt7a_00000006.dat": STREAM, **fb_file("x.vt7a", LAST)}),
    extraction_case("bytes after the stream are ignored", "x.vt7a",
                    vt7a([Entry(TEXT, hash=6, packed=True, trailing=b"\x00trailing junk")]),
                    [progress(6, "x.vt7a_00000006.dat")], {"x.vt7a_00000006.dat": TEXT}),
    extraction_case("packed empty file", "x.vt7a",
                    vt7a([Entry(b"", hash=6, packed=True)]),
                    [progress(6, "x.vt7a_00000006.dat")], {"x.vt7a_00000006.dat": b""}),
    extraction_case("PackedSize 0 means stored as is", "x.vt7a",
                    vt7a([Entry(STREAM, hash=6)]),
                    [progress(6, "x.vt7a_00000006.dat")], {"x.vt7a_00000006.dat": STREAM}),
    extraction_case("VSA is never inflated", "y.vsa", vsa([Entry(STREAM, hash=6)]),
                    [progress(6, "y.vsa_00000006.dat")], {"y.vsa_00000006.dat": STREAM}),
    extraction_case("named entries create directories", "x.vt7a",
                    vt7a([Entry(b"icon", name="graphics/1280x720/icons/x.tex"),
                          Entry(TEXT, name="graphics/1280x720/y.tex", packed=True)]),
                    [progress(hash_name("graphics/1280x720/icons/x.tex"),
                              "graphics/1280x720/icons/x.tex"),
                     progress(hash_name("graphics/1280x720/y.tex"), "graphics/1280x720/y.tex")],
                    {"graphics/1280x720/icons/x.tex": b"icon", "graphics/1280x720/y.tex": TEXT},
                    names=["graphics/1280x720/icons/x.tex", "graphics/1280x720/y.tex"]),
    extraction_case("VSA named entry", "y.vsa", vsa([Entry(b"voice", name="sound/a.wav")]),
                    [progress(hash_name("sound/a.wav"), "sound/a.wav")],
                    {"sound/a.wav": b"voice"}, names=["sound/a.wav"]),
    extraction_case("same hash twice: the later entry wins", "x.vt7a",
                    vt7a([Entry(b"first", name="same.txt"), Entry(b"second", name="same.txt")]),
                    [progress(hash_name("same.txt"), "same.txt")] * 2,
                    {"same.txt": b"second"}, names=["same.txt"]),
    extraction_case("name equal to a fallback name: the later entry wins", "x.vt7a",
                    vt7a([Entry(b"named", name="x.vt7a_00000005.dat"), Entry(b"unnamed", hash=5)]),
                    [progress(hash_name("x.vt7a_00000005.dat"), "x.vt7a_00000005.dat"),
                     progress(5, "x.vt7a_00000005.dat")],
                    {"x.vt7a_00000005.dat": b"unnamed"}, names=["x.vt7a_00000005.dat"]),
    extraction_case("later entries go on after a failed one", "x.vt7a",
                    vt7a([Entry(b"bad", hash=7, offset=99999),
                          Entry(b"xx", hash=8, packed=True, stored=b"junk"),
                          Entry(b"good", name="ok.txt")]),
                    [progress(7, "x.vt7a_00000007.dat"), READ_ERROR,
                     progress(8, "x.vt7a_00000008.dat"), DECOMPRESSION_ERROR,
                     progress(hash_name("ok.txt"), "ok.txt")],
                    {"x.vt7a_00000008.dat": b"junk", "ok.txt": b"good"}, names=["ok.txt"]),
    extraction_case("/skipunknown passes over unnamed entries", "x.vt7a",
                    vt7a([R, Entry(b"known", name="k.txt"), Entry(b"bad", hash=7, offset=99999)]),
                    [progress(hash_name("k.txt"), "k.txt")], {"k.txt": b"known"},
                    names=["k.txt"], args=["/skipunknown"]),
    extraction_case("/skipunknown with no name known", "x.vt7a", vt7a([R, P, LAST]),
                    [], {}, names=["other.txt"], args=["/skipunknown"]),
    extraction_case("/skipunknown on VSA", "y.vsa", vsa([R, Entry(b"v", name="v.txt")]),
                    [progress(hash_name("v.txt"), "v.txt")], {"v.txt": b"v"},
                    names=["v.txt"], args=["/skipunknown"]),
    extraction_case("/skipunknown on an empty archive", "x.vt7a", vt7a([]), [ARCHIVE_EMPTY], {},
                    names=["other.txt"], args=["/skipunknown"]),
]


@pytest.mark.parametrize("case", [c.param() for c in EXTRACTION_CASES])
def test_extraction(packrift, workdir, case):
    run_case(packrift, workdir, case)


def test_fallback_names_land_in_the_current_directory(packrift, workdir):
    """An archive in another directory still writes its fallback names here."""
    entry = Entry(b"data", hash=0x0012ABCD)
    archive = vt7a([entry])
    case = Case("", ["../store/NAME"], printed(b"../store/NAME", progress(entry, "NAME_0012ABCD.dat")),
                {}, {"NAME_0012ABCD.dat": b"data"})
    store = workdir.parent / "store"
    store.mkdir()
    (store / "NAME").write_bytes(archive)
    run_case(packrift, workdir, case)
    assert sorted(p.name for p in store.iterdir()) == ["NAME"]


def test_file_in_the_way_of_a_directory(packrift, workdir):
    """A plain file where a directory must go: that entry fails, the run goes on."""
    names = ["a/b.txt", "c.txt", "a/d/e.txt"]
    entries = [Entry(b"1", name=names[0]), Entry(b"2", name=names[1]),
               Entry(b"3", name=names[2])]
    run_case(packrift, workdir, Case(
        "", ["x.vt7a", "/names=n.txt"],
        printed(b"x.vt7a", progress(entries[0], names[0]), OPEN_ERROR,
             progress(entries[1], names[1]), progress(entries[2], names[2]), OPEN_ERROR),
        {"x.vt7a": vt7a(entries), "n.txt": name_file_bytes(names), "a": b"a plain file"},
        {"c.txt": b"2"}))


def test_existing_file_is_replaced(packrift, workdir):
    entry = Entry(b"new", name="out.txt")
    run_case(packrift, workdir, Case(
        "", ["x.vt7a", "/names=n.txt"], printed(b"x.vt7a", progress(entry, "out.txt")),
        {"x.vt7a": vt7a([entry]), "n.txt": name_file_bytes(["out.txt"]),
         "out.txt": b"an older and longer content"}, {"out.txt": b"new"}))


def confinement_case(id, name, only=None):
    """An entry named `name` that must not be written, between two that are."""
    before, bad, after = (Entry(b"before", name="before.txt"), Entry(b"bad", name=name),
                          Entry(b"after", name="after.txt"))
    return extraction_case(
        id, "x.vt7a", vt7a([before, bad, after]),
        [progress(before, "before.txt"), progress(bad, name), UNSAFE,
         progress(after, "after.txt")],
        {"before.txt": b"before", "after.txt": b"after"},
        names=["before.txt", name, "after.txt"], only=only)


CONFINEMENT_CASES = [
    confinement_case("absolute with slash", "/packrift-e2e-unsafe.txt"),
    confinement_case("absolute with backslash", "\\packrift-e2e-unsafe.txt"),
    confinement_case("parent segment inside", "a/../b.txt"),
    confinement_case("parent segment first, backslash", "..\\x.txt"),
    confinement_case("parent segment first, slash", "../x.txt"),
    confinement_case("parent segment last", "a/.."),
    confinement_case("parent segment between backslashes", "a\\..\\b.txt"),
    confinement_case("drive letter", "C:x.txt", only="windows"),
    confinement_case("drive letter with backslash", "C:\\x.txt", only="windows"),
]


@pytest.mark.parametrize("case", [c.param() for c in CONFINEMENT_CASES])
def test_unsafe_output_names(packrift, workdir, case):
    run_case(packrift, workdir, case)
    for escaped in (workdir.parent / "x.txt", workdir.parent / "b.txt",
                    Path("/packrift-e2e-unsafe.txt")):
        assert not escaped.exists()


def test_absolute_name_inside_the_work_directory(packrift, workdir):
    """Even an absolute name that would land in the current directory is refused."""
    target = str(workdir / "abs.txt")
    run_case(packrift, workdir, confinement_case("", target))


# Names that only look like leaving the current directory. Windows strips
# trailing dots from path segments and reads "C:" as a drive, so those rows
# hold for POSIX only.
SAFE_NAME_CASES = [
    ("dots inside segments", "a..b/..c.txt", "a..b/..c.txt", None),
    ("segment of three dots", ".../x.txt", ".../x.txt", "posix"),
    ("current-directory segment", "./sub/./x.txt", "sub/x.txt", None),
    ("backslash separators", "sub\\deeper\\x.txt", "sub/deeper/x.txt", None),
    ("drive-like name on POSIX", "C:x.txt", "C:x.txt", "posix"),
    # A final "." names the directory before it, as a file name.
    ("final dot segment", "d/.", "d", None),
    ("final dot segments", "e/f/./.", "e/f", None),
    ("separator run before a final dot", "g//.", "g", None),
    ("separator run inside", "h//x.txt", "h/x.txt", None),
]


@pytest.mark.parametrize("name,path,only", [pytest.param(n, p, o, id=i)
                                            for i, n, p, o in SAFE_NAME_CASES])
def test_safe_output_names(packrift, workdir, name, path, only):
    entry = Entry(b"content", name=name)
    run_case(packrift, workdir, extraction_case(
        "", "x.vt7a", vt7a([entry]), [progress(entry, name)], {path: b"content"}, names=[name],
        only=only))


def siblings(tag, count=24):
    return [Entry(b"%s %d" % (tag, i), name="s/%s%d" % (tag.decode(), i), packed=i % 2 == 1)
            for i in range(count)]


@pytest.mark.parametrize("keep", [False, True], ids=["replaced", "/keep"])
def test_entries_that_meet_files_in_flight(packrift, workdir, keep):
    """With several threads the files of independent entries are written
    while later entries are looked at; entries that meet one of them (the
    same name, a name below a file, a directory where a file goes) come out
    as written one after the other, between many that do not."""
    big = Entry(b"first " * 200_000, name="s/same", packed=True)
    last = Entry(b"last", name="s/same")
    file_f, below_f = Entry(b"a file", name="s/f"), Entry(b"below a file", name="s/f/x")
    below_g, beside_g, at_g = (Entry(b"below g", name="s/g/x"), Entry(b"beside", name="s/g/y"),
                               Entry(b"where a directory is", name="s/g"))
    groups = [(siblings(b"a"), []), ([big, last], [KEPT] if keep else []),
              (siblings(b"b"), []), ([file_f], []), ([below_f], [OPEN_ERROR]),
              (siblings(b"c"), []), ([below_g, beside_g], []), ([at_g], [OPEN_ERROR]),
              (siblings(b"d"), [])]
    entries, lines = [], []
    for group, after in groups:
        entries += group
        lines += [progress(e, e.name) for e in group] + after
    written = {e.name: e.data for e in entries if e not in (below_f, at_g, last)}
    if not keep:
        written["s/same"] = last.data
    args = ["x.vt7a", "/names=n.txt"] + (["/keep"] if keep else [])
    run_case(packrift, workdir, Case(
        "", args, printed(b"x.vt7a", *lines),
        {"x.vt7a": vt7a(entries), "n.txt": name_file_bytes(sorted({e.name for e in entries}))},
        written))
