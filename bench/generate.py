"""Generates the three benchmark workloads from a seed.

  assets    a VT7A archive over a game-like tree (markup and script files,
            binaries, textures), about 70% of it zlib-packed at level 6, its
            name file, the same files as a ZIP with the very same deflate
            streams and as an uncompressed tar, and the extracted tree
  names     a name file of many CR LF lines, an archive whose tiny entries
            that file names (and the same files as a tar, in path order and
            in the archive's directory order), and an archive none of whose
            entries it names
  textures  TEX files of 1280x720 (half of them packed) and the same pixels
            as raw RGBA files
  harvest   an archive of one huge XML document and one of a globals
            script, each with the name file that names its entry, for the
            peak memory of the harvest

Each workload has a manifest.json that tells the driver what a correct
extraction or conversion holds. A workload whose stamp matches the scale,
seed and workload version is not made again.

Usage: generate.py --dir DIR [--scale quick|full] [--seed N] [--only LIST]
"""

import argparse
import concurrent.futures
import json
import os
import random
import shutil
import sys
import time
import zlib

import workload_content as content
import workload_formats as formats
import workload_harvest as harvest

# Bumped when what a workload holds changes, so that it is made again.
WORKLOAD_VERSIONS = {"assets": 2, "names": 2, "textures": 1, "harvest": 2}

# Counts per scale. "full" is the size the targets are stated for; "quick"
# keeps the same shape at about a twentieth.
SCALES = {
    "quick": dict(text_files=900, binaries=95, textures=8, dirs_per_top=6, pool_bytes=1 << 20,
                  name_lines=50_000, named_entries=10_000, name_dirs_per_top=40,
                  texture_files=20, huge_xml_bytes=4 << 20, globals_script_bytes=32 << 10,
                  huge_name_bytes=4 << 20),
    "full": dict(text_files=17_850, binaries=2_000, textures=150, dirs_per_top=40,
                 pool_bytes=4 << 20, name_lines=1_000_000, named_entries=200_000,
                 name_dirs_per_top=400, texture_files=200, huge_xml_bytes=64 << 20,
                 globals_script_bytes=1 << 20, huge_name_bytes=64 << 20),
}

PACKED_SHARE = 0.76  # Of entries other than sound, which is stored: about 70% in all.
TEXTURE_SIZES = ((512, 512, 0.2), (1024, 512, 0.2), (1024, 1024, 0.3), (2048, 1024, 0.3))
TEXT_KINDS = (("xml", 0.45), ("joey", 0.3), ("txt", 0.25))
BINARY_KINDS = (("ogg", 0.3), ("mega", 0.35), ("mesh", 0.35))
NAME_KINDS = (("xml", 0.2), ("joey", 0.15), ("txt", 0.1), ("ogg", 0.3), ("mega", 0.1),
              ("mesh", 0.05), ("tex", 0.1))
BATCH_BYTES = 64 << 20
COMPRESS_THREADS = 4


def pick(rng, table):
    return rng.choices([k for k, _ in table], weights=[w for _, w in table])[0]


class Shared:
    """What every workload draws from: the random source and the pools."""

    def __init__(self, seed: int, scale: dict):
        self.rng = random.Random(seed)
        self.words = content.make_vocabulary(self.rng, 3000)
        self.pools = content.ContentPools(self.rng, self.words, scale["pool_bytes"])
        self.texture_pool = content.texture_pool(self.rng, 2048)


def compress_all(executor, bodies, packed_flags):
    """zlib streams at level 6 for the packed bodies, None for the others.
    zlib lets go of the interpreter lock while it works, so threads help."""
    jobs = [executor.submit(zlib.compress, b, 6) if p else None
            for b, p in zip(bodies, packed_flags)]
    return [j.result() if j is not None else None for j in jobs]


def assets_specs(shared: Shared, scale: dict):
    """(path, kind, size, packed) of every entry, hashes all distinct."""
    rng = shared.rng
    paths = content.PathMaker(rng, shared.words, scale["dirs_per_top"])
    specs, hashes = [], set()

    def add(ext, size, packed):
        while True:
            path = paths.path(ext)
            h = formats.line_hash(path)
            if h not in hashes:
                hashes.add(h)
                specs.append((path, ext, size, packed))
                return

    for _ in range(scale["text_files"]):
        add(pick(rng, TEXT_KINDS), content.log_uniform(rng, 1024, 20 * 1024),
            rng.random() < PACKED_SHARE)
    for _ in range(scale["binaries"]):
        ext = pick(rng, BINARY_KINDS)
        add(ext, content.log_uniform(rng, 10 * 1024, 500 * 1024),
            ext != "ogg" and rng.random() < PACKED_SHARE)
    for _ in range(scale["textures"]):
        w, h = rng.choices([s[:2] for s in TEXTURE_SIZES], [s[2] for s in TEXTURE_SIZES])[0]
        add("tex", (w, h), rng.random() < PACKED_SHARE)
    specs.sort()  # The data lie in path order, as a packer walking the tree writes them.
    return specs


def assets_body(shared: Shared, ext: str, size):
    if ext == "tex":
        w, h = size
        return formats.tex_file(w, h, content.texture_pixels(shared.rng, shared.texture_pool, w, h))
    if ext in ("xml", "joey", "txt"):
        return shared.pools.text_file(ext, size)
    return shared.pools.binary_file(ext, size)


def write_tree_file(root: str, path: bytes, data: bytes) -> None:
    full = os.path.join(root, path.decode())
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


def make_assets(shared: Shared, scale: dict, out: str) -> dict:
    specs = assets_specs(shared, scale)
    vt7a = formats.Vt7aWriter(os.path.join(out, "assets.vt7a"), len(specs))
    zip_file = formats.ZipWriter(os.path.join(out, "assets.zip"))
    tar = formats.TarWriter(os.path.join(out, "assets.tar"))
    tree = os.path.join(out, "tree")
    files, stats = {}, dict(packed_entries=0, packed_in=0, packed_out=0, largest_entry=0)
    harvest_lines = 0  # Of a run with /generatenames=: its XML files name nothing.
    with concurrent.futures.ThreadPoolExecutor(COMPRESS_THREADS) as executor:
        start = 0
        while start < len(specs):
            batch, total = [], 0
            while start < len(specs) and total < BATCH_BYTES:
                path, ext, size, packed = specs[start]
                body = assets_body(shared, ext, size)
                batch.append((path, packed, body))
                total += len(body)
                start += 1
            streams = compress_all(executor, [b for _, _, b in batch], [p for _, p, _ in batch])
            for (path, packed, body), stream in zip(batch, streams):
                crc = formats.crc32(body)
                stored = stream if packed else body
                vt7a.add(formats.line_hash(path), len(body), stored, packed)
                member = formats.raw_deflate(stream) if packed else body
                zip_file.add(path, crc, len(body), member, packed)
                tar.add(path, body)
                write_tree_file(tree, path, body)
                files[path.decode()] = [len(body), crc]
                if path.endswith(b".joey"):
                    prefix = path.decode().rsplit("/", 1)[0] + "/"
                    harvest_lines += harvest.script_candidate_count(body, prefix)
                stats["largest_entry"] = max(stats["largest_entry"],
                                             len(body) + (len(stream) if packed else 0))
                if packed:
                    stats["packed_entries"] += 1
                    stats["packed_in"] += len(stream)
                    stats["packed_out"] += len(body)
    vt7a.close()
    zip_file.close()
    tar.close()
    names = sorted(p for p, _, _, _ in specs)
    formats.write_name_file(os.path.join(out, "names.txt"), names)
    return dict(stats, entries=len(specs), bytes=sum(f[0] for f in files.values()),
                name_lines=len(names), files=files, harvest_lines=harvest_lines)


def name_lines(shared: Shared, scale: dict):
    """Unique lines with distinct hashes, so that a lookup has one answer."""
    rng = shared.rng
    paths = content.PathMaker(rng, shared.words, scale["name_dirs_per_top"])
    lines, hashes = [], set()
    while len(lines) < scale["name_lines"]:
        line = paths.path(pick(rng, NAME_KINDS))
        h = formats.line_hash(line)
        if h not in hashes:
            hashes.add(h)
            lines.append((line, h))
    return lines, hashes


def tiny_body(shared: Shared, ext: str) -> bytes:
    size = shared.rng.randint(16, 400)
    if ext in ("xml", "joey", "txt"):
        return shared.pools.text_file(ext, size)
    return shared.pools.cut(shared.pools.records, size)


def make_names(shared: Shared, scale: dict, out: str) -> dict:
    rng = shared.rng
    lines, hashes = name_lines(shared, scale)
    formats.write_name_file(os.path.join(out, "names.txt"), sorted(line for line, _ in lines))
    named = sorted(rng.sample(lines, scale["named_entries"]))
    vt7a = formats.Vt7aWriter(os.path.join(out, "named.vt7a"), len(named))
    tar = formats.TarWriter(os.path.join(out, "named.tar"))
    files, bodies, packed_entries = {}, {}, 0
    for line, h in named:
        body = tiny_body(shared, line.rsplit(b".", 1)[1].decode())
        packed = rng.random() < 0.7
        vt7a.add(h, len(body), zlib.compress(body, 6) if packed else body, packed)
        tar.add(line, body)
        files[line.decode()] = [len(body), formats.crc32(body)]
        bodies[h] = (line, body)
        packed_entries += packed
    vt7a.close()
    tar.close()
    # The same files in the archive's directory order (by hash): creating
    # files in path order is cheaper for the file system than in a scattered
    # order, and this tar tells the two costs apart.
    by_hash = formats.TarWriter(os.path.join(out, "named-hash-order.tar"))
    for h in sorted(bodies):
        by_hash.add(*bodies[h])
    by_hash.close()
    unnamed = formats.Vt7aWriter(os.path.join(out, "unnamed.vt7a"), scale["named_entries"])
    for _ in range(scale["named_entries"]):
        h = rng.getrandbits(32)
        while h in hashes:
            h = rng.getrandbits(32)
        hashes.add(h)
        unnamed.add(h, 32, rng.randbytes(32), False)
    unnamed.close()
    return dict(name_lines=len(lines), entries=len(named), packed_entries=packed_entries,
                unnamed_entries=scale["named_entries"], files=files)


def make_textures(shared: Shared, scale: dict, out: str) -> dict:
    rng = shared.rng
    count = scale["texture_files"]
    packed_set = set(rng.sample(range(count), count // 2))
    os.makedirs(os.path.join(out, "tex"))
    os.makedirs(os.path.join(out, "raw"))
    files, stats = {}, dict(packed_files=0, packed_in=0, packed_out=0, largest_file=0)
    width, height = 1280, 720
    header, footer = formats.tga_header(width, height), formats.TGA_FOOTER
    names = sorted(set("%s_%03d" % (rng.choice(shared.words), i) for i in range(count)))
    for i, stem in enumerate(names):
        rgba = content.texture_pixels(rng, shared.texture_pool, width, height)
        stream = zlib.compress(rgba, 6) if i in packed_set else None
        tex = formats.tex_file(width, height, rgba, stream)
        with open(os.path.join(out, "tex", stem + ".tex"), "wb") as f:
            f.write(tex)
        with open(os.path.join(out, "raw", stem + ".rgba"), "wb") as f:
            f.write(rgba)
        tga_crc = formats.crc32(header)
        tga_crc = zlib.crc32(formats.swap_red_blue(rgba), tga_crc)
        tga_crc = zlib.crc32(footer, tga_crc) & 0xFFFFFFFF
        files[stem] = dict(rgba_crc=formats.crc32(rgba), tga_crc=tga_crc,
                           tga_size=len(header) + len(rgba) + len(footer))
        stats["largest_file"] = max(stats["largest_file"], len(tex) + len(rgba))
        if stream is not None:
            stats["packed_files"] += 1
            stats["packed_in"] += len(stream)
            stats["packed_out"] += len(rgba)
    return dict(stats, files=files, width=width, height=height,
                bytes=sum(f["tga_size"] for f in files.values()))


HUGE_XML = b"data/objects/huge/huge_scene.xml"
GLOBALS_SCRIPT = b"scripts/globals/huge_globals.joey"


def single_entry_archive(out: str, stem: str, path: bytes, body: bytes) -> dict:
    """An archive of one packed entry and the name file that names it."""
    vt7a = formats.Vt7aWriter(os.path.join(out, stem + ".vt7a"), 1)
    vt7a.add(formats.line_hash(path), len(body), zlib.compress(body, 6), True)
    vt7a.close()
    formats.write_name_file(os.path.join(out, stem + ".names.txt"), [path])
    return dict(path=path.decode(), bytes=len(body), files={path.decode(): [len(body),
                                                                          formats.crc32(body)]})


HUGE_NAME_ENTRIES = 60


def repeated_hash(head: bytes, byte: int, count: int, tail: bytes) -> int:
    """formats.hash_name(head + bytes([byte]) * count + tail), the run of one
    byte taken as one step h -> h * 131 ** count + byte * (131 ** (count - 1)
    + ... + 1), squared up in log(count) steps instead of count."""
    mask = 0xFFFFFFFF
    signed = byte - 256 if byte >= 0x80 else byte
    h = formats.hash_name(head)
    # The step of one byte is x -> a * x + b; composing it with itself
    # doubles the run it stands for.
    a, b = 131, signed & mask
    while count:
        if count & 1:
            h = (a * h + b) & mask
        a, b = (a * a) & mask, (a * b + b) & mask
        count >>= 1
    for c in tail:
        h = (h * 131 + (c - 256 if c >= 0x80 else c)) & mask
    return h


def make_huge_name(scale: dict, out: str) -> dict:
    """A name file of one line of scale["huge_name_bytes"] (what a harvest
    of one huge attribute writes) and an archive of tiny entries all filed
    under its hash."""
    head, tail, filler = b"huge/", b".txt", ord("n")
    count = scale["huge_name_bytes"]
    with open(os.path.join(out, "huge-name.names.txt"), "wb") as f:
        f.write(head + bytes([filler]) * count + tail + b"\r\n")
    value = repeated_hash(head, filler, count, tail)
    vt7a = formats.Vt7aWriter(os.path.join(out, "huge-name.vt7a"), HUGE_NAME_ENTRIES)
    for i in range(HUGE_NAME_ENTRIES):
        body = b"entry %d" % i
        vt7a.add(value, len(body), body, False)
    vt7a.close()
    return dict(entries=HUGE_NAME_ENTRIES, name_bytes=len(head) + count + len(tail))


def make_harvest(shared: Shared, scale: dict, out: str) -> dict:
    rng, words = shared.rng, shared.words
    xml, nodes, xml_lines = harvest.huge_xml(rng, words, scale["huge_xml_bytes"],
                                             HUGE_XML.decode().rsplit("/", 1)[0] + "/")
    script = harvest.globals_script(rng, words, scale["globals_script_bytes"])
    script_lines = harvest.script_candidate_count(script,
                                                  GLOBALS_SCRIPT.decode().rsplit("/", 1)[0] + "/")
    return dict(xml=dict(single_entry_archive(out, "huge-xml", HUGE_XML, xml), nodes=nodes,
                         harvest_lines=xml_lines),
                globals=dict(single_entry_archive(out, "globals", GLOBALS_SCRIPT, script),
                             harvest_lines=script_lines),
                huge_name=make_huge_name(scale, out))


MAKERS = {"assets": make_assets, "names": make_names, "textures": make_textures,
          "harvest": make_harvest}


def stamp_of(scale_name: str, seed: int, workload: str) -> dict:
    return dict(scale=scale_name, seed=seed, version=WORKLOAD_VERSIONS[workload])


def generate(root: str, scale_name: str, seed: int, only) -> None:
    scale = SCALES[scale_name]
    shared = None
    for workload in only:
        out = os.path.join(root, workload)
        stamp_path = os.path.join(out, "stamp.json")
        stamp = stamp_of(scale_name, seed, workload)
        if os.path.exists(stamp_path):
            with open(stamp_path) as f:
                if json.load(f) == stamp:
                    print("generate: %s is up to date in %s" % (workload, out))
                    continue
        if shared is None:
            shared = Shared(seed, scale)
        # Each workload draws from its own stream, so that one can be made
        # again without the others and still come out the same.
        shared.rng.seed("%d/%s" % (seed, workload))
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        started = time.time()
        manifest = MAKERS[workload](shared, scale, out)
        with open(os.path.join(out, "manifest.json"), "w") as f:
            json.dump(manifest, f)
        with open(stamp_path, "w") as f:
            json.dump(stamp, f)
        print("generate: %s made in %s (%.0f s)" % (workload, out, time.time() - started))


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True, help="where the workloads are written")
    parser.add_argument("--scale", choices=sorted(SCALES), default="quick")
    parser.add_argument("--seed", type=int, default=5111)
    parser.add_argument("--only", default=",".join(MAKERS), help="comma-separated workloads")
    args = parser.parse_args(argv)
    only = [w for w in args.only.split(",") if w]
    for w in only:
        if w not in MAKERS:
            parser.error("unknown workload: " + w)
    generate(os.path.abspath(args.dir), args.scale, args.seed, only)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
