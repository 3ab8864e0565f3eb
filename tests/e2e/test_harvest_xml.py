"""Packrift harvesting names from the XML files (".xml") it extracts: a
location file, an object file beside it, files at the top level and in other
encodings, checked through the exact names output; then a second run that
takes that output as its name file names the files the first run could not,
and harvests the XML files among them in turn."""

import pytest

from fixtures import Case, Entry, name_file_bytes, printed, progress, run_case, vt7a

G = "graphics/1280x720/location/harbour_day/"

# --- Files that the name file of the first run names ------------------------

LOCATION = Entry(b"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                 b"<location>\r\n"
                 b"  <graphics-location>harbour_day</graphics-location>\r\n"
                 b"  <background>sky</background>\r\n"
                 b"  <foreground name=\"pier\"/>\r\n"
                 b"</location>\r\n",
                 name="loc/harbour/harbour.xml", packed=True)
# Its root takes the location rule; the foreground's first inner node is its
# attribute.
LOCATION_NAMES = [G + "lightmask.tex", G + "lightmask2.tex", G + "pier.tex", G + "pier.xml",
                  G + "shadowmap.sdw", G + "shadowmap2.sdw", G + "sky.tex", G + "sky.xml"]

OBJECTS = Entry(b"<objects>\r\n"
                b"  <hotspot-poly name=\"door\" points=\"1,2 3,4\"/>\r\n"
                b"  <hotspot-poly NAME=\"Door\"/>\r\n"
                b"  <poly-walk-area name=\"walk\"/>\r\n"
                b"  <object>crate</object>\r\n"
                b"  <object>\r\n    barrel\r\n  </object>\r\n"
                b"  <router grid=\"harbour.grd\"/>\r\n"
                b"  <sfx-group-item>gull_cry</sfx-group-item>\r\n"
                b"  <graphic name=\"gull\"/>\r\n"
                b"  <!-- <hotspot-poly name=\"hidden\"/> -->\r\n"
                b"  <Object>ignored</Object>\r\n"
                b"</objects>\r\n",
                name="loc/harbour/objects.xml")
# Sorted, the first of door/Door kept; the graphic finds harbour_day through
# the location file extracted before it; the barrel's object has whitespace
# around its text and so three inner nodes.
OBJECTS_NAMES = ["audio/sfx/gull_cry.ogg", G + "animation/gull.stream", G + "animation/gull.tex",
                 G + "animation/gull.xml", "loc/harbour/crate.xml", "loc/harbour/door.xml",
                 "loc/harbour/harbour.grd", "loc/harbour/walk.xml"]

# UTF-16 with a byte order mark. At the top level the prefix is empty and a
# graphic has no location file.
TOP = Entry("<menu><hotspot-poly name=\"start\"/><graphic name=\"logo\"/></menu>"
            .encode("utf-16"), name="top.xml")
TOP_NAMES = ["start.xml"]

# Declared ISO-8859-1: the name comes out in UTF-8.
LATIN = Entry(b"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              b"<r><hotspot-poly name=\"caf\xe9\"/></r>\n", name="loc/harbour/latin.xml")
LATIN_NAMES = [b"loc/harbour/caf\xc3\xa9.xml"]

# Only names ending in ".xml" in exactly these letters are harvested.
UPPER = Entry(b"<hotspot-poly name=\"upper\"/>", name="loc/harbour/UPPER.XML")

FIRST_RUN = [LOCATION, OBJECTS, TOP, LATIN, UPPER]

# --- Files that only the harvested names name --------------------------------

DOOR = Entry(b"<door>\r\n  <hotspot-poly name=\"inner\"/>\r\n  <graphic name=\"knob\"/>\r\n"
             b"</door>\r\n", name="loc/harbour/door.xml", packed=True)
# The second run extracts no location file, so the graphic adds nothing.
DOOR_NAMES = ["loc/harbour/inner.xml"]

GULL = Entry(b"<animation><object>frame</object></animation>", name=G + "animation/gull.xml")
GULL_NAMES = [G + "animation/frame.xml"]

START = Entry(b"<menu><sfx-group-item>click</sfx-group-item></menu>", name="start.xml")
START_NAMES = ["audio/sfx/click.ogg"]

SKY = Entry(b"RTEX sky", name=G + "sky.tex")
GULL_CRY = Entry(b"OggS gull", name="audio/sfx/gull_cry.ogg")

SECOND_RUN = [DOOR, GULL, START, SKY, GULL_CRY]

ARCHIVE = vt7a(FIRST_RUN + SECOND_RUN)


def lines(*groups):
    return printed(*(name for group in groups for name in group))


NAMES_OUTPUT = lines(LOCATION_NAMES, OBJECTS_NAMES, TOP_NAMES, LATIN_NAMES)
MORE_NAMES_OUTPUT = lines(DOOR_NAMES, GULL_NAMES, START_NAMES)


def extraction(entries, name_file, names_output, output_name, outdir=None):
    """A run on x.vt7a with /skipunknown, naming exactly `entries`, extracted
    below `outdir` when it is given."""
    inputs = {"x.vt7a": ARCHIVE, "n.txt": name_file}
    written = {(outdir + "/" if outdir else "") + e.name: e.data for e in entries}
    written[output_name] = names_output
    stdout = printed(b"x.vt7a", *(progress(e, e.name) for e in entries))
    args = ["x.vt7a", "/names=n.txt", "/generatenames=" + output_name, "/skipunknown"]
    if outdir:
        args.append("/outdir=" + outdir)
    return Case(output_name, args, stdout, inputs, written)


@pytest.mark.parametrize("outdir", [None, "x/out"], ids=["here", "below an output directory"])
def test_names_from_location_xml_name_more_entries(packrift, workdir, outdir):
    first = extraction(FIRST_RUN, name_file_bytes([e.name for e in FIRST_RUN]), NAMES_OUTPUT,
                       "out.txt", outdir)
    run_case(packrift, workdir / "first", first)

    names_output = (workdir / "first" / "out.txt").read_bytes()
    second = extraction(SECOND_RUN, names_output, MORE_NAMES_OUTPUT, "more.txt", outdir)
    run_case(packrift, workdir / "second", second)
