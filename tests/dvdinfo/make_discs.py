#!/usr/bin/env python3
"""The real discs the reader's tests read: authored by dvdauthor from the
descriptions below, into DEST/NAME/VIDEO_TS.

    make_discs.py DEST

Made once: DEST/stamp holds a digest of this script and of the generator,
and a later run with the same digest does nothing.
"""
import hashlib
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "media"))
import discs  # noqa: E402
from discs import Audio, Title  # noqa: E402

LANGUAGES = ["en", "de", "fr", "it", "es", "nl", "sv", "da", "fi", "no", "pl", "cs", "hu", "pt",
             "el", "tr", "ru", "ja", "zh", "ko", "he", "ar", "hi", "th", "id", "ms", "ro", "sk",
             "sl", "hr", "bg", "uk"]

# name: (video format, title sets)
DISCS = {
    # Three title sets: 6- and 2-channel AC-3, MPEG audio, LPCM, none at all;
    # multi-chapter titles; subpictures with and without a language; 4:3 and
    # 16:9.
    "pal-sets": ("PAL", [
        {"audio": [Audio("ac3", 6, "de", 440), Audio("ac3", 2, "en", 550), Audio("mp2", 2, None, 660)],
         "subpictures": ["de", None, "fr"],
         "titles": [Title(3, 3), Title(2)]},
        {"audio": [Audio("lpcm", 2, "fr", 770)],
         "subpictures": [], "aspect": "16:9",
         "titles": [Title(4, 2)]},
        {"audio": [], "subpictures": [], "titles": [Title(1)]},
    ]),
    # NTSC: its times carry the 29.97 frame rate; DTS; 16:9 and 4:3.
    "ntsc-sets": ("NTSC", [
        {"audio": [Audio("mp2", 2, "ja", 440), Audio("ac3", 6, None, 550)],
         "subpictures": ["en"], "aspect": "16:9",
         "titles": [Title(2, 2), Title(5, 4)]},
        {"audio": [Audio("dts", 6, "it", 660)],
         "subpictures": [None, "es"],
         "titles": [Title(3)]},
    ]),
    # The maximum stream counts, the languages differing from stream to stream.
    "max-streams": ("PAL", [
        {"audio": [Audio("ac3", 2 if i % 2 else 6, None if i == 5 else LANGUAGES[i], 300 + 100 * i)
                   for i in range(8)],
         "subpictures": [None if i == 7 else LANGUAGES[i] for i in range(32)],
         "titles": [Title(1), Title(2, 2)]},
    ]),
    # A series (a "play all" of its own copy and one over the episodes'
    # cells, an episode twice, an extra) and a film with featurettes; what
    # each holds: discs.SERIES_EXPECTED, discs.FILM_EXPECTED.
    "series": ("PAL", discs.SERIES),
    "film": ("PAL", discs.FILM),
}


def digest():
    h = hashlib.sha256()
    for path in (__file__, discs.__file__):
        with open(path, "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    dest = os.path.abspath(sys.argv[1])
    stamp = os.path.join(dest, "stamp")
    want = digest()
    if os.path.exists(stamp) and open(stamp).read() == want:
        return 0
    shutil.rmtree(dest, ignore_errors=True)
    making = dest + ".making"
    shutil.rmtree(making, ignore_errors=True)
    os.makedirs(making)
    for name, (video_format, titlesets) in DISCS.items():
        work = os.path.join(making, "work-" + name)
        discs.author(os.path.join(making, name), titlesets, video_format, work)
        shutil.rmtree(work)
    with open(os.path.join(making, "stamp"), "w") as f:
        f.write(want)
    os.rename(making, dest)
    print("discs: %s in %s" % (", ".join(DISCS), dest))
    return 0


if __name__ == "__main__":
    sys.exit(main())
