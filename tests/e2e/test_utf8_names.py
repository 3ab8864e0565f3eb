"""Names beyond ASCII: a UTF-8 line of a name file becomes the same name on
disk, and a UTF-8 argument reaches the program as typed, in both builds (the
Windows programs run with UTF-8 as their code page)."""

import pytest

from fixtures import Case, Entry, printed, progress, run_case, vt7a
from tex_fixtures import pixels, swapped, tex, tga

NAME = "mods/ümlaut/ä.xml".encode("utf-8")
ENTRY = Entry(b"<r/>", name=NAME)
TEXTURE_NAME = "bäume €.tex".encode("utf-8")

CASES = [
    Case("a UTF-8 name from the name file", ["u.vt7a", "/names=n.txt"],
         printed(b"u.vt7a", progress(ENTRY, NAME)),
         {"u.vt7a": vt7a([ENTRY]), "n.txt": NAME + b"\n"}, {"mods/ümlaut/ä.xml": b"<r/>"}),
    Case("a UTF-8 archive name and output folder", ["ä.vt7a", "/outdir=ö", "/names=n.txt"],
         printed("ä.vt7a".encode("utf-8"), progress(ENTRY, NAME)),
         {"ä.vt7a": vt7a([ENTRY]), "n.txt": NAME + b"\n"}, {"ö/mods/ümlaut/ä.xml": b"<r/>"}),
]


@pytest.mark.parametrize("case", [c.param() for c in CASES])
def test_packrift_utf8_names(packrift, workdir, case):
    run_case(packrift, workdir, case)


def test_glazemill_utf8_names(glazemill, workdir):
    (workdir / TEXTURE_NAME.decode("utf-8")).write_bytes(tex(pixels(2, 1), 2, 1))
    result = glazemill.run([TEXTURE_NAME.decode("utf-8")], cwd=workdir)
    assert (result.code, result.stdout, result.stderr) == (0, printed(TEXTURE_NAME), b"")
    made = workdir / (TEXTURE_NAME.decode("utf-8") + ".tga")
    assert made.read_bytes() == tga(2, 1, swapped(pixels(2, 1)))
