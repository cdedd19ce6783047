#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times catconv against cat and the same conversion in mawk, gawk, perl, python3 and sed.

One invocation generates (or reuses) a seeded collection, warms the page cache, then runs every
tool in turn, round after round, and prints the median wall time of each, its speed over the
input bytes, its ratio to cat and its peak memory. Every output is checked: catconv's against
the expected copies that the generator built from its own entries, every alternative's against
catconv's of the same round, byte for byte. Exits non-zero if any output differs or any tool
fails. On the small collection it also checks catconv's DOS call trace (check_trace.py, after
its own test).

The collection can be given to catconv as a folder or as a CD image of it (--medium), and
several catconv binaries can run side by side (--catconv given more than once), so that a
change is measured against the build before it in the same rounds.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH)
LETTER = "E"
# The lower bound of a tool that writes a file per catalogue (copies_alone.cpp).
COPIES = os.path.join(REPO, "build", "bench", "copies_alone")
PACKAGES = {"mawk": "mawk", "gawk": "gawk", "perl": "perl", "sed": "sed", "time": "time",
            "xorriso": "xorriso", "xz": "xz-utils", "gzip": "gzip"}
GNU_TIME = "/usr/bin/time"


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def python_interpreter():
    # A version manager's shim is a shell script; time the interpreter itself.
    return "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable


def present(name):
    return os.access(GNU_TIME, os.X_OK) if name == "time" else shutil.which(name) is not None


def install_missing(names):
    """Installs the packages of missing tools when run as root; returns what is still missing."""
    missing = [n for n in names if not present(n)]
    if missing and os.geteuid() == 0 and shutil.which("apt-get"):
        log(f"installing: {' '.join(missing)}")
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "update", "-qq"], env=env, stdout=subprocess.DEVNULL)
        subprocess.run(["apt-get", "install", "-y", "-qq"] + [PACKAGES[n] for n in missing],
                       env=env, stdout=subprocess.DEVNULL)
    return [n for n in names if not present(n)]


def ensure_collection(work, size, seed):
    """Generates the collection unless the same generator, size and seed made it already."""
    gen = os.path.join(BENCH, "generate_collection.py")
    stamp = f"{size} {seed} {os.path.getmtime(gen)} {os.path.getsize(gen)}\n"
    base = os.path.join(work, f"collection-{size}-{seed}")
    stamp_path = os.path.join(base, "stamp")
    if os.path.exists(stamp_path) and open(stamp_path).read() == stamp:
        return base
    shutil.rmtree(base, ignore_errors=True)
    log(f"generating the {size} collection in {base}")
    subprocess.run([sys.executable, gen, "--size", size, "--seed", str(seed), "--letter", LETTER,
                    "--expect", base], check=True)
    with open(stamp_path, "w") as f:
        f.write(stamp)
    return base


def iso_image(base, collection):
    """An ISO 9660 image of the collection with Rock Ridge and Joliet names, made once."""
    image = os.path.join(base, "collection.iso")
    if not os.path.exists(image):
        log(f"making {image}")
        subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", image + ".part",
                        collection], check=True, stderr=subprocess.DEVNULL)
        os.rename(image + ".part", image)
    return image


def cue_image(base, collection):
    """The ISO image as a BIN/CUE dump of raw mode 1 sectors, made once by the tests' own
    converter (the sheet is written after its BIN)."""
    sheet = os.path.join(base, "collection.cue")
    if not os.path.exists(sheet):
        image = iso_image(base, collection)
        log(f"making {sheet}")
        subprocess.run([python_interpreter(), os.path.join(REPO, "tests", "media", "make_media.py"),
                        "cue", image, sheet, "1"], check=True)
    return sheet


def compressed_image(tool):
    """The ISO image compressed by tool (xz or gzip) as a user downloads it, made once."""
    def make(base, collection):
        image = iso_image(base, collection)
        packed = image + {"xz": ".xz", "gzip": ".gz"}[tool]
        if not os.path.exists(packed):
            log(f"making {packed}")
            subprocess.run([tool, "-k", "-f"] + (["-T0"] if tool == "xz" else []) + [image],
                           check=True)
        return packed
    return make


# What catconv is given as drive E, made from the generated folder: a medium's maker returns
# the host path of the drive.
MEDIA = {
    "folder": lambda base, collection: collection,
    "iso": iso_image,
    "cue": cue_image,
    "iso.xz": compressed_image("xz"),
    "iso.gz": compressed_image("gzip"),
}
MEDIUM_TOOLS = {"iso": ["xorriso"], "cue": ["xorriso"], "iso.xz": ["xorriso", "xz"],
                "iso.gz": ["xorriso", "gzip"]}


def catalogue_names(collection):
    """The names the list file gives, up to the first one that is not a catalogue."""
    with open(os.path.join(collection, "DIR"), "rb") as f:
        data = f.read()
    names = []
    for name in bytes(b if b > 32 else 32 for b in data).split():
        if not name.upper().endswith(b".DIR"):
            break
        names.append(name.decode("ascii"))
    return names


def same_file(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def differences(got, want, names):
    """Names whose copies differ, are missing, or are extra in got."""
    extra = set(os.listdir(got)) - set(names) - {"malvorin.dat"}
    bad = [n for n in names if not os.path.isfile(os.path.join(got, n)) or
           not same_file(os.path.join(got, n), os.path.join(want, n))]
    return bad + sorted(extra)


def catconv_builds(given):
    """(row name, absolute path) for each --catconv, LABEL=PATH or PATH; a lone one is the row
    "catconv". None when one of them is no executable file."""
    builds = []
    for i, one in enumerate(given):
        label, sep, path = one.partition("=")
        if not sep:
            label, path = ("catconv" if len(given) == 1 else f"catconv-{i + 1}"), one
        elif not label.startswith("catconv"):
            label = "catconv-" + label
        path = os.path.abspath(path)
        if not os.path.isfile(path) or not os.access(path, os.X_OK):
            log(f"run.py: no catconv at {path} (build it, or give --catconv or CATCONV)")
            return None
        builds.append((label, path))
    return builds


def catconv_rows(builds, drive, medium):
    rows = []
    for label, path in builds:
        note = os.path.relpath(path, REPO) if len(builds) > 1 else ""
        if medium != "folder":
            note = (note + ", " if note else "") + f"from the {medium} image"
        rows.append((label, [path, "--drive", f"{LETTER}={drive}", LETTER], note))
    return rows


def tools(args, collection, drive, names):
    """(row name, command, note); the command runs in a fresh output directory."""
    py = python_interpreter()
    awk = ["-v", f"src={collection}", "-v", f"letter={LETTER}", "-f",
           os.path.join(BENCH, "convert.awk")]
    # cat reads the names relative to the collection: twenty thousand full paths would come
    # near the host's limit on a command line.
    return [
        ("cat", ["cat"] + names, "all copied to one file"),
        ("copies", [COPIES, collection] + names, "each copied unconverted to a file of its own"),
        *catconv_rows(args.catconv, drive, args.medium),
        ("mawk", ["mawk"] + awk, ""),
        ("gawk", ["gawk"] + awk, ""),
        ("perl", ["perl", os.path.join(BENCH, "convert.pl"), collection, LETTER], ""),
        ("python3", [py, os.path.join(BENCH, "convert.py"), collection, LETTER], ""),
        ("sed", ["sh", os.path.join(BENCH, "convert_sed.sh"), collection, LETTER],
         "one GNU sed per catalogue; exemptions included"),
    ]


def timed_run(cmd, cwd, stdout, rss_file):
    """Wall seconds, exit status, peak resident KiB of the command and its children, stderr.

    The peak comes from GNU time: Linux carries the peak of a process over its exec, so a child
    forked straight from this interpreter would report the interpreter's size, while GNU time's
    own child starts from that small program. 0 when GNU time is missing.
    """
    timer = [GNU_TIME, "-q", "-f", "%M", "-o", rss_file] if os.access(GNU_TIME, os.X_OK) else []
    start = time.perf_counter()
    # Every tool sees bytes, not characters of a locale.
    proc = subprocess.run(timer + cmd, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE,
                          env=dict(os.environ, LC_ALL="C"))
    wall = time.perf_counter() - start
    peak = 0
    if timer:
        with open(rss_file) as f:
            peak = int(f.read().split()[-1])
    return wall, proc.returncode, peak, proc.stderr.decode(errors="replace")


def fresh_dir(path, malvorin):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    shutil.copy(malvorin, path)


def shelf_run(args, base, collection, expected, malvorin, names):
    """The shelf: DISCS images of the collection converted by one --each -j N against as many
    single runs one after the other, each into a folder of its own. Returns the failures."""
    image = iso_image(base, collection)
    discs_dir = os.path.join(os.path.abspath(args.work), "shelf-discs")
    shutil.rmtree(discs_dir, ignore_errors=True)
    os.makedirs(discs_dir)
    discs = []
    for i in range(args.shelf):
        disc = os.path.join(discs_dir, f"disc{i + 1:02}.iso")
        os.link(image, disc)  # the same bytes under another name: no room taken
        discs.append(disc)
    subprocess.run(["cat", image], stdout=subprocess.DEVNULL, check=True)
    binary = args.catconv[0][1]
    out = os.path.join(os.path.abspath(args.work), "shelf-out")
    singles, shelves, copies, failures = [], [], [], []
    def singly():
        for disc in discs:
            where = os.path.join(out, "single", os.path.basename(disc)[:-4])
            os.makedirs(where)
            shutil.copy(malvorin, where)
            proc = subprocess.run([binary, "--make-folders", "--drive", f"{LETTER}={disc}", LETTER],
                                  cwd=where, stderr=subprocess.PIPE)
            if proc.returncode != 0:
                failures.append(f"single run of {disc}: exit status {proc.returncode}")

    def together():
        shelf = os.path.join(out, "shelf")
        os.makedirs(shelf)
        shutil.copy(malvorin, shelf)
        proc = subprocess.run([binary, "--each", shelf, "-j", str(args.jobs)] + discs,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if proc.returncode != 0:
            failures.append(f"the shelf: exit status {proc.returncode}")

    def timed(phase, into, folder):
        # Each phase starts with nothing of another still to be written back, and is checked.
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        os.sync()
        start = time.perf_counter()
        phase()
        into.append(time.perf_counter() - start)
        for disc in discs:
            got = os.path.join(out, folder, os.path.basename(disc)[:-4])
            bad = differences(got, expected, names)
            if bad:
                failures.append(f"{got} differs from the expected copies in {', '.join(bad[:5])}")

    for round_no in range(args.runs):
        # In turns first, so that neither gains from the other's state of the page cache.
        phases = [(singly, singles, "single"), (together, shelves, "shelf")]
        for phase in phases if round_no % 2 == 0 else reversed(phases):
            timed(*phase)
        # The disc's bandwidth: the same files copied unconverted, as many at once.
        if os.access(COPIES, os.X_OK):
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            os.sync()
            start = time.perf_counter()
            running = []
            for disc in discs:
                where = os.path.join(out, os.path.basename(disc))
                os.makedirs(where)
                if len(running) == args.jobs:
                    running.pop(0).wait()
                running.append(subprocess.Popen([COPIES, collection] + names, cwd=where))
            for proc in running:
                proc.wait()
            copies.append(time.perf_counter() - start)
        log(f"shelf round {round_no + 1} of {args.runs} done")
    shutil.rmtree(out, ignore_errors=True)
    single, each = statistics.median(singles), statistics.median(shelves)
    print(f"\nshelf: {args.shelf} images of the collection, {single:.3f} s as single runs one "
          f"after another, {each:.3f} s as one --each -j {args.jobs}: {single / each:.2f}x "
          f"faster on {os.cpu_count()} processors (median of {args.runs} runs)")
    if copies:
        print(f"shelf: the same catalogues copied unconverted, {args.jobs} discs at once: "
              f"{statistics.median(copies):.3f} s, the disc's bandwidth")
    return failures


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--size", choices=["small", "default", "many"], default="default")
    ap.add_argument("--medium", choices=sorted(MEDIA), default="folder",
                    help="what catconv reads the collection from")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--work", default=os.environ.get("CATCONV_BENCH_WORK",
                                                     "/var/tmp/catconv-bench"),
                    help="where the collection and the outputs go (a real disc by default)")
    ap.add_argument("--catconv", action="append",
                    help="the binary, or LABEL=PATH; more than once to run them side by side")
    ap.add_argument("--tools", default="mawk,gawk,perl,python3,sed",
                    help="the alternatives to run besides cat and catconv, comma-separated")
    ap.add_argument("--shelf", type=int, default=30, metavar="DISCS",
                    help="then convert DISCS images of the collection with --each against as "
                         "many single runs (0: no shelf run)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count(),
                    help="the shelf's -j (default: the processors)")
    args = ap.parse_args(argv)
    if not args.catconv:
        args.catconv = [os.environ.get("CATCONV", os.path.join(REPO, "build", "catconv"))]
    args.catconv = catconv_builds(args.catconv)
    if args.catconv is None:
        return 2

    work = os.path.abspath(args.work)
    base = ensure_collection(work, args.size, args.seed)
    collection = os.path.join(base, "collection")
    expected = os.path.join(base, "expected")
    malvorin = os.path.join(base, "malvorin.dat")
    names = catalogue_names(collection)
    if install_missing(MEDIUM_TOOLS.get(args.medium, [])):
        log(f"run.py: the {args.medium} medium needs {', '.join(MEDIUM_TOOLS[args.medium])}")
        return 2
    drive = MEDIA[args.medium](base, collection)
    input_bytes = sum(os.path.getsize(os.path.join(collection, n)) for n in names)

    wanted = set(filter(None, args.tools.split(",")))
    rows = [r for r in tools(args, collection, drive, names)
            if r[0] in ("cat", "copies") or r[0].startswith("catconv") or r[0] in wanted]
    catconvs = [r[0] for r in rows if r[0].startswith("catconv")]
    skipped = {n: "not installed" for n in install_missing(
        [n for n in ["mawk", "gawk", "perl", "sed"] if n in wanted] + ["time"])}
    if skipped and os.geteuid() != 0:
        skipped = {n: "not installed (run as root to install)" for n in skipped}
    if not os.access(COPIES, os.X_OK):
        skipped["copies"] = "not built (the release preset builds it)"
    rows = [r for r in rows if r[0] not in skipped]
    if "time" in skipped:
        log("no GNU time: peak memory is not measured")
    rss_file = os.path.join(work, "peak-rss")

    # Warm the page cache so that every tool, the first included, reads from memory.
    subprocess.run(["cat"] + names, cwd=collection, stdout=subprocess.DEVNULL, check=True)
    # And the image that catconv reads, with the BIN that a sheet names.
    image_files = [p for p in {drive, os.path.splitext(drive)[0] + ".bin"} if os.path.isfile(p)]
    if image_files:
        subprocess.run(["cat"] + image_files, stdout=subprocess.DEVNULL, check=True)

    out = os.path.join(work, "out")
    walls = {r[0]: [] for r in rows}
    rss = {r[0]: 0 for r in rows}
    failures = []
    for round_no in range(args.runs):
        for name, cmd, _ in rows:
            where = os.path.join(out, name)
            fresh_dir(where, malvorin)
            # Nothing of the previous run is still to be written back while this one runs.
            os.sync()
            if name == "cat":
                with open(os.path.join(where, "ALL"), "wb") as sink:
                    wall, code, peak, err = timed_run(cmd, collection, sink, rss_file)
            else:
                wall, code, peak, err = timed_run(cmd, where, subprocess.DEVNULL, rss_file)
            walls[name].append(wall)
            rss[name] = max(rss[name], peak)
            if code != 0 or err:
                failures.append(f"{name} (round {round_no + 1}): exit status {code} {err.strip()}")
                continue
            if name == "cat":
                continue
            mine = name in catconvs
            want, what = ((collection, "the catalogues") if name == "copies" else
                          (expected, "the expected copies") if mine else
                          (os.path.join(out, catconvs[0]), catconvs[0]))
            bad = differences(where, want, names)
            if bad:
                failures.append(f"{name} (round {round_no + 1}): output differs from {what}"
                                f" in {', '.join(bad[:5])}")
        log(f"round {round_no + 1} of {args.runs} done")

    # The machine's speed drifts over a run of minutes: each round's own ratio to cat, taken
    # seconds apart, is steadier than a ratio of medians taken over the whole run.
    def ratio(name):
        pairs = [w / c for w, c in zip(walls[name], walls["cat"]) if c > 0]
        return statistics.median(pairs) if pairs else float("nan")

    mb = input_bytes / 1e6
    print(f"\n{len(names)} catalogues, {mb:.1f} MB in, {args.runs} runs each, "
          f"outputs in {out}\n")
    print("| tool | median s | MB/s | ratio to cat | peak RSS KiB | output | note |")
    print("|---|---:|---:|---:|---:|---|---|")
    for name, _, note in rows:
        med = statistics.median(walls[name])
        same = "" if name == "cat" else (
            "differs" if any(f.startswith(name + " ") for f in failures) else "identical")
        print(f"| {name} | {med:.3f} | {mb / med:.0f} | {ratio(name):.2f} | {rss[name]} "
              f"| {same} | {note} |")
    for name, why in skipped.items():
        print(f"| {name} | | | | | | skipped: {why} |")
    print()
    for name in catconvs:
        memory = f"{rss[name] / rss['cat']:.2f}x" if rss["cat"] else "(not measured)"
        print(f"{name}: {ratio(name):.2f}x cat, peak memory {memory} cat's")
    # Side by side, each round's own ratio of the later binaries to the first.
    for name in catconvs[1:]:
        pairs = [w / f for w, f in zip(walls[name], walls[catconvs[0]]) if f > 0]
        print(f"{name} against {catconvs[0]}: {statistics.median(pairs):.3f} "
              f"(median of the rounds' own ratios)")

    if args.size == "small":
        selftest = subprocess.run([sys.executable, os.path.join(BENCH, "test_check_trace.py"),
                                   "-q"], stderr=subprocess.PIPE)
        if selftest.returncode != 0:
            sys.stderr.write(selftest.stderr.decode(errors="replace"))
            failures.append("the trace check's own test fails")
        check = subprocess.run([sys.executable, os.path.join(BENCH, "check_trace.py"),
                                "--catconv", args.catconv[0][1], base])
        if check.returncode != 0:
            failures.append("the DOS call trace does not have one call per 128 bytes")

    if args.shelf > 0:
        if install_missing(["xorriso"]):
            log("run.py: the shelf run needs xorriso")
            return 2
        failures += shelf_run(args, base, collection, expected, malvorin, names)

    for f in failures:
        log(f"FAIL: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
