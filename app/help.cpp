#include "app/options.h"

namespace app {

const char* HelpText() {
  return R"HELP(Usage: catconv [OPTION]... [--] [WORD]...

Runs the DOS catalogue converter on this machine. The WORDs are what a DOS user
would type after the program's name: normally one drive letter, the drive that
holds the collection, e.g. "catconv --drive E=/media/cdrom E".

Drives. DOS names files as L:\DIR\NAME.EXT, L being a drive letter. Here a
drive is a directory of this machine: --drive E=/media/cdrom makes E: that
directory. Drive C is the current drive and is the working directory unless
--drive C=DIR says otherwise; a letter that no option maps is no drive. Names
are matched without regard to the case of A-Z; the first match in byte order
wins when several differ only in case. No name can reach outside its drive's
directory ("..", at the top of a drive, is an error). A drive can also be a
CD: --drive E=collection.iso reads the disc in that file as a read-only
CD-ROM, without mounting it; so do a .cue sheet (with its .bin), a raw .bin or
.img, a cdrdao .toc, a Nero .nrg and a CD drive's device (/dev/sr0).

Options:
  --drive L=PATH      make drive L the directory PATH (which must exist), or
                      the CD image or CD drive PATH (read-only)
  --read-only L       drive L cannot be written: creating a file fails, as on
                      a CD-ROM
  --free L=BYTES      drive L has only BYTES free for this run; writes beyond
                      that are cut short, as on a full disc
  --dos-version M.N   the DOS version the program is told (default 5.0; M 1 to
                      255, N 0 to 99, taken as written: 3.30 is 3 and 30)
  --memory KB         the conventional memory, 22 to 640 KiB (default 640)
  --trace FILE        write one line per DOS call to FILE
  --fail FN[:NTH[:CODE]]
                      testing: the NTH call (default 1) of DOS function FN
                      (3C 3D 3E 3F 40 42 48 4A; four hex digits include AL)
                      fails with DOS error CODE (decimal, default 5); may be
                      given several times
  --tail TEXT         give the program exactly TEXT as its command tail
                      instead of the WORDs (at most 126 bytes)
  --help              show this text
  --version           show the version and those of the libraries that read
                      images
  --                  end of options: everything after it is a WORD

The command tail is a blank, then the WORDs joined by blanks. Options come
before the WORDs.

Exit status: the program's return code (0 after a normal run, 255 after a
fatal error); 130 when the run was broken off with Ctrl-C or at the end of the
input while a key was wanted; 2 for a mistake in the command's own options.
SIGINT, SIGTERM or SIGHUP end the run at the program's next DOS call with
everything it wrote written and every file closed; the command then ends by
that same signal.

Trace lines: the AX register of the call as four hex digits, then an account,
e.g. "3F00 handle 5, 128 bytes -> 128", "3D20 open "E:\DIR" access 20h ->
error 2". A call that fails because of --fail ends in "(--fail)".
)HELP";
}

}  // namespace app
