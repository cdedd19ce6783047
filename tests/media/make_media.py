#!/usr/bin/env python3
"""Media for the image drive's tests, made from an ISO 9660 image that xorriso or genisoimage
wrote:

  make_media.py cue IMAGE.iso SHEET.cue MODE     a cue sheet and its BIN of raw sectors
  make_media.py raw IMAGE.iso IMAGE.bin MODE     the raw sectors alone, no sheet
  make_media.py extents IMAGE.iso NAME BYTES     the root's file NAME recorded as extents of
                                                 BYTES each (a multiple of 2048), in place

MODE is 1 (MODE1/2352) or 2 (MODE2/2352, form 1). A raw sector is the 12-byte sync pattern,
the header (minute, second, frame in BCD, mode), for mode 2 the 8-byte subheader, the 2048
data bytes, and the EDC/ECC bytes; readers do not check those, so they are left zero here.
"""
import os
import struct
import sys

SECTOR = 2048
RAW = 2352
SYNC = b"\x00" + b"\xff" * 10 + b"\x00"


def bcd(n):
    return (n // 10) << 4 | n % 10


def raw_sector(lba, data, mode):
    # Addresses on the disc start 2 seconds (150 frames) in.
    frames = lba + 150
    header = bytes([bcd(frames // (75 * 60)), bcd(frames // 75 % 60), bcd(frames % 75), mode])
    if mode == 1:
        sector = SYNC + header + data + b"\x00" * (4 + 8 + 276)
    else:
        # The subheader, twice: file, channel, submode (08h: data), coding.
        sub = b"\x00\x00\x08\x00" * 2
        sector = SYNC + header + sub + data + b"\x00" * (4 + 276)
    assert len(sector) == RAW
    return sector


def write_raw(iso, out, mode):
    with open(iso, "rb") as src, open(out, "wb") as dst:
        lba = 0
        while True:
            data = src.read(SECTOR)
            if not data:
                break
            dst.write(raw_sector(lba, data.ljust(SECTOR, b"\x00"), mode))
            lba += 1


def write_cue(iso, sheet, mode):
    binary = os.path.splitext(sheet)[0] + ".bin"
    write_raw(iso, binary, mode)
    with open(sheet, "w", newline="\r\n") as cue:
        cue.write('FILE "%s" BINARY\n' % os.path.basename(binary))
        cue.write("  TRACK 01 MODE%d/2352\n" % mode)
        cue.write("    INDEX 01 00:00:00\n")


def both_endian(n):
    return struct.pack("<I", n) + struct.pack(">I", n)


def split_extents(iso, name, extent_bytes):
    """Rewrites the root's record of NAME as several records, one per extent of the file's
    data, each but the last flagged as not the final one (80h). The data stays where it is."""
    assert extent_bytes % SECTOR == 0
    with open(iso, "r+b") as f:
        f.seek(16 * SECTOR + 156)
        root = f.read(34)
        root_lba = struct.unpack_from("<I", root, 2)[0]
        f.seek(root_lba * SECTOR)
        sector = bytearray(f.read(SECTOR))
        at = 0
        while at < SECTOR and sector[at] != 0:
            length = sector[at]
            ident = bytes(sector[at + 33:at + 33 + sector[at + 32]])
            if ident.split(b";")[0] == name.encode():
                break
            at += length
        else:
            sys.exit("%s: no record of %s in the root" % (iso, name))
        record = bytes(sector[at:at + sector[at]])
        lba, size = struct.unpack_from("<I", record, 2)[0], struct.unpack_from("<I", record, 10)[0]
        pieces = []
        for start in range(0, size, extent_bytes):
            piece = bytearray(record)
            piece[2:10] = both_endian(lba + start // SECTOR)
            piece[10:18] = both_endian(min(extent_bytes, size - start))
            if start + extent_bytes < size:
                piece[25] |= 0x80
            pieces.append(bytes(piece))
        used = at
        while used < SECTOR and sector[used] != 0:
            used += sector[used]
        rest = bytes(sector[at + len(record):used])
        new = bytes(sector[:at]) + b"".join(pieces) + rest
        if len(new) > SECTOR:
            sys.exit("%s: the root's sector has no room for %d records" % (iso, len(pieces)))
        f.seek(root_lba * SECTOR)
        f.write(new.ljust(SECTOR, b"\x00"))


def main(args):
    if len(args) == 4 and args[0] == "cue":
        write_cue(args[1], args[2], int(args[3]))
    elif len(args) == 4 and args[0] == "raw":
        write_raw(args[1], args[2], int(args[3]))
    elif len(args) == 4 and args[0] == "extents":
        split_extents(args[1], args[2], int(args[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
