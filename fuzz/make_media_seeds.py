#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seeds of fuzz_media into a folder (fuzz/corpus/media/ in the repository):

  make_media_seeds.py FOLDER

Each is a small collection's disc in one of the target's forms (tests/faults/fuzz_inputs.h):
UDF alone as mkudffs and udfclient make it, of revision 2.01 for a hard disc, a CD-RW and a
DVD-RW, and of revision 1.50; Nero images written track at once; archives and compressed files of an ISO
9660 image; cue and .toc sheets of raw and cooked sectors, one of two sessions. It needs
mkudffs, udfclient, xorriso, zip, bsdtar, gzip, xz, bzip2 and zstd (scripts/install-deps).
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_MEDIA = os.path.join(HERE, "..", "tests", "media", "make_media.py")
MOST_OFFSET = 1 << 28


def run(*args, cwd=None):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def pieces(data):
    """The file as pieces: its runs of bytes other than zero, the gaps of 32 zeros or more
    between them left out, and a last byte to give the file its length."""
    assert len(data) < MOST_OFFSET
    out, at = bytearray(), 0
    for m in re.finditer(rb"[^\x00](?:[^\x00]|\x00{1,31}(?=[^\x00]))*", data):
        for start in range(m.start(), m.end(), 0xFFFF):
            chunk = data[start:min(m.end(), start + 0xFFFF)]
            out += start.to_bytes(4, "little") + len(chunk).to_bytes(2, "little") + chunk
        at = m.end()
    if at < len(data):
        out += (len(data) - 1).to_bytes(4, "little") + b"\x01\x00" + data[-1:]
    return bytes(out)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def tree(folder, lines):
    """A collection: DIR names A.DIR, whose entries are the lines."""
    os.makedirs(folder)
    write(os.path.join(folder, "DIR"), b"A.DIR\r\n")
    write(os.path.join(folder, "A.DIR"), lines)
    return folder


def iso(folder, out):
    run("xorriso", "-report_about", "SORRY", "-outdev", out, "-map", folder, "/")
    return out


def udf(folder, out, media, revision):
    run("mkudffs", "--new-file", "--blocksize=2048", "--media-type=" + media,
        "--udfrev=" + revision, "--uuid=0123456789abcdef", out, "20000")
    script = ("cd \"$1\" && { echo 'cd 0123456789abcdefLinuxUDF:LinuxUDF:LinuxUDF:LinuxUDF';"
              " for e in *; do echo \"mput \\\"$e\\\"\"; done; echo quit; }"
              " | udfclient -b 2048 -W \"$2\"")
    run("sh", "-c", script, "sh", folder, out)
    return out


def sheet_seed(kind, sheet, data_name, data):
    """A sheet whose data file is D.BIN, named there as data_name."""
    text = re.sub(rb'"[^"]*\.bin"', b'"' + data_name + b'"', read(sheet))
    return bytes([kind]) + text + b"\x00" + pieces(read(data))


def main(out):
    os.makedirs(out, exist_ok=True)
    seeds = {}
    with tempfile.TemporaryDirectory() as w:
        one = tree(os.path.join(w, "one"), b"1 \\A.TXT\r\n12 \\SUB\\B.TXT\r\n")
        image = iso(one, os.path.join(w, "one.iso"))
        for media, revision in (("hd", "2.01"), ("cdrw", "2.01"), ("dvdrw", "2.01"),
                                ("hd", "1.50")):
            disc = udf(one, os.path.join(w, "%s-%s.udf" % (media, revision)), media, revision)
            seeds["udf-%s-%s" % (media, revision)] = b"\x00" + pieces(read(disc))
        for version in ("1", "2"):
            nrg = os.path.join(w, "tao-%s.nrg" % version)
            run(sys.executable, MAKE_MEDIA, "nrg", image, nrg, "1", version, "--tao", "--no-audio")
            seeds["nero-tao-v" + version] = b"\x00" + pieces(read(nrg))

        zipped = os.path.join(w, "one.zip")
        run("zip", "-q", "-9", zipped, "one.iso", cwd=w)
        seeds["archive-zip"] = b"\x01" + read(zipped)
        sevenzip = os.path.join(w, "one.7z")
        run("bsdtar", "--format", "7zip", "-cf", sevenzip, "one.iso", cwd=w)
        seeds["archive-7z"] = b"\x01" + read(sevenzip)
        tgz = os.path.join(w, "one.tar.gz")
        run("bsdtar", "-czf", tgz, "one.iso", cwd=w)
        seeds["archive-tar-gz"] = b"\x01" + read(tgz)
        for tool, ending in (("gzip", "gz"), ("xz", "xz"), ("bzip2", "bz2"), ("zstd", "zst")):
            run(tool, "-k", "-9", "-f", image)
            seeds["compressed-" + ending] = b"\x01" + read(image + "." + ending)
            os.remove(image + "." + ending)
        # A zip of a cue sheet and its BIN.
        cue = os.path.join(w, "raw.cue")
        run(sys.executable, MAKE_MEDIA, "cue", image, cue, "1")
        zipped = os.path.join(w, "sheet.zip")
        run("zip", "-q", "-9", zipped, "raw.cue", "raw.bin", cwd=w)
        seeds["archive-zip-sheet"] = b"\x01" + read(zipped)

        # Sheets: raw sectors named in another case, mode 2 raw, a .toc of cooked and of raw
        # sectors.
        seeds["cue-mode1-raw-case"] = sheet_seed(2, cue, b"d.bin", os.path.join(w, "raw.bin"))
        cue2 = os.path.join(w, "raw2.cue")
        run(sys.executable, MAKE_MEDIA, "cue", image, cue2, "2")
        seeds["cue-mode2-raw"] = sheet_seed(2, cue2, b"D.BIN", os.path.join(w, "raw2.bin"))
        for mode in ("MODE1", "MODE2_RAW"):
            toc = os.path.join(w, mode + ".toc")
            run(sys.executable, MAKE_MEDIA, "toc", toc, mode, image, "--read-cd")
            seeds["toc-" + mode.lower()] = sheet_seed(3, toc, b"D.BIN",
                                                      os.path.join(w, mode + ".bin"))
        # A CD-R grown by a second session, its volume where the second session begins.
        two = tree(os.path.join(w, "two"), b"7 \\SND\\X.VOC\r\n")
        grown = os.path.join(w, "grown.iso")
        sectors = os.path.getsize(image) // 2048
        run("xorriso", "-report_about", "SORRY", "-indev", image, "-outdev", grown,
            "-grow_blindly", str(sectors + 11400), "-map", os.path.join(two, "A.DIR"), "/A.DIR")
        sessions = os.path.join(w, "D.cue")
        run(sys.executable, MAKE_MEDIA, "sheet", sessions, "1/2048=" + image, "session",
            "1/2048=" + grown)
        seeds["cue-two-sessions"] = sheet_seed(2, sessions, b"D.BIN", os.path.join(w, "D.bin"))

    for name, data in seeds.items():
        write(os.path.join(out, name), data)
        print("%-24s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
