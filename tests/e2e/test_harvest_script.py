"""Packrift harvesting names from the script files (".joey") it extracts:
scripts in a location folder with a location file, in a globals folder and
at the top level, checked through the exact names output."""

import pytest

from fixtures import Case, Entry, as_bytes, name_file_bytes, printed, progress, run_case, vt7a

# The locations whose animation names a script in a globals folder may use,
# in the order of the program's table.
LOCATIONS = """
bijou_apt bijou_apt_dresser_closeup bijou_exterior1 gallery gallery_alarm_closeup
gallery_exterior gallery_exterior_cafe_closeup gallery_henri_closeup gallery_laine_closeup
gallery_machine_closeup_scene_17 gallery_office gallery_office_cctv_closeup
gallery_office_drawer_closeup gallery_office_safe gallery_office_sofa_closeup
gallery_pizza_closeup gallery_simeon_scene_17 hobbs_corpse_closeup hobbs_portfolio_closeup
hobbs_stereo_closeup hobbs_studio hobbs_studio_night hobbs_upstairs hobbs_upstairs_pinboard
hobbs_yard hobbs_yard_escape hobbs_yard_establishing hobbs_yard_intro_scene_23 hobbs_yard_night
hobbs_yard_night_van_cab_closeup hobbs_yard_van_cab_closeup hobbs_yard_van_engine_closeup
map_paris_closeup nico_apt nico_apt_cdplayer_closeup nico_apt_exterior
nico_apt_fleur_shop_exterior nico_apt_fleur_shop_interior nico_apt_hallway nico_apt_neighbour
nico_apt_photos_closeup object_hobbs_sketch object_la_malediccio object_marques_family_photo
object_marques_notes object_simeons_notes russian_house_cabinet_closeup
russian_house_cigarette_box_closeup russian_house_establishing russian_house_exterior
russian_house_front_door_closeup russian_house_library russian_house_study
russian_house_study_desk_closeup russian_house_typewriter_closeup tutorial_touch_1
tutorial_touch_2 tutorial_touch_3 vera_ashtray_closeup vera_cockroach_closeup
vera_security_alley vera_security_alley_night vera_security_inner_office
vera_security_inner_office_hand_closeup vera_security_neonsign_scene_5
vera_security_outer_office vera_security_outer_office_night vera_security_shredder_puzzle
vera_shredder_closeup vera_shutter_closeup
""".split()
assert len(LOCATIONS) == 70


def record(text, terminator=b"\0"):
    """A string record: its 16-bit length, the characters, the terminator.

    With terminator=b"" the last character ends the record instead.
    """
    body = as_bytes(text) + terminator
    return (len(body) + 2).to_bytes(2, "little") + body


def script(*records):
    """Script bytes: the records among opcode-like bytes that form none."""
    return b"\x01\x80\x07" + b"\xff\x02".join(records) + b"\x00\xfe"


def assets(text):
    """The seven names that every harvested string gives."""
    return [f"audio/speech/{text}.ogg", f"audio/sfx/{text}.ogg", f"audio/music/{text}.ogg",
            f"graphics/1280x720/icons/{text}.tex", f"graphics/1280x720/icons/{text}.xml",
            f"graphics/1280x720/mega/george_{text}.mega",
            f"graphics/1280x720/mega/nico_{text}.mega"]


def animations(location, text):
    base = f"graphics/1280x720/location/{location}/animation/{text}"
    return [base + ".stream", base + ".tex", base + ".xml"]


def listed(names):
    """Names in the order of a candidate list: ASCII letters folded, no duplicates."""
    return sorted(set(names), key=lambda n: as_bytes(n).lower())


LOCATION_FILE = Entry(b"<location>\r\n  <graphics-location>harbour_day</graphics-location>\r\n"
                      b"</location>\r\n", name="loc/harbour/harbour.xml")
# The location file is an XML file too, harvested when it is extracted: a
# "location" element with a graphics location and no backgrounds.
LOCATION_FILE_NAMES = [f"graphics/1280x720/location/harbour_day/{n}"
                       for n in ("lightmask.tex", "lightmask2.tex", "shadowmap.sdw",
                                 "shadowmap2.sdw")]

LOCATION_SCRIPT = Entry(script(record("look-crate"), record("door_interact", b""),
                               record("100%s")),
                        name="loc/harbour/talk.joey", packed=True)
LOCATION_SCRIPT_NAMES = listed(
    assets("look-crate") + ["loc/harbour/crate.xml"] + animations("harbour_day", "look-crate")
    + assets("door_interact") + ["loc/harbour/door.xml"]
    + animations("harbour_day", "door_interact")
    + assets("100%s") + animations("harbour_day", "100%s"))

# A folder whose name merely ends in "globals" serves every location.
GLOBALS_SCRIPT = Entry(script(record("wave"), record("wave")), name="scripts/myglobals/g.joey")
GLOBALS_SCRIPT_NAMES = listed(assets("wave")
                              + [n for loc in LOCATIONS for n in animations(loc, "wave")])

# Markers are matched with regard to case; of two names that differ only in
# case, the first one added stays.
TOP_SCRIPT = Entry(script(record("look-door"), record("Look-door")), name="top.joey")
TOP_SCRIPT_NAMES = listed(assets("look-door") + ["door.xml"])

# Only the extension ".joey" in exactly these letters marks a script.
UPPER_CASE_SCRIPT = Entry(script(record("loud")), name="LOUD.JOEY")

ENTRIES = [LOCATION_FILE, LOCATION_SCRIPT, GLOBALS_SCRIPT, TOP_SCRIPT, UPPER_CASE_SCRIPT]


def lines(names):
    return printed(*names)


def harvest_case(id, entries, names_output, args=("/generatenames=out.txt",), stdout=None,
                 outdir=None):
    """One archive x.vt7a of `entries`, all named by the name file n.txt, and
    extracted below `outdir` when it is given."""
    inputs = {"x.vt7a": vt7a(entries),
              "n.txt": name_file_bytes([e.name for e in entries])}
    written = {(outdir + "/" if outdir else "") + e.name: e.data for e in entries}
    if outdir:
        args = (*args, "/outdir=" + outdir)
    if names_output is not None:
        written["out.txt"] = names_output
    if stdout is None:
        stdout = printed(b"x.vt7a", *(progress(e, e.name) for e in entries))
    return Case(id, ["x.vt7a", "/names=n.txt", *args], stdout, inputs, written)


# The same location file written again under another spelling of its path,
# with another graphics location: each script reads the location file as it
# stands when the script is extracted.
NIGHT_FILE = Entry(b"<location><graphics-location>harbour_night</graphics-location></location>",
                   name="loc/./harbour//harbour.xml")
NIGHT_FILE_NAMES = [n.replace("harbour_day", "harbour_night") for n in LOCATION_FILE_NAMES]


def bell_script(number):
    return Entry(script(record("bell")), name=f"loc/harbour/bell{number}.joey")


def replaced_location_case():
    case = harvest_case(
        "location file written and replaced between scripts",
        [bell_script(1), LOCATION_FILE, bell_script(2), NIGHT_FILE, bell_script(3)],
        lines(listed(assets("bell")) + LOCATION_FILE_NAMES
              + listed(assets("bell") + animations("harbour_day", "bell"))
              + NIGHT_FILE_NAMES + listed(assets("bell") + animations("harbour_night", "bell"))))
    # Both names are the one file, which holds what was written last.
    del case.written[NIGHT_FILE.name]
    case.written[LOCATION_FILE.name] = NIGHT_FILE.data
    return case


HARVEST_CASES = [
    replaced_location_case(),
    harvest_case("location, globals and top-level scripts", ENTRIES,
                 lines(LOCATION_FILE_NAMES + LOCATION_SCRIPT_NAMES + GLOBALS_SCRIPT_NAMES
                       + TOP_SCRIPT_NAMES)),
    # Extracted before its location file, the script finds no graphics location.
    harvest_case("script before its location file", [LOCATION_SCRIPT, LOCATION_FILE],
                 lines(listed(assets("look-crate") + ["loc/harbour/crate.xml"]
                              + assets("door_interact") + ["loc/harbour/door.xml"]
                              + assets("100%s"))
                       + LOCATION_FILE_NAMES)),
    # Below an output directory the scripts and their location file are read
    # where they were written, and the names are the same.
    harvest_case("below an output directory", ENTRIES,
                 lines(LOCATION_FILE_NAMES + LOCATION_SCRIPT_NAMES + GLOBALS_SCRIPT_NAMES
                       + TOP_SCRIPT_NAMES), outdir="o/p"),
    harvest_case("script without strings", [Entry(b"\x04\x00/\x00\x03\x00a\x00", name="e.joey")],
                 b""),
    # An empty /generatenames= path sends the names to standard output, right
    # after the progress line of the script.
    harvest_case("names on standard output", [TOP_SCRIPT, UPPER_CASE_SCRIPT], None,
                 args=("/generatenames=",),
                 stdout=printed(b"x.vt7a", progress(TOP_SCRIPT, TOP_SCRIPT.name), *TOP_SCRIPT_NAMES,
                             progress(UPPER_CASE_SCRIPT, UPPER_CASE_SCRIPT.name))),
]


@pytest.mark.parametrize("case", [c.param() for c in HARVEST_CASES])
def test_script_harvest(packrift, workdir, case):
    run_case(packrift, workdir, case)
