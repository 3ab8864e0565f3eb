"""Seeded content for the benchmark workloads: path names over a game-like
tree, and file bodies that compress about as real ones do (markup and
script text about 3 to 5 to 1, binaries 1 to 2.5 to 1, sound not at all,
textures about 2 to 1).

Everything is drawn from one random.Random, so a seed gives the same bytes
on every run. Bodies are cut from pools made once, at random offsets: each
file is compressed on its own, so sharing a pool does not make the files
compress better than they would apart.
"""

import itertools
import math
import random
import struct

from PIL import Image, ImageChops, ImageOps

_SYLLABLES = ("ka ri mo ne ta lu vo si da pe ro mi gan tor hel bra wick sten ul ar "
              "en dor fal grim hol kin mar nor pel quin rus sal thor ven wyn yel zor "
              "ash bell crow dun elm fern gale hart iron jay knoll lark moss").split()


def make_vocabulary(rng: random.Random, count: int):
    words = set()
    while len(words) < count:
        words.add("".join(rng.choice(_SYLLABLES) for _ in range(rng.randint(2, 3))))
    return sorted(words)


class WordPicker:
    """Draws words with Zipf-like frequencies, as text uses them: a few are
    everywhere, most are rare."""

    def __init__(self, rng: random.Random, words):
        self._rng = rng
        self._words = list(words)
        rng.shuffle(self._words)
        self._cum = list(itertools.accumulate(1.0 / (rank + 1) for rank in range(len(words))))

    def __call__(self) -> str:
        return self._rng.choices(self._words, cum_weights=self._cum)[0]


def log_uniform(rng: random.Random, low: int, high: int) -> int:
    return int(math.exp(rng.uniform(math.log(low), math.log(high))))


class PathMaker:
    """Directories under a game-like top level, and unique file paths in them."""

    TOPS = {
        "xml": ["locations", "locations/interiors", "data/objects", "data/dialogs"],
        "joey": ["scripts", "scripts/globals", "scripts/locations", "scripts/quests"],
        "txt": ["text/en", "text/de", "text/fr", "config"],
        "ogg": ["audio/sfx", "audio/music", "audio/speech"],
        "mega": ["graphics/1280x720/mega", "graphics/1280x720/animations"],
        "mesh": ["data/models", "data/collision"],
        "tex": ["graphics/1280x720/backgrounds", "graphics/1280x720/sprites",
                "graphics/1280x720/ui", "graphics/1280x720/icons"],
    }

    def __init__(self, rng: random.Random, words, directories_per_top: int):
        self._rng = rng
        self._words = words
        self._used = set()
        self._dirs = {}
        for ext, tops in self.TOPS.items():
            dirs = []
            for top in tops:
                if top == "audio/speech":
                    dirs.append(top)  # Speech files lie flat: their bare names are hashed.
                    continue
                for _ in range(directories_per_top):
                    depth = rng.choice((1, 1, 2, 2, 3))
                    parts = [rng.choice(words) for _ in range(depth)]
                    dirs.append(top + "/" + "/".join(parts))
            self._dirs[ext] = sorted(set(dirs))

    def path(self, ext: str) -> bytes:
        rng = self._rng
        while True:
            directory = rng.choice(self._dirs[ext])
            stem = rng.choice(self._words)
            if rng.random() < 0.6:
                stem += "_" + rng.choice(self._words)
            if rng.random() < 0.5:
                stem += "_%02d" % rng.randint(0, 99)
            path = ("%s/%s.%s" % (directory, stem, ext)).encode()
            if path not in self._used:
                self._used.add(path)
                return path


def _xml_line(rng, w) -> str:
    kind = rng.random()
    if kind < 0.4:
        return ('  <Object id="%d" name="%s_%s" model="data/models/%s/%s.mesh" x="%.1f" '
                'y="%.1f" z="%.1f" flags="%d"/>\r\n' % (
                    rng.randint(1, 2000), w(), w(), w(), w(), rng.randint(-500, 500) / 2,
                    rng.randint(-500, 500) / 2, rng.randint(0, 20) / 2, rng.choice((0, 1, 3, 7))))
    if kind < 0.6:
        return '  <Sound file="audio/sfx/%s.ogg" volume="%.1f" loop="%d"/>\r\n' % (
            w(), rng.randint(0, 10) / 10, rng.randint(0, 1))
    if kind < 0.8:
        return '  <Image src="graphics/1280x720/sprites/%s/%s.tex" layer="%d"/>\r\n' % (
            w(), w(), rng.randint(0, 9))
    return '  <Text key="%s_%s">%s</Text>\r\n' % (
        w(), w(), " ".join(w() for _ in range(rng.randint(3, 12))))


_OPCODES = bytes(range(1, 24))
_OPCODE_WEIGHTS = list(itertools.accumulate(1.0 / (i + 1) for i in range(len(_OPCODES))))


def _script_record(rng, w) -> bytes:
    """Opcodes, small operands, and strings as 16-bit length records, as
    compiled scripts hold them."""
    ops = rng.choices(_OPCODES, cum_weights=_OPCODE_WEIGHTS, k=rng.randint(2, 8))
    out = b"".join(bytes((op, 0, rng.choice((0, 0, 1, 2)), 0)) for op in ops)
    if rng.random() < 0.6:
        text = "_".join(w() for _ in range(rng.randint(1, 3))).encode() + b"\0"
        out += struct.pack("<H", len(text)) + text
    return out


def _prose(rng, w) -> str:
    line = " ".join(w() for _ in range(rng.randint(5, 16)))
    return line.capitalize() + ".\r\n"


class ContentPools:
    """Pools of text and binary bytes from which file bodies are cut."""

    def __init__(self, rng: random.Random, words, pool_bytes: int):
        self._rng = rng
        w = WordPicker(rng, words)
        self.xml = self._fill(lambda: _xml_line(rng, w).encode(), pool_bytes)
        self.script = self._fill(lambda: _script_record(rng, w), pool_bytes)
        self.text = self._fill(lambda: _prose(rng, w).encode(), pool_bytes)
        self._vertex = 0.0
        self.records = self._fill(self._vertex_record, pool_bytes)

    @staticmethod
    def _fill(make, size: int) -> bytes:
        parts, total = [], 0
        while total < size:
            part = make()
            parts.append(part)
            total += len(part)
        return b"".join(parts)

    def _vertex_record(self) -> bytes:
        """A vertex-like record: a coordinate that walks in small steps,
        values on a coarse grid, small indexes."""
        rng = self._rng
        self._vertex += rng.choice((-1, 0, 1)) / 64
        return struct.pack("<fffHH", self._vertex, rng.randint(0, 64) / 16, 1.0,
                           rng.randint(0, 64), rng.choice((0, 0, 1, 2)))

    def cut(self, pool: bytes, size: int) -> bytes:
        start = self._rng.randrange(0, len(pool) - size)
        return pool[start:start + size]

    def text_file(self, ext: str, size: int) -> bytes:
        if ext == "xml":
            head = b'<?xml version="1.0" encoding="utf-8"?>\r\n<Location>\r\n'
            return head + self.cut(self.xml, max(0, size - len(head) - 13)) + b"</Location>\r\n"
        if ext == "joey":
            return b"JOEY\x01\x00" + self.cut(self.script, max(0, size - 6))
        return self.cut(self.text, size)

    def binary_file(self, ext: str, size: int) -> bytes:
        """Sound is incompressible; models and animations mix records,
        incompressible stretches and zero padding."""
        rng = self._rng
        if ext == "ogg":
            return b"OggS" + rng.randbytes(max(0, size - 4))
        parts, total = [], 0
        while total < size:
            n = min(size - total, rng.randint(1024, 16384))
            kind = rng.random()
            if kind < 0.6:
                parts.append(self.cut(self.records, n))
            elif kind < 0.8:
                parts.append(rng.randbytes(n))
            else:
                parts.append(bytes(n))
            total += n
        return b"".join(parts)


def texture_pool(rng: random.Random, side: int) -> Image.Image:
    """An RGBA image of smooth shapes with finer detail, colours on a 6-bit
    grid as painted art has them, opaque but for soft-edged transparent
    holes (black, as exporters leave them)."""
    def noise(cells: int):
        return Image.frombytes("RGBA", (cells, cells), rng.randbytes(cells * cells * 4))

    shapes = noise(side // 32).resize((side, side), Image.BICUBIC)
    detail = noise(side // 8).resize((side, side), Image.BICUBIC)
    r, g, b, _ = ImageChops.add(shapes, detail, scale=2.0).split()
    rgb = ImageOps.posterize(Image.merge("RGB", (r, g, b)), 6)
    alpha = shapes.split()[3].point(lambda v: 0 if v < 60 else min(255, (v - 60) * 12))
    image = Image.merge("RGBA", (*rgb.split(), alpha))
    clear = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    return Image.composite(image, clear, alpha.point(lambda v: 255 if v else 0))


def texture_pixels(rng: random.Random, pool: Image.Image, width: int, height: int) -> bytes:
    """The RGBA bytes of a width x height piece of |pool|, at a random place,
    turned a random quarter so that textures differ."""
    turn = rng.random() < 0.5
    w, h = (height, width) if turn else (width, height)
    x = rng.randrange(0, pool.width - w + 1)
    y = rng.randrange(0, pool.height - h + 1)
    piece = pool.crop((x, y, x + w, y + h))
    if turn:
        piece = piece.transpose(Image.Transpose.ROTATE_90)
    return piece.tobytes()
