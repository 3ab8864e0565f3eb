"""Times Packrift and Glazemill against the tools users would pick instead.

Every contender of a group runs once per round, the order rotated from round
to round so that drift on a busy machine spreads over all of them. Round 0
warms the caches and is checked in full (every output byte); the timed
rounds after it are checked for files and sizes. A contender whose output is
wrong is reported as failed and drops out. Times are wall-clock seconds of
the whole process; peak memory is the largest resident set of the process
and its children (GNU time). The table gives medians and the ratio of ours to
each; the targets are ratios of medians of this one run.

Usage: driver.py --data DIR --bin-dir DIR --tools-dir DIR [--reps N]
                 [--only assets,names,textures] [--results DIR]
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, field
from typing import Callable, List, Optional

import chart
import checks

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = sys.executable
MIB = 1 << 20


@dataclass
class Contender:
    label: str
    argv: List[str]
    check: Callable[[str, str, bool], None]  # (output dir, log file, full)
    env: Optional[dict] = None
    times: List[float] = field(default_factory=list)
    peak_rss: int = 0
    failure: Optional[str] = None

    def median(self) -> Optional[float]:
        return statistics.median(self.times) if self.times and not self.failure else None


@dataclass
class Group:
    key: str
    title: str
    ours: str
    contenders: List[Contender]
    facts: dict

    def get(self, label: str) -> Contender:
        return next(c for c in self.contenders if c.label == label)


@dataclass
class Target:
    group: str
    ours: str
    against: List[str]  # Medians added up: a floor is "cp" plus "inflate-only".
    limit: Optional[float]  # None: reported only.
    note: str = ""


def dos_path(path: str) -> str:
    """The programs take a pattern's directory up to its last backslash, so
    an absolute pattern is written with backslashes (the POSIX build turns
    them back into slashes)."""
    return os.path.abspath(path).replace("/", "\\")


def load_manifest(data: str, workload: str) -> dict:
    with open(os.path.join(data, workload, "manifest.json")) as f:
        return json.load(f)


def floor_check(streams: int, packed_in: int, packed_out: int):
    pattern = r"^streams %d in %d out %d\s*$" % (streams, packed_in, packed_out)
    return lambda out, log, full: checks.check_text(log, pattern)


def assets_group(data: str, bins: dict) -> Group:
    d = os.path.join(data, "assets")
    m = load_manifest(data, "assets")
    files = m["files"]
    tree_check = lambda out, log, full: checks.check_tree(out, files, full)
    names = "/names=" + os.path.join(d, "names.txt")
    contenders = [
        Contender("Packrift", [bins["Packrift"], dos_path(os.path.join(d, "assets.vt7a")), names],
                  lambda out, log, full: (checks.check_packrift_log(log, m["entries"]),
                                          tree_check(out, log, full))),
        Contender("unzip -q", ["unzip", "-q", os.path.join(d, "assets.zip")], tree_check),
        Contender("bsdtar -xf", ["bsdtar", "-xf", os.path.join(d, "assets.zip")], tree_check),
        Contender("Python script", [PYTHON, os.path.join(HERE, "contenders", "py_extract.py"),
                                    os.path.join(d, "assets.vt7a"), "--names",
                                    os.path.join(d, "names.txt")],
                  lambda out, log, full: (checks.check_text(log, r"extracted %d of" % m["entries"]),
                                          tree_check(out, log, full))),
        Contender("tar -xf (no inflation)", ["tar", "-xf", os.path.join(d, "assets.tar")],
                  tree_check),
        Contender("cp -r", ["cp", "-r", os.path.join(d, "tree"), "copy"],
                  lambda out, log, full: checks.check_tree(os.path.join(out, "copy"), files, full)),
        Contender("inflate-only", [bins["inflate_floor"], "vt7a", os.path.join(d, "assets.vt7a")],
                  floor_check(m["packed_entries"], m["packed_in"], m["packed_out"])),
        Contender("inflate-only (zlib)",
                  [bins["inflate_floor"], "--zlib", "vt7a", os.path.join(d, "assets.vt7a")],
                  floor_check(m["packed_entries"], m["packed_in"], m["packed_out"])),
    ]
    names_bytes = os.path.getsize(os.path.join(d, "names.txt"))
    facts = dict(entries=m["entries"], bytes=m["bytes"], packed_entries=m["packed_entries"],
                 packed_in=m["packed_in"], packed_out=m["packed_out"],
                 archive_bytes=os.path.getsize(os.path.join(d, "assets.vt7a")),
                 memory_bound=m["largest_entry"] + name_list_allowance(names_bytes,
                                                                       m["name_lines"]))
    return Group("assets", "assets: %d entries, %.2f GiB unpacked" % (m["entries"],
                                                                      m["bytes"] / (1 << 30)),
                 "Packrift", contenders, facts)


def name_list_allowance(file_bytes: int, lines: int) -> int:
    """What the memory target grants for a name list: its text, 32 bytes per
    line for the line's record and its index slots, and a few MiB for the
    program itself."""
    return file_bytes + 32 * lines + 8 * MIB


def names_groups(data: str, bins: dict):
    d = os.path.join(data, "names")
    m = load_manifest(data, "names")
    files = m["files"]
    name_file = os.path.join(d, "names.txt")
    allowance = name_list_allowance(os.path.getsize(name_file), m["name_lines"])
    tree_check = lambda out, log, full: checks.check_tree(out, files, full)
    extract = [
        Contender("Packrift", [bins["Packrift"], dos_path(os.path.join(d, "named.vt7a")),
                               "/names=" + name_file],
                  lambda out, log, full: (checks.check_packrift_log(log, m["entries"]),
                                          tree_check(out, log, full))),
        Contender("tar -xf", ["tar", "-xf", os.path.join(d, "named.tar")], tree_check),
        Contender("tar -xf (directory order)",
                  ["tar", "-xf", os.path.join(d, "named-hash-order.tar")], tree_check),
        Contender("Python script", [PYTHON, os.path.join(HERE, "contenders", "py_extract.py"),
                                    os.path.join(d, "named.vt7a"), "--names", name_file],
                  lambda out, log, full: (checks.check_text(log, r"extracted %d of" % m["entries"]),
                                          tree_check(out, log, full))),
    ]
    empty = lambda out: checks.check_empty(out)
    lookup = [
        Contender("Packrift /skipunknown",
                  [bins["Packrift"], dos_path(os.path.join(d, "unnamed.vt7a")),
                   "/names=" + name_file, "/skipunknown"],
                  lambda out, log, full: (checks.check_packrift_log(log, 0), empty(out))),
        Contender("wc -l", ["wc", "-l", name_file],
                  lambda out, log, full: checks.check_text(log, r"^%d " % m["name_lines"])),
        Contender("Python script", [PYTHON, os.path.join(HERE, "contenders", "py_extract.py"),
                                    os.path.join(d, "unnamed.vt7a"), "--names", name_file,
                                    "--skipunknown"],
                  lambda out, log, full: (checks.check_text(
                      log, r"extracted 0 of %d" % m["unnamed_entries"]), empty(out))),
    ]
    title = "%d-line name file" % m["name_lines"]
    return [
        Group("names-extract", "names: %d tiny named entries, %s" % (m["entries"], title),
              "Packrift", extract, dict(entries=m["entries"], memory_bound=allowance + 4 * MIB)),
        Group("names-lookup", "names: load + %d failed lookups, %s" % (m["unnamed_entries"], title),
              "Packrift /skipunknown", lookup,
              dict(entries=m["unnamed_entries"], memory_bound=allowance)),
    ]


def textures_group(data: str, bins: dict) -> Group:
    d = os.path.join(data, "textures")
    m = load_manifest(data, "textures")
    textures = m["files"]
    count = len(textures)
    raw = os.path.join(d, "raw")
    # "-orient TopLeft": without it this ImageMagick writes the rows top first
    # under a header that says bottom first, and every image comes out upside down.
    convert_loop = ('for f in "$0"/*.rgba; do /usr/bin/convert -size %dx%d -depth 8 "rgba:$f" '
                    '-orient TopLeft "$(basename "$f" .rgba).tga"; done' % (m["width"], m["height"]))
    # ImageMagick's own threads are held to what this run may take of the machine.
    magick_env = dict(os.environ, MAGICK_THREAD_LIMIT="6", OMP_NUM_THREADS="6")
    exact = lambda out, log, full: checks.check_tgas_exact(out, textures, ".tex.tga", full)
    decoded = lambda out, log, full: checks.check_tgas_decoded(out, textures, ".tga", full)
    contenders = [
        Contender("Glazemill", [bins["Glazemill"], dos_path(os.path.join(d, "tex")) + "\\*.tex"],
                  lambda out, log, full: (checks.check_glazemill_log(log, count),
                                          exact(out, log, full))),
        Contender("convert loop", ["bash", "-c", convert_loop, raw], decoded, env=magick_env),
        Contender("Python converter", [PYTHON, os.path.join(HERE, "contenders", "py_convert.py"),
                                       os.path.join(d, "tex")],
                  lambda out, log, full: (checks.check_text(log, "converted %d files" % count),
                                          exact(out, log, full))),
        Contender("Pillow (raw pixels)",
                  [PYTHON, os.path.join(HERE, "contenders", "pillow_convert.py"), raw,
                   str(m["width"]), str(m["height"])], decoded),
        Contender("cp", ["cp", "-r", raw, "."],
                  lambda out, log, full: checks.check_raw_copies(out, textures, full)),
        Contender("inflate-only", [bins["inflate_floor"], "tex", os.path.join(d, "tex")],
                  floor_check(m["packed_files"], m["packed_in"], m["packed_out"])),
    ]
    facts = dict(files=count, bytes=m["bytes"], packed_files=m["packed_files"],
                 memory_bound=m["largest_file"] + 8 * MIB)
    return Group("textures", "textures: %d TEX files of %dx%d, %d packed" % (
        count, m["width"], m["height"], m["packed_files"]), "Glazemill", contenders, facts)


TARGETS = [
    Target("assets", "Packrift", ["cp -r", "inflate-only"], 1.15, "floor: cp -r + inflate-only"),
    Target("assets", "Packrift", ["bsdtar -xf"], 0.65),
    Target("assets", "Packrift", ["unzip -q"], 0.35),
    Target("assets", "Packrift", ["Python script"], 0.65),
    Target("assets", "Packrift", ["tar -xf (no inflation)"], 1.5),
    Target("names-extract", "Packrift", ["tar -xf"], 1.0),
    Target("names-extract", "Packrift", ["tar -xf (directory order)"], None),
    Target("names-extract", "Packrift", ["Python script"], None),
    Target("names-lookup", "Packrift /skipunknown", ["wc -l"], 10.0),
    Target("names-lookup", "Packrift /skipunknown", ["Python script"], 0.02),
    Target("textures", "Glazemill", ["cp", "inflate-only"], 1.15, "floor: cp + inflate-only"),
    Target("textures", "Glazemill", ["Python converter"], 0.33),
    Target("textures", "Glazemill", ["convert loop"], 0.1),
    Target("textures", "Glazemill", ["Pillow (raw pixels)"], None),
]


def timed_run(contender: Contender, cwd: str, log: str, rss_file: str):
    """Wall time, peak resident bytes and exit code of one run.

    GNU time starts the command and reports its peak: a child forked from
    this interpreter would count the interpreter's pages as its own."""
    argv = ["/usr/bin/time", "-q", "-f", "%M", "-o", rss_file] + contender.argv
    with open(log, "wb") as out:
        started = time.perf_counter()
        code = subprocess.call(argv, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, env=contender.env)
        elapsed = time.perf_counter() - started
    with open(rss_file) as f:
        rss = int(f.read().split()[-1]) * 1024
    return elapsed, rss, code


def remove_tree(path: str) -> None:
    if os.path.exists(path):
        subprocess.run(["rm", "-rf", path], check=True)


def run_group(group: Group, reps: int, scratch: str) -> None:
    out = os.path.join(scratch, "out")
    log = os.path.join(scratch, "log.txt")
    rss_file = os.path.join(scratch, "rss.txt")
    for round_index in range(reps + 1):
        k = round_index % len(group.contenders)
        for c in group.contenders[k:] + group.contenders[:k]:
            if c.failure:
                continue
            remove_tree(out)
            os.makedirs(out)
            os.sync()  # Each run starts with no dirty pages of an earlier one to write back.
            elapsed, rss, code = timed_run(c, out, log, rss_file)
            try:
                if code != 0:
                    raise checks.CheckFailed("exit code %d" % code)
                c.check(out, log, round_index == 0)
            except checks.CheckFailed as failure:
                c.failure = str(failure)
                print("  %-24s FAILED: %s" % (c.label, c.failure), file=sys.stderr)
                continue
            finally:
                remove_tree(out)
            c.peak_rss = max(c.peak_rss, rss)
            if round_index > 0:
                c.times.append(elapsed)
            print("  %s round %d/%d  %-24s %8.3f s  %7.1f MiB%s" % (
                group.key, round_index, reps, c.label, elapsed, rss / MIB,
                "  (warm-up, checked in full)" if round_index == 0 else ""), file=sys.stderr)


def target_value(groups: dict, t: Target):
    g = groups.get(t.group)
    if g is None:
        return None
    ours = g.get(t.ours).median()
    against = [g.get(label).median() for label in t.against]
    if ours is None or any(a is None for a in against):
        return None
    return ours / sum(against)


def target_label(t: Target) -> str:
    against = " + ".join(t.against)
    return "%s: %s / %s" % (t.group, t.ours, against if len(t.against) == 1 else "(%s)" % against)


def verdict(value, limit) -> str:
    if value is None:
        return "FAILED"
    if limit is None:
        return "report"
    return "met" if value <= limit else "MISSED"


def print_tables(groups: dict, results: dict) -> None:
    for g in groups.values():
        ours = g.get(g.ours).median()
        print()
        print(g.title)
        print("  %-26s %9s %9s %9s %10s %12s" % ("contender", "median s", "min", "max", "peak MiB",
                                                  "ours / this"))
        for c in g.contenders:
            if c.failure:
                print("  %-26s FAILED: %s" % (c.label, c.failure))
                continue
            m = c.median()
            print("  %-26s %9.3f %9.3f %9.3f %10.1f %12.3f" % (
                c.label, m, min(c.times), max(c.times), c.peak_rss / MIB,
                ours / m if ours else float("nan")))
        bound = g.facts.get("memory_bound")
        if bound:
            peak = g.get(g.ours).peak_rss
            print("  peak memory of %s: %.1f MiB, bound %.1f MiB: %s" % (
                g.ours, peak / MIB, bound / MIB, "met" if peak <= bound else "MISSED"))
    print()
    print("targets (ratios of medians in this run)")
    print("  %-62s %8s %9s  %s" % ("", "limit", "measured", ""))
    for row in results["targets"]:
        print("  %-62s %8s %9s  %s" % (
            row["label"], "<= %.2f" % row["limit"] if row["limit"] is not None else "",
            "%.3f" % row["value"] if row["value"] is not None else "-", row["verdict"]))


def machine_facts(data: str) -> dict:
    model = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    fs = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", data], capture_output=True,
                        text=True).stdout.strip()
    repo = os.path.dirname(HERE)
    commit = subprocess.run(["git", "-C", repo, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    return dict(cpu=model, cores=os.cpu_count(), kernel=platform.release(), data_fs=fs,
                commit=commit, date=time.strftime("%Y-%m-%d %H:%M:%S"))


def collect(groups: dict, reps: int, scale: str, data: str) -> dict:
    results = dict(scale=scale, reps=reps, machine=machine_facts(data), groups={}, targets=[])
    for g in groups.values():
        results["groups"][g.key] = dict(
            title=g.title, ours=g.ours, facts=g.facts,
            contenders=[dict(label=c.label, command=c.argv, times=c.times, median=c.median(),
                             peak_rss=c.peak_rss, failure=c.failure) for c in g.contenders])
    for t in TARGETS:
        if t.group not in groups:
            continue
        value = target_value(groups, t)
        results["targets"].append(dict(label=target_label(t), group=t.group, value=value,
                                       limit=t.limit, verdict=verdict(value, t.limit),
                                       note=t.note))
    for g in groups.values():
        bound = g.facts.get("memory_bound")
        if bound:
            peak = g.get(g.ours).peak_rss
            results["targets"].append(dict(
                label="%s: peak memory of %s / bound (%.0f MiB)" % (g.key, g.ours, bound / MIB),
                group=g.key, value=peak / bound, limit=1.0,
                verdict="met" if peak <= bound else "MISSED", note="memory"))
    return results


def add_compared(group: Group, bins: dict, other: dict) -> None:
    """Times the other build's program beside ours, with the same check."""
    ours = group.get(group.ours)
    program = next(name for name, path in bins.items() if path == ours.argv[0])
    group.contenders.insert(1, Contender(ours.label + " [compared]",
                                         [other[program]] + ours.argv[1:], ours.check))


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="the generated workloads")
    parser.add_argument("--bin-dir", required=True, help="holds Packrift and Glazemill")
    parser.add_argument("--tools-dir", required=True, help="holds inflate_floor")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--only", default="assets,names,textures")
    parser.add_argument("--results", help="where JSON and chart go (default DATA/results)")
    parser.add_argument("--compare-bin-dir",
                        help="another build of the programs, timed beside ours in the same "
                             "rounds as \"<ours> [compared]\" (a before/after pair)")
    args = parser.parse_args(argv)

    def find(directory, name):
        for candidate in (os.path.join(directory, name),
                          os.path.join(directory, "extractor", name),
                          os.path.join(directory, "converter", name)):
            if os.path.isfile(candidate):
                return os.path.abspath(candidate)
        parser.error("%s not found in %s" % (name, directory))

    bins = dict(Packrift=find(args.bin_dir, "Packrift"), Glazemill=find(args.bin_dir, "Glazemill"),
                inflate_floor=find(args.tools_dir, "inflate_floor"))
    with open(os.path.join(args.data, "assets" if "assets" in args.only else
                           args.only.split(",")[0], "stamp.json")) as f:
        scale = json.load(f)["scale"]
    groups = {}
    for workload in args.only.split(","):
        made = {"assets": lambda: [assets_group(args.data, bins)],
                "names": lambda: names_groups(args.data, bins),
                "textures": lambda: [textures_group(args.data, bins)]}[workload]()
        for g in made:
            groups[g.key] = g
    if args.compare_bin_dir:
        other = {name: find(args.compare_bin_dir, name) for name in ("Packrift", "Glazemill")}
        for g in groups.values():
            add_compared(g, bins, other)
    scratch = os.path.join(args.data, "scratch")
    os.makedirs(scratch, exist_ok=True)
    for g in groups.values():
        print("== %s" % g.title, file=sys.stderr)
        run_group(g, args.reps, scratch)
    shutil.rmtree(scratch, ignore_errors=True)

    results = collect(groups, args.reps, scale, args.data)
    print_tables(groups, results)
    out_dir = args.results or os.path.join(args.data, "results")
    os.makedirs(out_dir, exist_ok=True)
    stem = os.path.join(out_dir, "bench-%s" % scale)
    with open(stem + ".json", "w") as f:
        json.dump(results, f, indent=1)
    chart.draw(results, stem + ".png")
    print()
    print("results: %s.json, chart: %s.png" % (stem, stem))
    return 0 if all(c.failure is None for g in groups.values() for c in g.contenders) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
