#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Media for the image drive's tests, made from an ISO 9660 image that xorriso or genisoimage
wrote:

  make_media.py cue IMAGE.iso SHEET.cue MODE     a cue sheet and its BIN of raw sectors
  make_media.py raw IMAGE.iso IMAGE.bin MODE [BYTES]
                                                 the raw sectors alone, no sheet: BYTES 2352
                                                 (the default), 2448 (96 subchannel bytes
                                                 after each) or 2336 (mode 2 without sync and
                                                 header)
  make_media.py nrg IMAGE.iso IMAGE.nrg MODE VERSION [OPTION...] [LATER.iso...]
                                                 a Nero image: a cooked data track (2048-byte
                                                 sectors of mode 1, or of mode 2 form 1 for
                                                 MODE 2, after its 2-second pregap), a data
                                                 track in a session of its own for each LATER
                                                 image, and an audio track; then the chunk
                                                 list and footer of VERSION 1 (NERO, CUES,
                                                 DAOI) or 2 (NER5, CUEX, DAOX). Options: --tao
                                                 (written track at once: ETNF or ETN2, no
                                                 pregap in the file), --audio-only (the audio
                                                 track alone), --no-audio (data tracks
                                                 alone), --subchannel (audio sectors with
                                                 their 96 subchannel bytes)
  make_media.py ccd IMAGE.iso SHEET.ccd          a CloneCD sheet, its .img (mode 1) and .sub
  make_media.py mds IMAGE.iso SHEET.mds          an Alcohol sheet and its .mdf (mode 1 with
                                                 subchannel)
  make_media.py extents IMAGE.iso NAME BYTES     the root's file NAME recorded as extents of
                                                 BYTES each (a multiple of 2048), in place
  make_media.py sheet SHEET.cue [OPTION...] TRACK...
      a cue sheet and the files of its tracks. A TRACK is MODE=IMAGE.iso (a data track of the
      image's sectors, MODE one of 1/2048 1/2352 2/2336 2/2352), audio=N (N sectors of audio),
      or "session" (the tracks after it are the next session's). Options: --per-track (a file
      a track, "STEM (Track N).bin", else one "STEM.bin"), --stem STEM (the files' stem, else
      the sheet's), --lower (keywords in lower case), --bom (a byte order mark first),
      --postgap N (N sectors of postgap after each data track), --pregap (tracks after the
      first keep a 150-sector INDEX 00 in their file), --flags (audio tracks have FLAGS),
      --file-name NAME (the FILE line names NAME, as a sheet made elsewhere does: another
      case, a Windows path), --no-final-eol (the last line has no line end), --gaps OUT:IN:PRE
      (REM LEAD-OUT, REM LEAD-IN and REM PREGAP lines in sectors around each new session),
      --declare MODE (data tracks' TRACK lines say MODE, whatever their sectors are, as
      mdf2iso --cue writes MODE1/2352 for 2048-byte sectors)
  make_media.py toc SHEET.toc MODE IMAGE.iso [--read-cd]
      a cdrdao sheet and its data file: MODE is MODE1, MODE1_RAW, MODE2_FORM1 or MODE2_RAW;
      --read-cd writes the data file's length after its name, as cdrdao read-cd does


For cue and raw, MODE is 1 (MODE1/2352) or 2 (MODE2/2352, form 1). A raw sector is the 12-byte sync pattern,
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


def sectors_of(iso, mode, size=RAW):
    """The image's sectors as a track of MODE with SIZE-byte sectors holds them: 2048 (the data
    as it is), 2352 (raw), 2448 (raw, then 96 subchannel bytes) or 2336 (mode 2 without sync
    and header)."""
    with open(iso, "rb") as src:
        lba = 0
        while True:
            data = src.read(SECTOR)
            if not data:
                break
            data = data.ljust(SECTOR, b"\x00")
            lba += 1
            if size == SECTOR:
                yield data
                continue
            sector = raw_sector(lba - 1, data, mode)
            if size == RAW + 96:
                # The subchannel, left zero here: readers of the data skip it.
                sector += b"\x00" * 96
            elif size == 2336:
                assert mode == 2
                sector = sector[16:]
            else:
                assert size == RAW
            yield sector


def write_raw(iso, out, mode, size=RAW):
    with open(out, "wb") as dst:
        for sector in sectors_of(iso, mode, size):
            dst.write(sector)


def chunk(ident, body):
    return ident + struct.pack(">I", len(body)) + body


# The track modes of Nero's chunks (one byte in DAOI/DAOX, a 32-bit word in ETNF/ETN2) and the
# bytes of their sectors.
NERO_MODE1, NERO_MODE2_FORM1, NERO_AUDIO, NERO_AUDIO_SUB = 0x00, 0x02, 0x07, 0x10


def write_nrg(iso, out, mode, version, later=(), tao=False, audio_only=False, subchannel=False,
              no_audio=False):
    """The layout Nero writes: the tracks' sectors from the file's start, then the chunks, then
    the footer. All numbers are big-endian; version 2 has 64-bit offsets. A disc at once has a
    cue chunk (CUES, CUEX), a DAO chunk (DAOI, DAOX) and a SINF chunk a session, each data
    track's 150-sector pregap in the file; a disc written track at once has one ETNF (ETN2)
    chunk of every track's offset, length, mode and address, no pregap in the file, and a SINF
    chunk a session. Each image of `later` is a data track of a further session; an audio
    track ends the last session (unless no_audio), or is the whole disc (audio_only), its
    sectors 2352 bytes, or 2448 with their subchannel. A cue chunk has, as Nero's, the lead-in's
    point (track 0, index 0), index 0 and 1 of every track, and the lead-out's. The lead-out and lead-in between sessions (11250 sectors) are
    on no dump."""
    wide = version == 2
    offset = ">Q" if wide else ">I"
    data_mode = NERO_MODE1 if mode == 1 else NERO_MODE2_FORM1
    audio_bytes, audio_mode = (RAW + 96, NERO_AUDIO_SUB) if subchannel else (RAW, NERO_AUDIO)
    audio = 75  # one second of sound
    sectors_out, chunks, lba, number = b"", b"", 0, 1
    etnf = b""
    images = [] if audio_only else [iso] + list(later)
    sessions = [[image] for image in images] or [[]]
    for s, session in enumerate(sessions):
        tracks, points = [], []
        if s > 0:
            lba += 11250 + 150
        first_control = 0x41 if session else 0x01
        points.append((first_control, 0, 0x00, lba - 150))
        for image in session:
            data = open(image, "rb").read()
            data += b"\x00" * (-len(data) % SECTOR)
            index0 = len(sectors_out)
            if not tao:
                sectors_out += b"\x00" * (150 * SECTOR)
            start = len(sectors_out)
            sectors_out += data
            tracks.append((SECTOR, data_mode, index0, start, len(sectors_out), lba))
            points += [(0x41, number + len(tracks) - 1, 0x00, lba - 150),
                       (0x41, number + len(tracks) - 1, 0x01, lba)]
            lba += len(data) // SECTOR
        if s == len(sessions) - 1 and not no_audio:
            if tracks and tao:
                lba += 150  # the audio track's pregap, which the file leaves out
            start = len(sectors_out)
            # A sawtooth, not silence: sound is never all zeros.
            sound = bytes(range(256)) * (audio * audio_bytes // 256 + 1)
            sectors_out += sound[:audio * audio_bytes]
            tracks.append((audio_bytes, audio_mode, start, start, len(sectors_out), lba))
            points += [(0x01, number + len(tracks) - 1, 0x00, lba),
                       (0x01, number + len(tracks) - 1, 0x01, lba)]
            lba += audio
        points.append((0x01, 0xAA, 0x01, lba))
        if tao:
            # Offset, length, mode (32 bits), address, and a word of which nothing is known.
            for size, m, i0, i1, end, at in tracks:
                etnf += (struct.pack(offset, i1) + struct.pack(offset, end - i1) +
                         struct.pack(">II", m, at) + b"\x00" * (8 if wide else 4))
            chunks_after = chunk(b"SINF", struct.pack(">I", len(tracks)))
        else:
            cue = b""
            for control, track, index, at in points:
                track = track if track == 0xAA else (track // 10) << 4 | track % 10
                if wide:
                    cue += bytes([control, track, index, 0]) + struct.pack(">i", at)
                else:
                    frames = at + 150
                    cue += bytes([control, track, index, 0, 0, frames // 4500,
                                  frames // 75 % 60, frames % 75])
            # ISRC, sector size, the mode byte, three bytes Nero writes as 00 00 01, then the
            # offsets of index 0, index 1 and the track's end.
            dao_entries = b"".join(b"\x00" * 12 + struct.pack(">HB", size, m) + b"\x00\x00\x01" +
                                   struct.pack(offset, i0) + struct.pack(offset, i1) +
                                   struct.pack(offset, e) for size, m, i0, i1, e, _ in tracks)
            dao = (struct.pack("<I", 22 + len(dao_entries)) + b"\x00" * 14 +
                   struct.pack(">H", 0x0001 if session else 0x0000) +
                   bytes([number, number + len(tracks) - 1]) + dao_entries)
            chunks_after = (chunk(b"CUEX" if wide else b"CUES", cue) +
                            chunk(b"DAOX" if wide else b"DAOI", dao) +
                            chunk(b"SINF", struct.pack(">I", len(tracks))))
        chunks += chunks_after
        number += len(tracks)
    if tao:
        chunks = chunk(b"ETN2" if wide else b"ETNF", etnf) + chunks
    chunks += chunk(b"MTYP", struct.pack(">I", 1)) + chunk(b"END!", b"")
    with open(out, "wb") as f:
        f.write(sectors_out)
        f.write(chunks)
        if wide:
            f.write(b"NER5" + struct.pack(">Q", len(sectors_out)))
        else:
            f.write(b"NERO" + struct.pack(">I", len(sectors_out)))


def write_ccd(iso, sheet):
    stem = os.path.splitext(sheet)[0]
    write_raw(iso, stem + ".img", 1)
    sectors = os.path.getsize(stem + ".img") // RAW
    with open(stem + ".sub", "wb") as sub:
        sub.write(b"\x00" * (96 * sectors))
    with open(sheet, "w", newline="\r\n") as ccd:
        ccd.write("[CloneCD]\nVersion=3\n[Disc]\nTocEntries=4\nSessions=1\nDataTracksScrambled=0\n"
                  "CDTextLength=0\n[Session 1]\nPreGapMode=1\nPreGapSubC=0\n"
                  "[TRACK 1]\nMODE=1\nINDEX 1=0\n")


def write_mds(iso, sheet):
    stem = os.path.splitext(sheet)[0]
    write_raw(iso, stem + ".mdf", 1, RAW + 96)
    # Only the signature and version of the descriptor: the .mdf says how its sectors lie.
    with open(sheet, "wb") as mds:
        mds.write(b"MEDIA DESCRIPTOR" + bytes([1, 3]) + b"\x00" * 70)


def write_cue(iso, sheet, mode):
    binary = os.path.splitext(sheet)[0] + ".bin"
    write_raw(iso, binary, mode)
    with open(sheet, "w", newline="\r\n") as cue:
        cue.write('FILE "%s" BINARY\n' % os.path.basename(binary))
        cue.write("  TRACK 01 MODE%d/2352\n" % mode)
        cue.write("    INDEX 01 00:00:00\n")


def write_sheet(sheet, args):
    stem, per_track, lower, bom, postgap, pregap, flags = None, False, False, False, 0, False, False
    file_name, final_eol, gaps, declared = None, True, None, None
    tracks, session, sessions = [], 1, False
    args = list(args)
    while args:
        a = args.pop(0)
        if a == "--per-track":
            per_track = True
        elif a == "--stem":
            stem = args.pop(0)
        elif a == "--lower":
            lower = True
        elif a == "--bom":
            bom = True
        elif a == "--postgap":
            postgap = int(args.pop(0))
        elif a == "--pregap":
            pregap = True
        elif a == "--flags":
            flags = True
        elif a == "--file-name":
            file_name = args.pop(0)
        elif a == "--no-final-eol":
            final_eol = False
        elif a == "--gaps":
            gaps = [int(n) for n in args.pop(0).split(":")]
        elif a == "--declare":
            declared = args.pop(0)
        elif a == "session":
            session += 1
            sessions = True
        else:
            kind, value = a.split("=", 1)
            tracks.append((kind, value, session))
    folder = os.path.dirname(sheet)
    stem = stem or os.path.splitext(os.path.basename(sheet))[0]
    lines, files, current, lba, last_session = [], {}, None, 0, 0

    def msf(n):
        return "%02d:%02d:%02d" % (n // 4500, n // 75 % 60, n % 75)

    for number, (kind, value, session) in enumerate(tracks, 1):
        name = "%s (Track %d).bin" % (stem, number) if per_track else stem + ".bin"
        if name != current:
            current = name
            files[name] = open(os.path.join(folder, name), "wb")
            lines.append('FILE "%s" BINARY' % (file_name or name))
            at = 0
        if sessions and session != last_session:
            if gaps and last_session:
                lines.append("REM LEAD-OUT %s" % msf(gaps[0]))
            lines.append("REM SESSION %02d" % session)
            if gaps and last_session:
                lines.append("REM LEAD-IN %s" % msf(gaps[1]))
                lines.append("REM PREGAP %s" % msf(gaps[2]))
            last_session = session
        out = files[name]
        if kind == "audio":
            lines.append("  TRACK %02d AUDIO" % number)
            if flags:
                lines.append("    FLAGS DCP PRE")
            if pregap and number > 1:
                lines.append("    INDEX 00 %s" % msf(at))
                out.write(b"\x00" * RAW * 150)
                at += 150
            lines.append("    INDEX 01 %s" % msf(at))
            out.write(bytes(range(256)) * (int(value) * RAW // 256) + b"\x5a" * (int(value) * RAW % 256))
            at += int(value)
        else:
            lines.append("  TRACK %02d MODE%s" % (number, declared or kind))
            if pregap and number > 1:
                lines.append("    INDEX 00 %s" % msf(at))
                out.write(b"\x00" * int(kind[2:]) * 150)
                at += 150
            lines.append("    INDEX 01 %s" % msf(at))
            for sector in sectors_of(value, int(kind[0]), int(kind[2:])):
                out.write(sector)
                at += 1
            if postgap:
                lines.append("    POSTGAP %s" % msf(postgap))
    for f in files.values():
        f.close()
    text = "\r\n".join(lines) + ("\r\n" if final_eol else "")
    if lower:
        text = "\r\n".join(
            " ".join(w.lower() if not w.startswith('"') else w for w in line.split(" "))
            if not line.lstrip().startswith("FILE") else line.replace("FILE", "file").replace("BINARY", "binary")
            for line in text.split("\r\n"))
    with open(sheet, "wb") as f:
        f.write((b"\xef\xbb\xbf" if bom else b"") + text.encode())


def write_toc(sheet, mode, iso, read_cd):
    form = {"MODE1": (1, SECTOR), "MODE1_RAW": (1, RAW), "MODE2_FORM1": (2, SECTOR),
            "MODE2_RAW": (2, RAW)}[mode]
    data = os.path.splitext(sheet)[0] + ".bin"
    count = 0
    with open(data, "wb") as out:
        for sector in sectors_of(iso, *form):
            out.write(sector)
            count += 1
    length = " %02d:%02d:%02d" % (count // 4500, count // 75 % 60, count % 75) if read_cd else ""
    with open(sheet, "w") as toc:
        toc.write("CD_ROM%s\n\n// Track 1\nTRACK %s\nNO COPY\nDATAFILE \"%s\"%s"
                  " // length in bytes: %d\n\n"
                  % ("_XA" if mode.startswith("MODE2") else "", mode, os.path.basename(data),
                     length, count * len(next(sectors_of(iso, *form)))))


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
    elif len(args) in (4, 5) and args[0] == "raw":
        write_raw(args[1], args[2], int(args[3]), int(args[4]) if len(args) == 5 else RAW)
    elif len(args) >= 5 and args[0] == "nrg":
        flags = [a for a in args[5:] if a.startswith("--")]
        write_nrg(args[1], args[2], int(args[3]), int(args[4]),
                  [a for a in args[5:] if not a.startswith("--")], tao="--tao" in flags,
                  audio_only="--audio-only" in flags, subchannel="--subchannel" in flags,
                  no_audio="--no-audio" in flags)
    elif len(args) == 3 and args[0] == "ccd":
        write_ccd(args[1], args[2])
    elif len(args) == 3 and args[0] == "mds":
        write_mds(args[1], args[2])
    elif len(args) == 4 and args[0] == "extents":
        split_extents(args[1], args[2], int(args[3]))
    elif len(args) >= 3 and args[0] == "sheet":
        write_sheet(args[1], args[2:])
    elif len(args) in (4, 5) and args[0] == "toc":
        write_toc(args[1], args[2], args[3], args[4:] == ["--read-cd"])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
