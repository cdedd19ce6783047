#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that catconv reads and writes its files in 128-byte DOS calls.

Runs catconv with --trace on a collection made by generate_collection.py and checks, for every
file that the run opens or creates through a handle of 5 or more:
  - every read (3Fh) asks for 128 bytes and gets 128, except the last ones: at most one short
    read and then at most one read that gets 0, the end of the file;
  - every write (40h) hands over 128 bytes, except the last one before the close, and DOS
    takes all of them;
  - a catalogue or malvorin.dat is read exactly once, to its last byte, and the bytes written
    to a copy are exactly the bytes of the copy on the disc.
So there is exactly one 3Fh per 128 bytes read and one 40h per 128 bytes written.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

LETTER = "E"
BLOCK = 128

READ = re.compile(r"^3F00 handle (\d+), (\d+) bytes -> (\d+)\s*$")
WRITE = re.compile(r"^4000 handle (\d+), (\d+) bytes -> (\d+)\s*$")
CLOSE = re.compile(r"^3E00 close handle (\d+) -> ok\s*$")
OPENED = re.compile(r"^3[CD][0-9A-F]{2} .*?\"([^\"]*)\".*-> (?:handle )?(\d+)\s*$")


class Handle:
    def __init__(self, name, created):
        self.name = name
        self.created = created
        self.reads = []  # (asked, got)
        self.writes = []  # (asked, written)


def parse(lines):
    """The handles' lifetimes in order of opening; raises ValueError on a line out of place."""
    open_now, done = {}, []
    for number, line in enumerate(lines, 1):
        where = f"line {number}: {line.rstrip()}"
        if m := OPENED.match(line):
            handle = int(m.group(2))
            if handle in open_now:
                raise ValueError(f"{where}: handle {handle} is already open")
            open_now[handle] = Handle(m.group(1), line.startswith("3C"))
        elif m := READ.match(line) or WRITE.match(line):
            handle, asked, got = map(int, m.groups())
            if handle < 5:
                continue
            if handle not in open_now:
                raise ValueError(f"{where}: handle {handle} is not open")
            h = open_now[handle]
            (h.reads if line.startswith("3F") else h.writes).append((asked, got))
        elif m := CLOSE.match(line):
            handle = int(m.group(1))
            if handle in open_now:
                done.append(open_now.pop(handle))
        elif line[:2] in ("3C", "3D", "3E", "3F", "40"):
            raise ValueError(f"{where}: a file call that failed or is not understood")
    return done + list(open_now.values())


def read_problems(h):
    problems = []
    if any(asked != BLOCK for asked, _ in h.reads):
        problems.append(f"asks for other than {BLOCK} bytes")
    got = [g for _, g in h.reads]
    full = 0
    while full < len(got) and got[full] == BLOCK:
        full += 1
    tail = got[full:]
    if not (tail == [] or tail == [0] or (len(tail) in (1, 2) and 0 < tail[0] < BLOCK and
                                          tail[1:] in ([], [0]))):
        problems.append(f"reads {got[full:full + 4]} after {full} full blocks")
    return problems


def write_problems(h):
    problems = []
    if any(written != asked for asked, written in h.writes):
        problems.append("a write was not taken whole")
    if any(asked != BLOCK for asked, _ in h.writes[:-1]):
        problems.append(f"writes other than {BLOCK} bytes before the last write")
    if h.writes and not 0 < h.writes[-1][0] <= BLOCK:
        problems.append(f"last write of {h.writes[-1][0]} bytes")
    return problems


def host_file(name, collection, output):
    """The host file behind a DOS name of this run: on drive E, or in the current directory."""
    if name[1:2] == ":":
        base, name = (collection if name[0].upper() == LETTER else None), name[2:]
    else:
        base = output
    if base is None:
        return None
    # DOS names are upper case; the host entries are matched without regard to case.
    for part in name.lstrip("\\").split("\\"):
        entries = os.listdir(base) if os.path.isdir(base) else []
        base = os.path.join(base, next((e for e in entries if e.upper() == part.upper()), part))
    return base


def check(handles, collection, output):
    problems = []
    for h in handles:
        problems += [f"{h.name}: {p}" for p in read_problems(h) + write_problems(h)]
        path = host_file(h.name, collection, output)
        if path is None or not os.path.isfile(path):
            problems.append(f"{h.name}: no host file found for it")
            continue
        size = os.path.getsize(path)
        read = sum(g for _, g in h.reads)
        written = sum(w for _, w in h.writes)
        if h.created and written != size:
            problems.append(f"{h.name}: {written} bytes written, {size} on the disc")
        if not h.created and h.name.upper().endswith((".DIR", ".DAT")) and read != size:
            problems.append(f"{h.name}: {read} bytes read of {size}")
    return problems


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--catconv", default=os.environ.get("CATCONV", "build/catconv"))
    ap.add_argument("base", help="a directory made by generate_collection.py")
    args = ap.parse_args(argv)

    base = os.path.abspath(args.base)
    collection = os.path.join(base, "collection")
    output = os.path.join(base, "trace-out")
    trace = os.path.join(base, "trace.txt")
    shutil.rmtree(output, ignore_errors=True)
    os.makedirs(output)
    shutil.copy(os.path.join(base, "malvorin.dat"), output)
    run = subprocess.run([os.path.abspath(args.catconv), "--trace", trace, "--drive",
                          f"{LETTER}={collection}", LETTER], cwd=output)
    if run.returncode != 0:
        print(f"check_trace: catconv ended with status {run.returncode}", file=sys.stderr)
        return 1
    with open(trace, encoding="latin-1") as f:
        lines = f.readlines()
    try:
        handles = parse(lines)
    except ValueError as e:
        print(f"check_trace: {e}", file=sys.stderr)
        return 1
    problems = check(handles, collection, output)
    if not handles:
        problems.append("the trace shows no file opened or created")
    reads = sum(len(h.reads) for h in handles)
    writes = sum(len(h.writes) for h in handles)
    bytes_in = sum(g for h in handles for _, g in h.reads)
    bytes_out = sum(w for h in handles for _, w in h.writes)
    print(f"trace: {len(handles)} files, {reads} reads of {bytes_in} bytes, "
          f"{writes} writes of {bytes_out} bytes")
    for p in problems:
        print(f"check_trace: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
