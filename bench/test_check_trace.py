#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The trace check must pass one-call-per-128-bytes traces and catch every way to break it."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_trace  # noqa: E402

# A 300-byte catalogue read in three calls and a 200-byte copy written in two.
GOOD = """3D20 open "E:A.DIR" access 20h -> handle 5
3F00 handle 5, 128 bytes -> 128
3F00 handle 5, 128 bytes -> 128
3F00 handle 5, 128 bytes -> 44
3F00 handle 5, 128 bytes -> 0
3C00 create "A.DIR" -> handle 6
4000 handle 6, 128 bytes -> 128
4000 handle 6, 72 bytes -> 72
3E00 close handle 6 -> ok
3E00 close handle 5 -> ok
""".splitlines(True)


def edited(drop=(), replace=None, insert=None):
    lines = [line for i, line in enumerate(GOOD) if i not in drop]
    if replace:
        lines = [line.replace(*replace) for line in lines]
    if insert:
        at, text = insert
        lines[at:at] = text.splitlines(True)
    return lines


class CheckTraceTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.collection = os.path.join(self.tmp.name, "collection")
        self.output = os.path.join(self.tmp.name, "out")
        os.makedirs(self.collection)
        os.makedirs(self.output)
        with open(os.path.join(self.collection, "a.dir"), "wb") as f:
            f.write(b"x" * 300)
        with open(os.path.join(self.output, "A.DIR"), "wb") as f:
            f.write(b"y" * 200)

    def tearDown(self):
        self.tmp.cleanup()

    def problems(self, lines):
        return check_trace.check(check_trace.parse(lines), self.collection, self.output)

    def test_whole_blocks_with_short_last_ones_pass(self):
        self.assertEqual(self.problems(GOOD), [])
        # The end of the data may also be found without a read that gets 0.
        self.assertEqual(self.problems(edited(drop=[4])), [])

    def test_each_fault_is_caught(self):
        cases = {
            "a short read in the middle": edited(
                insert=(2, "3F00 handle 5, 128 bytes -> 20\n"),
                replace=("-> 44", "-> 24")),
            "a read of other than 128 bytes": edited(replace=("5, 128 bytes -> 44",
                                                              "5, 64 bytes -> 44")),
            "bytes read that the file lacks": edited(replace=("-> 44", "-> 128")),
            "the end of the file not read": edited(drop=[3, 4]),
            "two short writes": edited(drop=[6], insert=(6, "4000 handle 6, 64 bytes -> 64\n"
                                                            "4000 handle 6, 64 bytes -> 64\n")),
            "a write not taken whole": edited(replace=("72 bytes -> 72", "72 bytes -> 70")),
            "fewer bytes written than on the disc": edited(drop=[7]),
        }
        for what, lines in cases.items():
            with self.subTest(what):
                self.assertNotEqual(self.problems(lines), [])

    def test_a_failed_file_call_is_refused(self):
        with self.assertRaises(ValueError):
            check_trace.parse(edited(replace=("5, 128 bytes -> 44", "5, 128 bytes -> error 30")))


if __name__ == "__main__":
    unittest.main()
