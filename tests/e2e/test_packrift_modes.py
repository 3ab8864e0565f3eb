"""Packrift's ways of working beside plain extraction: several patterns, the
help, listing and testing without writing, an output directory, and keeping
the files that exist."""

import pytest

from fixtures import (DIRECTORY, KEPT, NOT_AN_ARCHIVE, PACKRIFT_BANNER as BANNER, PACKRIFT_USAGE as USAGE, Case,
                      Entry, fallback_name, name_file_bytes, no_matches, printed, progress,
                      run_case, vsa, vt7a)

TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 8
PACKED = Entry(TEXT, name="docs/read me.txt", packed=True)
RAW = Entry(b"raw bytes", hash=0x0012ABCD)
EMPTY_ENTRY = Entry(b"", name="empty.txt")
ARCHIVE = vt7a([PACKED, RAW, EMPTY_ENTRY])
NAMES = name_file_bytes(["docs/read me.txt", "empty.txt"])
FALLBACK = fallback_name("a.vt7a", RAW.hash_value).decode()
INPUTS = {"a.vt7a": ARCHIVE, "n.txt": NAMES}
RUN = [b"a.vt7a", progress(PACKED, "docs/read me.txt"), progress(RAW, FALLBACK),
       progress(EMPTY_ENTRY, "empty.txt")]
FILES = {"docs/read me.txt": TEXT, FALLBACK: RAW.data, "empty.txt": b""}

HELP = [
    USAGE,
    b"  <VT7AFiles/VSAFiles>   the archives: one or more patterns, * and ? in the last part",
    b"  /names=<NameFile>      name the files through this name file; several are read in "
    b"order",
    b"  /generatenames=<AdditionalNameFile>  write names harvested from .xml/.joey files to it",
    b"  /skipunknown           pass over the files that no name file names (needs /names=)",
    b"  /list                  list the entries (key, size, stored size or -, name); write "
    b"nothing",
    b"  /test                  read and inflate every entry as extraction does; write nothing",
    b"  /only=<Pattern>        only the entries whose output name matches; * spans folders",
    b"  /pack=<Archive>        pack the folder given into Archive (.vsa: VSA, else VT7A)",
    b"  /base=<Original>       with /pack=: keep Original's entries, replace what changed",
    b"  /store                 with /pack=: store every entry as it is, packing none",
    b"  /outdir=<Dir>          write the output files under Dir, made if missing",
    b"  /keep                  leave an existing file at an output name as it is",
    b"  /quiet                 print only the files with a failure or warning, and those lines",
    b"  /info                  print the version banner",
    b"  /help, /?, -h, --help  print this help",
]

HELP_CASES = [
    Case("/help", ["/help"], printed(*HELP), INPUTS),
    Case("/?", ["/?"], printed(*HELP), INPUTS),
    Case("-h", ["-h"], printed(*HELP), INPUTS),
    Case("--help in capitals", ["--HELP"], printed(*HELP), INPUTS),
    Case("help instead of a run", ["a.vt7a", "/names=n.txt", "/help"], printed(*HELP), INPUTS),
    Case("help instead of a usage error", ["/skipunknown", "-h"], printed(*HELP), INPUTS),
    Case("help after the banner", ["/help", "/info"], printed(BANNER, *HELP), INPUTS),
]


@pytest.mark.parametrize("case", [c.param() for c in HELP_CASES])
def test_help(packrift, workdir, case):
    run_case(packrift, workdir, case)


# --- Several patterns ---------------------------------------------------------

B_ENTRY = Entry(b"from b", hash=0xB)
B_ARCHIVE = vsa([B_ENTRY])
B_RUN = [b"data/b.vsa", progress(B_ENTRY, fallback_name("b.vsa", 0xB))]
B_FILES = {fallback_name("b.vsa", 0xB).decode(): b"from b"}

PATTERN_CASES = [
    Case("each pattern in the order given", ["data/*.vsa", "a.vt7a", "/names=n.txt"],
         printed(*B_RUN, *RUN), {**INPUTS, "data/b.vsa": B_ARCHIVE}, {**FILES, **B_FILES}),
    Case("as a shell expands data/*", ["data/a.vt7a", "data/b.vsa", "data/notes.txt"],
         printed(b"data/a.vt7a", progress(PACKED, fallback_name("a.vt7a", PACKED.hash_value)),
                 progress(RAW, FALLBACK),
                 progress(EMPTY_ENTRY, fallback_name("a.vt7a", EMPTY_ENTRY.hash_value)),
                 *B_RUN, b"data/notes.txt", b"  not a valid VT7A or VSA file"),
         {"data/a.vt7a": ARCHIVE, "data/b.vsa": B_ARCHIVE, "data/notes.txt": b"notes"},
         {fallback_name("a.vt7a", PACKED.hash_value).decode(): TEXT, FALLBACK: RAW.data,
          fallback_name("a.vt7a", EMPTY_ENTRY.hash_value).decode(): b"", **B_FILES}),
    Case("a pattern that matches nothing does not stop the others",
         ["none/*", "a.vt7a", "/names=n.txt", "*.none"],
         printed(no_matches("none/*"), *RUN, no_matches("*.none")), INPUTS, FILES),
    Case("the same archive twice", ["a.vt7a", "/names=n.txt", "a.vt7a"],
         printed(*RUN, *RUN), INPUTS, FILES),
]


@pytest.mark.parametrize("case", [c.param() for c in PATTERN_CASES])
def test_several_patterns(packrift, workdir, case):
    run_case(packrift, workdir, case)


# --- /list ------------------------------------------------------------------

def list_line(entry, name, packed_size=None):
    stored = b"-" if not packed_size else b"%d" % packed_size
    return b"  %s %d %s %s" % (entry.key.encode(), len(entry.data), stored, name)


PACKED_SIZE = len(PACKED.stored_bytes())
LIST = [b"a.vt7a", list_line(PACKED, b"docs/read me.txt", PACKED_SIZE),
        list_line(RAW, FALLBACK.encode()), list_line(EMPTY_ENTRY, b"empty.txt")]
# Entries whose data cannot be read or inflated: a list never reads them.
DAMAGED = [Entry(b"lost", hash=0x5, offset=1 << 30), Entry(TEXT, hash=0x6, packed=True,
                                                            truncate=7)]
DAMAGED_ARCHIVE = vt7a(DAMAGED)
UNSAFE_ENTRY = Entry(b"x", name="../x")
UNSAFE_INPUTS = {"u.vt7a": vt7a([UNSAFE_ENTRY]), "u.txt": b"../x\n"}

LIST_CASES = [
    Case("hash key, size, stored size, name", ["a.vt7a", "/list", "/names=n.txt"],
         printed(*LIST), INPUTS),
    Case("without names", ["/LIST", "a.vt7a"],
         printed(b"a.vt7a", list_line(PACKED, fallback_name("a.vt7a", PACKED.hash_value),
                                      PACKED_SIZE),
                 list_line(RAW, FALLBACK.encode()),
                 list_line(EMPTY_ENTRY, fallback_name("a.vt7a", EMPTY_ENTRY.hash_value))),
         INPUTS),
    Case("/skipunknown applies", ["a.vt7a", "/list", "/names=n.txt", "/skipunknown"],
         printed(LIST[0], LIST[1], LIST[3]), INPUTS),
    Case("VSA entries are stored as they are", ["b.vsa", "/list"],
         printed(b"b.vsa", list_line(B_ENTRY, fallback_name("b.vsa", 0xB))), {"b.vsa": B_ARCHIVE}),
    Case("nothing read beyond the directory", ["d.vt7a", "/list"],
         printed(b"d.vt7a", list_line(DAMAGED[0], fallback_name("d.vt7a", 0x5)),
                 b"  %s %d %d %s" % (DAMAGED[1].key.encode(), len(TEXT), 7,
                                    fallback_name("d.vt7a", 0x6))),
         {"d.vt7a": DAMAGED_ARCHIVE}),
    Case("unsafe names are listed, nothing is written", ["u.vt7a", "/list", "/names=u.txt"],
         printed(b"u.vt7a", list_line(UNSAFE_ENTRY, b"../x")),
         UNSAFE_INPUTS),
    Case("archive-level lines as in an extraction", ["*.vt7a", "/list"],
         printed(b"e.vt7a", b"  archive is empty", b"s.vt7a", b"  error reading structures"),
         {"e.vt7a": vt7a([]), "s.vt7a": vt7a([RAW], entry_count=5)}),
    Case("with /outdir= and /keep nothing is made", ["a.vt7a", "/list", "/outdir=o", "/keep"],
         printed(b"a.vt7a", list_line(PACKED, fallback_name("a.vt7a", PACKED.hash_value),
                                      PACKED_SIZE),
                 list_line(RAW, FALLBACK.encode()),
                 list_line(EMPTY_ENTRY, fallback_name("a.vt7a", EMPTY_ENTRY.hash_value))),
         INPUTS),
]


@pytest.mark.parametrize("case", [c.param() for c in LIST_CASES])
def test_list(packrift, workdir, case):
    run_case(packrift, workdir, case)


# --- /test ------------------------------------------------------------------

TEST_CASES = [
    Case("a sound archive", ["a.vt7a", "/test", "/names=n.txt"], printed(*RUN), INPUTS),
    Case("a damaged archive", ["d.vt7a", "/test"],
         printed(b"d.vt7a", progress(DAMAGED[0], fallback_name("d.vt7a", 0x5)),
                 b"    read error", progress(DAMAGED[1], fallback_name("d.vt7a", 0x6)),
                 b"    decompression error"),
         {"d.vt7a": DAMAGED_ARCHIVE}),
    Case("unsafe names as in an extraction", ["u.vt7a", "/test", "/names=u.txt"],
         printed(b"u.vt7a", progress(UNSAFE_ENTRY, "../x"),
                 b"    unsafe output name"),
         UNSAFE_INPUTS),
    Case("existing files are neither read nor touched", ["a.vt7a", "/test", "/names=n.txt"],
         printed(*RUN), {**INPUTS, "empty.txt": b"mine", "docs": DIRECTORY}),
]


@pytest.mark.parametrize("case", [c.param() for c in TEST_CASES])
def test_test(packrift, workdir, case):
    run_case(packrift, workdir, case)


# --- /outdir= and /keep -----------------------------------------------------

def under(directory, files):
    return {directory + "/" + name: data for name, data in files.items()}


OUTDIR_CASES = [
    Case("named and fallback files go under the directory, made with its parents",
         ["a.vt7a", "/names=n.txt", "/outdir=out/x"], printed(*RUN), INPUTS, under("out/x", FILES)),
    Case("an existing directory, given with a backslash", ["a.vt7a", "/outdir=out\\", "/names=n.txt"],
         printed(*RUN), {**INPUTS, "out": DIRECTORY}, under("out", FILES)),
    Case("name files and the names output file stay as typed",
         ["a.vt7a", "/names=n.txt", "/generatenames=h.txt", "/outdir=out"], printed(*RUN), INPUTS,
         {**under("out", FILES), "h.txt": b""}),
    Case("unsafe names are refused below the directory too",
         ["u.vt7a", "/names=u.txt", "/outdir=out"],
         printed(b"u.vt7a", progress(UNSAFE_ENTRY, "../x"), b"    unsafe output name"),
         {**UNSAFE_INPUTS, "out": DIRECTORY}),
    # Said once, before the first archive; nothing is read.
    Case("a file where the directory belongs", ["a.vt7a", "/outdir=out", "/names=n.txt"],
         printed(b"error: cannot make output folder out"), {**INPUTS, "out": b"a file"}),
]


@pytest.mark.parametrize("case", [c.param() for c in OUTDIR_CASES])
def test_output_directory(packrift, workdir, case):
    run_case(packrift, workdir, case)



KEEP_CASES = [
    Case("existing files are left as they are", ["a.vt7a", "/names=n.txt", "/keep"],
         printed(RUN[0], RUN[1], KEPT, RUN[2], RUN[3], KEPT),
         {**INPUTS, "docs/read me.txt": b"edited", "empty.txt": b"mine"},
         {FALLBACK: RAW.data}),
    # A kept entry is not read: its damage shows only where it is written.
    Case("a kept entry is not read", ["d.vt7a", "/keep"],
         printed(b"d.vt7a", progress(DAMAGED[0], fallback_name("d.vt7a", 0x5)), KEPT,
                 progress(DAMAGED[1], fallback_name("d.vt7a", 0x6)), b"    decompression error"),
         {"d.vt7a": DAMAGED_ARCHIVE, fallback_name("d.vt7a", 0x5).decode(): b"old"},
         {fallback_name("d.vt7a", 0x6).decode(): DAMAGED[1].stored_bytes()}),
    Case("below the output directory", ["a.vt7a", "/names=n.txt", "/keep", "/outdir=o"],
         printed(RUN[0], RUN[1], RUN[2], KEPT, RUN[3]),
         {**INPUTS, "o/" + FALLBACK: b"edited", "empty.txt": b"outside"},
         under("o", {"docs/read me.txt": TEXT, "empty.txt": b""})),
    Case("a directory at the name is no file to keep", ["a.vt7a", "/names=n.txt", "/keep"],
         printed(RUN[0], RUN[1], RUN[2], RUN[3], b"    error opening output file"),
         {**INPUTS, "empty.txt": DIRECTORY}, {"docs/read me.txt": TEXT, FALLBACK: RAW.data}),
]


@pytest.mark.parametrize("case", [c.param() for c in KEEP_CASES])
def test_keep(packrift, workdir, case):
    run_case(packrift, workdir, case)


# --- /only= -----------------------------------------------------------------

ONLY_CASES = [
    Case("extract the named files of a folder", ["a.vt7a", "/names=n.txt", "/only=docs/*"],
         printed(RUN[0], RUN[1]), INPUTS, {"docs/read me.txt": TEXT}),
    Case("* spans folders, ? is one character", ["a.vt7a", "/names=n.txt", "/only=*m?.txt"],
         printed(RUN[0], RUN[1]), INPUTS, {"docs/read me.txt": TEXT}),
    Case("several patterns, a fallback name matched", ["a.vt7a", "/names=n.txt",
                                                        "/only=*.dat", "/ONLY=empty.*"],
         printed(RUN[0], RUN[2], RUN[3]), INPUTS, {FALLBACK: RAW.data, "empty.txt": b""}),
    Case("a backslash matches a slash", ["a.vt7a", "/names=n.txt", "/only=docs\\*"],
         printed(RUN[0], RUN[1]), INPUTS, {"docs/read me.txt": TEXT}),
    Case("nothing matches: the archive line alone", ["a.vt7a", "/only=*.tex"],
         printed(b"a.vt7a"), INPUTS),
    Case("with /list", ["a.vt7a", "/list", "/names=n.txt", "/only=*.txt"],
         printed(LIST[0], LIST[1], LIST[3]), INPUTS),
    Case("with /test, the damaged entry left out", ["d.vt7a", "/test", "/only=*_00000006.dat"],
         printed(b"d.vt7a", progress(DAMAGED[1], fallback_name("d.vt7a", 0x6)),
                 b"    decompression error"),
         {"d.vt7a": DAMAGED_ARCHIVE}),
    Case("with /skipunknown", ["a.vt7a", "/names=n.txt", "/skipunknown", "/only=*"],
         printed(RUN[0], RUN[1], RUN[3]), INPUTS, {"docs/read me.txt": TEXT, "empty.txt": b""}),
    Case("letter case as the file system has it", ["a.vt7a", "/names=n.txt", "/only=DOCS/*"],
         printed(RUN[0]), INPUTS, only="posix"),
    Case("letter case ignored on Windows", ["a.vt7a", "/names=n.txt", "/only=DOCS/*"],
         printed(RUN[0], RUN[1]), INPUTS, {"docs/read me.txt": TEXT}, only="windows"),
]


@pytest.mark.parametrize("case", [c.param() for c in ONLY_CASES])
def test_only(packrift, workdir, case):
    run_case(packrift, workdir, case)


# --- /quiet -----------------------------------------------------------------

MENU = b"<menu><sfx-group-item>start</sfx-group-item></menu>"
QUIET_INPUTS = {**INPUTS, "d.vt7a": DAMAGED_ARCHIVE, "e.vt7a": vt7a([])}
QUIET_CASES = [
    Case("a clean run prints nothing", ["a.vt7a", "/names=n.txt", "/quiet"], b"", INPUTS, FILES),
    Case("failures keep their archive and entry lines", ["*.vt7a", "/QUIET"],
         printed(b"d.vt7a", progress(DAMAGED[0], fallback_name("d.vt7a", 0x5)),
                 b"    read error", progress(DAMAGED[1], fallback_name("d.vt7a", 0x6)),
                 b"    decompression error"),
         QUIET_INPUTS,
         {**{fallback_name("a.vt7a", e.hash_value).decode(): e.data
             for e in (PACKED, RAW, EMPTY_ENTRY)},
          fallback_name("d.vt7a", 0x6).decode(): DAMAGED[1].stored_bytes()},
         unordered=True),
    Case("/test", ["d.vt7a", "a.vt7a", "/test", "/quiet"],
         printed(b"d.vt7a", progress(DAMAGED[0], fallback_name("d.vt7a", 0x5)),
                 b"    read error", progress(DAMAGED[1], fallback_name("d.vt7a", 0x6)),
                 b"    decompression error"), QUIET_INPUTS),
    Case("run-level failures stay", ["none.vt7a", "a.vt7a", "/list", "/quiet"],
         printed(no_matches("none.vt7a")), INPUTS),
    Case("a file line with its failure", ["n.txt", "/quiet"],
         printed(b"n.txt", NOT_AN_ARCHIVE), INPUTS),
    Case("harvested names on standard output stay",
         ["x.vt7a", "/names=x.txt", "/generatenames=", "/quiet"], printed(b"audio/sfx/start.ogg"),
         {"x.vt7a": vt7a([Entry(MENU, name="top.xml")]), "x.txt": b"top.xml\n"},
         {"top.xml": MENU}),
]


@pytest.mark.parametrize("case", [c.param() for c in QUIET_CASES])
def test_quiet(packrift, workdir, case):
    run_case(packrift, workdir, case)
