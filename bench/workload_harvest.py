"""The harvest workload's files, and what a correct harvest yields.

  a huge XML   a location-like document of small elements, some of which
               the XML harvest turns into names (hotspot polygons, objects,
               sound groups, routers, locations), most of which it only reads
  a globals    a script in a directory whose name ends in "globals", so that
    script     every string it holds gives the 210 location candidates on
               top of the others

Both come with the number of lines a names output file holds after the
harvest, so that the driver checks the harvest and not only the extraction;
the XML also with the number of nodes its reader holds. The script scan
follows the string-record rules exactly (it also serves the assets' scripts).
"""

import re
import struct

# Bytes outside the name character set: control bytes, '"', '*', '/', ':',
# '<', '>', '?', '\\', '|' and 0x7F-0xFF.
_NOT_NAME = re.compile(rb'[^ !#-)+-.0-9;=@-\[\]-{}~]')
_NAME_SET = frozenset(b for b in range(256) if not _NOT_NAME.match(bytes((b,))))
assert len(_NAME_SET) == 86

# (marker, at the start?) of the rows that cut a marker off a string and
# name an XML file beside the script.
_MARKERS = [(m, start) for word in ("look", "interact", "logic") for sep in "-_"
            for m, start in ((word + sep, True), (sep + word, False))]
_FIXED = (("audio/speech/", ".ogg"), ("audio/sfx/", ".ogg"), ("audio/music/", ".ogg"),
          ("graphics/1280x720/icons/", ".tex"), ("graphics/1280x720/icons/", ".xml"),
          ("graphics/1280x720/mega/george_", ".mega"), ("graphics/1280x720/mega/nico_", ".mega"))
LOCATION_TABLE_SIZE = 70


def script_strings(data: bytes):
    """The harvested strings of a script, in file order."""
    pos, size = 0, len(data)
    while pos + 2 <= size:
        length = data[pos] | data[pos + 1] << 8
        if length < 4 or pos + length > size or _NOT_NAME.search(data, pos + 2, pos + length - 1):
            pos += 1
            continue
        last = data[pos + length - 1]
        if last == 0:
            yield data[pos + 2:pos + length - 1]
        elif last in _NAME_SET:
            yield data[pos + 2:pos + length]
        else:
            pos += 1
            continue
        pos += length


def script_candidate_count(data: bytes, prefix: str) -> int:
    """Lines the harvest of one script adds when its location file gives no
    graphics location: its candidates without duplicates under a
    case-insensitive comparison (the strings are ASCII)."""
    fixed, strings = set(), set()
    for raw in script_strings(data):
        s = raw.decode("ascii")
        strings.add(s.lower())
        for head, tail in _FIXED:
            fixed.add((head + s + tail).lower())
        for marker, at_start in _MARKERS:  # Markers are matched with regard to case.
            if at_start and s.startswith(marker):
                fixed.add((prefix + s[len(marker):] + ".xml").lower())
            elif not at_start and s.endswith(marker):
                fixed.add((prefix + s[:-len(marker)] + ".xml").lower())
    # The location rows name files below their own directory, which no
    # other row does, and differ for every string and location.
    globals_rows = 3 * LOCATION_TABLE_SIZE if prefix.endswith("globals/") else 0
    return len(fixed) + globals_rows * len(strings)


class _Names:
    """Distinct lower-case names: word, word and a running number."""

    def __init__(self, rng, words):
        self._rng, self._words, self._count = rng, words, 0

    def __call__(self) -> str:
        self._count += 1
        return "%s_%s_%x" % (self._rng.choice(self._words), self._rng.choice(self._words),
                             self._count)


def huge_xml(rng, words, size: int, prefix: str):
    """(document, nodes, candidate lines) of a document of about |size|
    bytes. Nodes count the root and everything below it as the harvest's
    reader holds them: elements, attributes, texts and whitespace runs."""
    name = _Names(rng, words)
    w = lambda: rng.choice(words)
    parts = ['<?xml version="1.0" encoding="utf-8"?>\r\n<scene>']
    total, nodes, candidates = len(parts[0]), 2, set()  # The root and the last line break.
    while total < size:
        kind = rng.random()
        if kind < 0.35:
            line, n = '<p x="%d" y="%d"/>' % (rng.randint(0, 1280), rng.randint(0, 720)), 3
        elif kind < 0.55:
            n, label = 3, name()
            line = '<hotspot-poly name="%s" points="%d,%d %d,%d %d,%d"/>' % (
                (label,) + tuple(rng.randint(0, 999) for _ in range(6)))
            candidates.add(prefix + label + ".xml")
        elif kind < 0.70:
            label, n = name(), 2
            line = "<object>%s</object>" % label
            candidates.add(prefix + label + ".xml")
        elif kind < 0.80:
            label, n = name(), 2
            line = "<sfx-group-item>%s</sfx-group-item>" % label
            candidates.add("audio/sfx/" + label + ".ogg")
        elif kind < 0.85:
            label, n = name(), 2
            line = '<router grid="%s.grid"/>' % label
            candidates.add(prefix + label + ".grid")
        elif kind < 0.95:
            words_text = " ".join(w() for _ in range(rng.randint(2, 8)))
            line, n = '<Text key="%s">%s</Text>' % (w(), words_text), 3
        else:
            g, background = name(), name()
            line = ("<location>\r\n    <graphics-location>%s</graphics-location>\r\n"
                    "    <background>%s</background>\r\n  </location>" % (g, background))
            n = 8  # location, 3 whitespace runs, 2 elements and their texts
            base = "graphics/1280x720/location/%s/" % g
            candidates.update(base + f for f in (background + ".xml", background + ".tex",
                                                 "lightmask.tex", "lightmask2.tex",
                                                 "shadowmap.sdw", "shadowmap2.sdw"))
        line = "\r\n  " + line
        parts.append(line)
        total += len(line)
        nodes += 1 + n  # The line break before the element is a whitespace node.
    parts.append("\r\n</scene>\r\n")
    return "".join(parts).encode(), nodes, len(candidates)


def globals_script(rng, words, size: int) -> bytes:
    """A script of about |size| bytes: opcodes and string records, most
    strings new, some repeated."""
    name = _Names(rng, words)
    seen, parts, total = [], [b"JOEY\x01\x00"], 6
    while total < size:
        ops = bytes(b for _ in range(rng.randint(2, 6))
                    for b in (rng.randint(1, 23), 0, rng.choice((0, 0, 1, 2)), 0))
        if seen and rng.random() < 0.3:
            text = rng.choice(seen)
        else:
            text = name().encode()
            seen.append(text)
        record = ops + struct.pack("<H", len(text) + 3) + text + b"\0"
        parts.append(record)
        total += len(record)
    return b"".join(parts)
