#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The catalogue conversion in python, for the benchmark.

Run in the output directory, which holds malvorin.dat: python3 convert.py SOURCE_DIR E
"""

import os
import re
import sys


def main(src, letter):
    prefix = letter.encode("ascii") + b":"
    # An exempt number is the first run of digits on a line of malvorin.dat, if it is 0 to 71.
    exempt = set()
    with open("malvorin.dat", "rb") as f:
        for line in f:
            m = re.search(rb"[0-9]+", line)
            if m and int(m.group()) <= 71:
                exempt.add(int(m.group()))
    # The list file: names separated by runs of control characters and blanks.
    with open(os.path.join(src, "DIR"), "rb") as f:
        names = re.split(rb"[\x00-\x20]+", f.read())
    for name in names:
        if not name.upper().endswith(b".DIR"):
            break
        with open(os.path.join(src.encode(), name), "rb") as fin, open(name, "wb") as fout:
            for line in fin:
                if line.startswith(b"\x1a"):  # Ctrl-Z ends the data
                    break
                num, text = line.split(None, 1)
                n = int(num)
                fout.write(b"%d\t%s%s\r\n" % (n, b"" if n in exempt else prefix,
                                              text.rstrip(b"\r\n")[:80]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
