#!/usr/bin/env python3
"""Sample media for the tests and the demo: MPEG program streams made by
ffmpeg, and DVD-Video folders authored from them by dvdauthor.

Every audio stream of a title is a sine tone of its own, so a test can hear
which stream came out. A disc is described by a list of title sets:

    [{"audio": [Audio("mp2", 2, "en", 440), Audio("ac3", 6, None, 1000)],
      "subpictures": ["de", None],
      "titles": [Title(4), Title(6, chapters=3)]}]

All titles of a title set share its streams, as the format wants. Each
subpicture stream is muxed in by spumux (a rectangle over the picture's
lower part for the whole title), so the disc really carries it; None is a
stream without a language.

Audio stream k of a title set is the program stream's sub-stream k,
whatever its coding, as on a DVD (see renumber_audio), so the set's table
and its streams agree in the description's order.

    python3 discs.py sample DEST     the demo's and the tests' sample disc
    python3 discs.py sets DEST       a disc of two title sets with other streams
    python3 discs.py sets20 DEST     a disc of twenty title sets
    python3 discs.py one DEST        a disc of one title
    python3 discs.py pal43 DEST      a disc of one title whose picture holds a circle
                                     (also pal169, ntsc43, ntsc169: standard and aspect
                                     set alike in the stream and in the title set's table)

A title set may name its display aspect ("aspect": "4:3", the default, or
"16:9") and its picture ("picture": ffmpeg's "testsrc", the default, or
"circle", a white circle that is round on the display, on black).
"""
import collections
import concurrent.futures
import os
import shutil
import subprocess
import sys

Audio = collections.namedtuple("Audio", "codec channels lang tone")
Title = collections.namedtuple("Title", "seconds chapters")
Title.__new__.__defaults__ = (1,)

LOW, HIGH = 440, 1000
# The sample disc: three titles of 4, 6 and 8 s, each with a low and a high
# tone, English and German.
SAMPLE = [{"audio": [Audio("mp2", 2, "en", LOW), Audio("mp2", 2, "de", HIGH)],
           "subpictures": [],
           "titles": [Title(4, 2), Title(6, 3), Title(8)]}]

# Two title sets whose streams differ: a film with German AC-3 5.1 and English
# MPEG audio and German subtitles and some without a language, then two
# extras with French LPCM.
SETS = [{"audio": [Audio("ac3", 6, "de", LOW), Audio("mp2", 2, "en", HIGH)],
         "subpictures": ["de", None],
         "titles": [Title(6, 3)]},
        {"audio": [Audio("lpcm", 2, "fr", 700)],
         "subpictures": [],
         "titles": [Title(2), Title(3)]}]
# Twenty title sets of a title each, as the benchmark reads them.
SETS20 = [{"audio": [Audio("mp2", 2, "en", LOW)], "subpictures": [], "titles": [Title(1)]}
          for _ in range(20)]
# One title, with an audio stream that names no language.
ONE = [{"audio": [Audio("mp2", 2, None, LOW)], "subpictures": [], "titles": [Title(2)]}]
DISCS = {"sample": SAMPLE, "sets": SETS, "sets20": SETS20, "one": ONE}
# Discs of one title of 6 s for the picture's shape, by standard and aspect.
SHAPES = {}
for _standard in ("PAL", "NTSC"):
    for _aspect in ("4:3", "16:9"):
        SHAPES[_standard.lower() + _aspect.replace(":", "")] = (_standard, [{
            "audio": [Audio("mp2", 2, "en", LOW)], "subpictures": [], "aspect": _aspect,
            "picture": "circle", "titles": [Title(6, 2)]}])
# The standard each disc is authored in; PAL unless named here.
STANDARDS = {name: standard for name, (standard, _) in SHAPES.items()}
DISCS.update({name: titlesets for name, (_, titlesets) in SHAPES.items()})

# ffmpeg's names of the codings dvdauthor takes.
CODECS = {"mp2": "mp2", "ac3": "ac3", "lpcm": "pcm_dvd", "dts": "dca"}
# Channel layouts the encoders take (DTS and LPCM want the side layout).
LAYOUTS = {1: "mono", 2: "stereo", 6: "5.1(side)"}


def check_call(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), r.stderr.decode(errors="replace")))
    return r


def circle_source(size, rate, seconds, aspect):
    """lavfi's text for a white circle on black, round when the frame is shown at aspect."""
    width, height = (int(v) for v in size.split("x"))
    num, den = (int(v) for v in aspect.split(":"))
    # One stored pixel's width on the display, in units of its height.
    sar = num * height / float(den * width)
    return ("color=c=black:size=%s:rate=%s:duration=%g,format=yuv420p,"
            "geq=lum='if(lte(pow((X-W/2)*%f,2)+pow(Y-H/2,2),pow(H*0.35,2)),235,16)':"
            "cb=128:cr=128" % (size, rate, seconds, sar))


def program_stream(path, seconds, audio, size="720x576", rate=25, picture="testsrc",
                   aspect="4:3"):
    """An MPEG-2 program stream for a DVD: the picture and one tone per stream."""
    # The rate comes as a number or as ffmpeg's text ("25", "30000/1001").
    target = "pal-dvd" if str(rate) == "25" else "ntsc-dvd"
    if picture == "circle":
        source = circle_source(size, rate, seconds, aspect)
    else:
        source = "%s=size=%s:rate=%s:duration=%g" % (picture, size, rate, seconds)
    cmd = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source]
    for a in audio:
        cmd += ["-f", "lavfi", "-i", "sine=frequency=%d:duration=%g:sample_rate=48000,"
                "aformat=channel_layouts=%s" % (a.tone, seconds, LAYOUTS[a.channels])]
    # The target's defaults first, so that the streams' own codings win.
    cmd += ["-map", "0:v", "-target", target, "-b:v", "2000k", "-aspect", aspect]
    for i, a in enumerate(audio):
        cmd += ["-map", "%d:a" % (i + 1), "-c:a:%d" % i, CODECS[a.codec],
                "-ac:a:%d" % i, str(a.channels)]
        if a.codec == "dts":
            cmd += ["-strict", "-2", "-b:a:%d" % i, "768k"]
        elif a.codec != "lpcm":
            cmd += ["-b:a:%d" % i, "192k" if a.channels <= 2 else "384k"]
    check_call(cmd + [path])
    renumber_audio(path, audio)


# On a DVD, audio stream k of a title set is sub-stream k whatever its coding
# (AC-3 0x80 + k, DTS 0x88 + k, LPCM 0xA0 + k, MPEG 0xC0 + k); ffmpeg counts each coding
# from 0, so the streams of a set of mixed codings are renumbered, or the
# set's table (where dvdauthor puts stream k) names streams the VOB lacks.
SUBSTREAM_BASE = {"ac3": 0x80, "dts": 0x88, "lpcm": 0xA0, "mp2": 0xC0}


def renumber_audio(path, audio):
    ids, counted = {}, collections.Counter()
    for k, a in enumerate(audio):
        base = SUBSTREAM_BASE[a.codec]
        if base + counted[base] != base + k:
            ids[base + counted[base]] = base + k
        counted[base] += 1
    if not ids:
        return
    with open(path, "rb") as f:
        data = bytearray(f.read())
    pos = 0
    while data[pos:pos + 3] == b"\0\0\1" and data[pos + 3] != 0xB9:
        code = data[pos + 3]
        if code == 0xBA:  # an MPEG-2 pack header and its stuffing
            pos += 14 + (data[pos + 13] & 7)
            continue
        length = (data[pos + 4] << 8) | data[pos + 5]
        if code == 0xBD:  # private stream 1: the sub-stream follows the PES header
            sub = pos + 9 + data[pos + 8]
            data[sub] = ids.get(data[sub], data[sub])
        elif 0xC0 <= code <= 0xDF:
            data[pos + 3] = ids.get(code, code)
        elif code == 0xBB:  # the system header: 6 bytes, then 3 for each stream
            for entry in range(pos + 12, pos + 6 + length, 3):
                data[entry] = ids.get(data[entry], data[entry])
        pos += 6 + length
    if pos < len(data) and data[pos:pos + 4] != b"\0\0\1\xb9":
        sys.exit("%s: no program stream's pack at byte %d" % (path, pos))
    with open(path, "wb") as f:
        f.write(data)


def subpicture_image(work, size):
    """A white rectangle on a transparent picture, in four colours as spumux wants."""
    path = os.path.join(work, "subpicture-%s.png" % size)
    if not os.path.exists(path):
        width, height = (int(v) for v in size.split("x"))
        check_call(["convert", "-size", size, "xc:transparent", "-fill", "white", "-draw",
                    "rectangle %d,%d %d,%d" % (width // 6, height * 7 // 10, width * 5 // 6,
                                               height * 9 // 10), "PNG8:" + path])
    return path


def add_subpictures(path, seconds, count, image, video_format):
    """Muxes count subpicture streams (0 to count - 1) into the program stream at path."""
    xml = path + ".sub.xml"
    with open(xml, "w") as f:
        f.write('<subpictures><stream><spu start="00:00:00.00" end="00:00:%05.2f" '
                'image="%s"/></stream></subpictures>' % (max(seconds - 0.5, 0.5), image))
    env = dict(os.environ, VIDEO_FORMAT=video_format)
    for stream in range(count):
        muxed = path + ".sub.mpg"
        with open(path, "rb") as source, open(muxed, "wb") as target:
            r = subprocess.run(["spumux", "-s%d" % stream, xml], stdin=source, stdout=target,
                               stderr=subprocess.PIPE, env=env)
        if r.returncode != 0:
            sys.exit("spumux failed: " + r.stderr.decode(errors="replace"))
        os.replace(muxed, path)


def chapter_marks(title):
    step = title.seconds / float(title.chapters)
    return ",".join("0:%02d.%02d" % (int(step * c), int(step * c * 100) % 100)
                    for c in range(title.chapters))


def author(dest, titlesets, video_format="PAL", work=None):
    """A VIDEO_TS folder under dest, made from the description."""
    work = work or dest + "-work"
    os.makedirs(work, exist_ok=True)
    rate = 25 if video_format == "PAL" else 30000 / 1001.0
    size = "720x576" if video_format == "PAL" else "720x480"
    jobs = []
    for s, ts in enumerate(titlesets):
        for t, title in enumerate(ts["titles"]):
            path = os.path.join(work, "ts%d-title%d.mpg" % (s + 1, t + 1))
            jobs.append((path, title.seconds, ts["audio"], len(ts.get("subpictures", [])),
                         ts.get("picture", "testsrc"), ts.get("aspect", "4:3")))
    image = subpicture_image(work, size) if any(j[3] for j in jobs) else None

    def make(job):
        path, seconds, audio, subpictures, picture, aspect = job
        program_stream(path, seconds, audio, size, "25" if rate == 25 else "30000/1001",
                       picture, aspect)
        add_subpictures(path, seconds, subpictures, image, video_format)

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        list(pool.map(make, jobs))
    xml = ['<dvdauthor dest="%s"><vmgm/>' % dest]
    made = iter(jobs)
    for ts in titlesets:
        xml.append('<titleset><titles><video format="%s" aspect="%s"/>'
                   % (video_format.lower(), ts.get("aspect", "4:3")))
        for a in ts["audio"]:
            xml.append('<audio lang="%s"/>' % a.lang if a.lang else "<audio/>")
        for lang in ts.get("subpictures", []):
            xml.append('<subpicture lang="%s"/>' % lang if lang else "<subpicture/>")
        for title in ts["titles"]:
            path = next(made)[0]
            xml.append('<pgc><vob file="%s" chapters="%s"/></pgc>' % (path, chapter_marks(title)))
        xml.append("</titles></titleset>")
    xml.append("</dvdauthor>")
    xml_path = os.path.join(work, "dvd.xml")
    with open(xml_path, "w") as f:
        f.write("".join(xml))
    check_call(["dvdauthor", "-x", xml_path], env=dict(os.environ, VIDEO_FORMAT=video_format))
    return os.path.join(dest, "VIDEO_TS")


def main():
    if len(sys.argv) == 3 and sys.argv[1] in DISCS:
        dest = sys.argv[2]
        shutil.rmtree(dest, ignore_errors=True)
        shutil.rmtree(dest + "-work", ignore_errors=True)
        print(author(dest, DISCS[sys.argv[1]], STANDARDS.get(sys.argv[1], "PAL")))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
