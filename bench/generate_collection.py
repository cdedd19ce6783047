#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a seeded synthetic collection for the benchmark.

Layout under OUT:
  collection/           the drive: the list file DIR and the catalogues CAT0001.DIR ...
  malvorin.dat          the exempt entry numbers (goes into the output directory of a run)
  expected/             with --expect: the converted catalogues, built from the generated
                        entries themselves and not by parsing the files, so they are an
                        independent reference for every converter.

The same seed, size and letter always give the same bytes.
"""

import argparse
import os
import random
import sys

SIZES = {
    # name: (total bytes, catalogues)
    "small": (2_000_000, 10),
    "default": (200_000_000, 200),
    # Many small catalogues in one directory: what costs per file, not per byte.
    "many": (40_000_000, 20_000),
}
NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"
PATH_POOL = 20_000
BATCH = 4096


def dos_name(rng, length):
    return "".join(rng.choices(NAME_CHARS, k=length))


def name_pools(rng):
    """Pools of names of each length 1 to 8, so that a path costs a few random choices."""
    return [None] + [[dos_name(rng, n) for _ in range(300)] for n in range(1, 9)]


def dos_path(rng, pools):
    """A backslash-separated path of 10 to 70 characters, ending in a file name."""
    target = rng.randint(10, 70)
    path = "\\"
    while target - len(path) > 13:
        path += rng.choice(pools[rng.randint(1, 8)]) + "\\"
    room = target - len(path)  # 0 to 13 characters left for the file name
    if room >= 5:
        base = min(8, room - 4)
        path += rng.choice(pools[base]) + "." + rng.choice(pools[max(1, min(3, room - base - 1))])
    else:
        path += rng.choice(pools[max(room, 1)])
    return path[:70] if len(path) >= 10 else (path + "A" * (10 - len(path)))


def make_paths(rng):
    pools = name_pools(rng)
    paths = [dos_path(rng, pools) for _ in range(PATH_POOL)]
    # A few entries carry a description after the path and run past the 80 characters that
    # a converted line keeps.
    for i in range(0, PATH_POOL, 997):
        paths[i] = (paths[i] + "  " + dos_name(rng, 60))[:rng.randint(81, 130)]
    return paths


def make_number(rng):
    """The number as written in the catalogue, and its value."""
    r = rng.random()
    if r < 0.010:
        n = -rng.randint(1, 99999)
        return str(n), n
    if r < 0.025:
        n = rng.randint(0, 71)
        return str(n), n
    if r < 0.028:
        n = rng.randint(0, 99999)
        return "+" + str(n), n
    if r < 0.031:
        n = rng.randint(0, 9999)
        return "0" * rng.randint(1, 3) + str(n), n
    if r < 0.032:
        return "-" + "0" * rng.randint(1, 2), 0
    n = rng.randint(0, 99999)
    return str(n), n


def write_catalogue(rng, paths, exempt, letter, size, src_path, expected_path):
    # A small catalogue draws only the numbers it can hold (a line is 15 bytes at the least),
    # so that twenty thousand of them are made in seconds; a large one draws a full batch.
    numbers = [make_number(rng) for _ in range(min(BATCH, size // 15 + 1))]
    seps = [" ", "  ", "   ", "\t", "\t\t", " \t", "\t "]
    written = 0
    with open(src_path, "wb") as src, (open(expected_path, "wb") if expected_path else
                                       open(os.devnull, "wb")) as exp:
        while written < size:
            lines = []
            outs = []
            k = len(numbers)
            for (text, value), sep, path in zip(rng.choices(numbers, k=k),
                                                rng.choices(seps, k=k),
                                                rng.choices(paths, k=k)):
                lines.append(f"{text}{sep}{path}\r\n")
                if expected_path:
                    prefix = "" if value in exempt else letter + ":"
                    outs.append(f"{value}\t{prefix}{path[:80]}\r\n")
            chunk = "".join(lines).encode("ascii")
            if written + len(chunk) > size:
                # Cut at a line end so that the catalogue stays whole.
                cut = chunk.rfind(b"\n", 0, max(size - written, 1)) + 1
                chunk = chunk[:cut]
                outs = outs[:chunk.count(b"\n")]
                size = written + len(chunk)
            src.write(chunk)
            exp.write("".join(outs).encode("ascii"))
            written += len(chunk)
            if not chunk:
                break
        if rng.random() < 0.35:
            src.write(b"\x1a")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--size", choices=sorted(SIZES), default="default")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--letter", default="E", help="drive letter of the expected output")
    ap.add_argument("--expect", action="store_true", help="also write expected/")
    ap.add_argument("out", help="directory to create the collection in")
    args = ap.parse_args(argv)

    total, count = SIZES[args.size]
    rng = random.Random(args.seed)
    coll = os.path.join(args.out, "collection")
    os.makedirs(coll, exist_ok=True)
    expected = os.path.join(args.out, "expected")
    if args.expect:
        os.makedirs(expected, exist_ok=True)

    exempt = sorted(rng.sample(range(72), 8))
    with open(os.path.join(args.out, "malvorin.dat"), "wb") as f:
        lines = [str(n) for n in exempt]
        lines[1] = "0" + lines[1] + "  cover pictures"
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))

    paths = make_paths(rng)
    weights = [rng.uniform(0.5, 1.5) for _ in range(count)]
    names = [f"CAT{i + 1:04d}.DIR" for i in range(count)]
    for i, name in enumerate(names):
        # One catalogue holds no entry at all.
        size = 0 if i == count // 2 else int(total * weights[i] / sum(weights))
        write_catalogue(rng, paths, set(exempt), args.letter, size, os.path.join(coll, name),
                        os.path.join(expected, name) if args.expect else None)

    # The list ends at the first name that is not a catalogue; what follows is never read.
    with open(os.path.join(coll, "DIR"), "wb") as f:
        f.write(("\r\n".join(names + ["README.TXT", "NOTHERE.DIR"]) + "\r\n").encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
