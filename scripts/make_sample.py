#!/usr/bin/env python3
"""Writes a small sample set for trying the programs: two archives and a
name file, in the folder given as the only argument.

data/harbour.vt7a holds a location (its location file, an objects file, a
script, a background texture and a light mask), a globals script and two
files that no name file names; data/speech.vsa holds two speech files.
names.txt names some of them; the rest are found by harvesting.
"""

import struct
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import fixtures  # noqa: E402  (the archive builder of the test suite)
from fixtures import Entry  # noqa: E402


def tex(width, height, packed):
    """A TEX texture: a red-to-blue gradient with a white top row."""
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            if y == 0:
                pixels += bytes((255, 255, 255, 255))
            else:
                pixels += bytes((255 * x // max(width - 1, 1), 64, 255 - 255 * x // max(width - 1, 1), 255))
    data = bytes(pixels)
    stored = zlib.compress(data, 6) if packed else data
    header = b"RTEX" + struct.pack("<IIIII", 4, width, height, len(data),
                                   len(stored) if packed else 0)
    return header + stored


def script_string(text):
    """A length-prefixed string record as scripts store them."""
    body = text.encode() + b"\0"
    return struct.pack("<H", len(body) + 2) + body


LOCATION_XML = b"""<?xml version="1.0" encoding="utf-8"?>
<location>
  <graphics-location>harbour</graphics-location>
  <background>harbour_bg</background>
  <foreground>harbour_fg</foreground>
</location>
"""

OBJECTS_XML = b"""<?xml version="1.0" encoding="utf-8"?>
<objects>
  <hotspot-poly name="door"/>
  <object name="crate"/>
  <router grid="harbour_grid.xml"/>
  <sfx-group-item>gulls</sfx-group-item>
  <graphic name="waves"/>
</objects>
"""


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "sample")
    (out / "data").mkdir(parents=True, exist_ok=True)
    script = b"JOEY" + script_string("look-door") + script_string("gulls") + b"\x01\x02"
    globals_script = script_string("intro") + b"\0\0"
    assets = [
        Entry(name="location/harbour/harbour.xml", data=LOCATION_XML, packed=True),
        Entry(name="location/harbour/objects.xml", data=OBJECTS_XML, packed=True),
        Entry(name="location/harbour/harbour.joey", data=script, packed=True),
        Entry(name="location/harbour/door.xml", data=b"<object-data name=\"door\"/>\n"),
        Entry(name="globals/globals.joey", data=globals_script),
        Entry(name="graphics/1280x720/location/harbour/harbour_bg.tex", data=tex(64, 36, True),
              packed=True),
        Entry(name="graphics/1280x720/location/harbour/lightmask.tex", data=tex(16, 16, False)),
        Entry(name="audio/sfx/gulls.ogg", data=b"OggS sample sound"),
        Entry(hash=0x0BADF00D, data=b"a file that no name file names"),
    ]
    (out / "data" / "harbour.vt7a").write_bytes(fixtures.vt7a(assets))
    speech = [
        Entry(name="audio/speech/nico_hello.ogg", data=b"OggS hello"),
        Entry(name="audio/speech/george_bye.ogg", data=b"OggS bye"),
    ]
    (out / "data" / "speech.vsa").write_bytes(fixtures.vsa(speech))
    names = [
        "location/harbour/harbour.xml",
        "location/harbour/objects.xml",
        "location/harbour/harbour.joey",
        "globals/globals.joey",
        "audio/speech/nico_hello.ogg",
        "audio/speech/george_bye.ogg",
    ]
    fixtures.write_name_file(out / "names.txt", names, newline=b"\r\n")


if __name__ == "__main__":
    main()
