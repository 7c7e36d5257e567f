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
    # A title of 5 chapters, and one of 12 in a single VOB: no episodes.
    "chapters5": ("PAL", [dict(discs.QUICK, titles=[Title(10, 5)])]),
    "chapters12": ("PAL", [dict(discs.QUICK, titles=[Title(24, 12)])]),
}

# Discs of the reader's own, authored here: a title of six episodes, each a
# VOB of its own of 2 or 3 chapters, beside an extra (what each lasts:
# EPISODE_SECONDS); and a title's picture interlaced (with B pictures) or
# progressive, as ffmpeg's flags make it.
EPISODE_SECONDS = (12, 14, 13, 15, 12, 14)
EPISODE_CHAPTERS = (2, 3, 2, 3, 2, 3)
OWN = ("episodes-in-title", "interlaced", "progressive")


def author_own(name, dest, work):
    os.makedirs(work)
    audio = discs.QUICK["audio"]
    if name == "episodes-in-title":
        chain, n = [], 0
        for n, (seconds, chapters) in enumerate(zip(EPISODE_SECONDS, EPISODE_CHAPTERS), 1):
            path = os.path.join(work, "episode%d.mpg" % n)
            discs.program_stream(path, seconds, audio, "352x288", "25", "grey", kbits=(100, 32),
                                 level=discs.grey_level(n), joined=True)
            chain.append('<vob file="%s" chapters="%s"/>' % (
                path, discs.chapter_marks(Title(seconds, chapters))))
        extra = os.path.join(work, "extra.mpg")
        discs.program_stream(extra, 5, audio, "352x288", "25", "grey", kbits=(100, 32))
        pgcs = ["<pgc>%s</pgc>" % "".join(chain), '<pgc><vob file="%s"/></pgc>' % extra]
    else:
        path = os.path.join(work, "title.mpg")
        flags = ["-flags", "+ilme+ildct", "-top", "1", "-bf", "2"] if name == "interlaced" else []
        discs.check_call(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=352x288:rate=25:duration=4", "-target", "pal-dvd",
                          "-s", "352x288", "-b:v", "500k", "-an"] + flags + [path])
        pgcs = ['<pgc><vob file="%s" chapters="0,00:00:02.00"/></pgc>' % path]
    xml = os.path.join(work, "dvd.xml")
    with open(xml, "w") as f:
        f.write('<dvdauthor dest="%s"><vmgm/><titleset><titles><video format="pal" aspect="4:3"/>'
                '%s%s</titles></titleset></dvdauthor>' % (
                    dest, '<audio lang="en"/>' if name == "episodes-in-title" else "",
                    "".join(pgcs)))
    discs.check_call(["dvdauthor", "-x", xml], env=dict(os.environ, VIDEO_FORMAT="PAL"))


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
    for name in OWN:
        work = os.path.join(making, "work-" + name)
        author_own(name, os.path.join(making, name), work)
        shutil.rmtree(work)
    with open(os.path.join(making, "stamp"), "w") as f:
        f.write(want)
    os.rename(making, dest)
    print("discs: %s in %s" % (", ".join(list(DISCS) + list(OWN)), dest))
    return 0


if __name__ == "__main__":
    sys.exit(main())
