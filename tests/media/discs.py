#!/usr/bin/env python3
"""Sample media for the tests and the demo: MPEG program streams made by
ffmpeg, and DVD-Video folders authored from them by dvdauthor.

Every audio stream of a title is a sine tone of its own, so a test can hear
which stream came out. A disc is described by a list of title sets:

    [{"audio": [Audio("mp2", 2, "en", 440), Audio("ac3", 6, None, 1000)],
      "subpictures": ["de", None],
      "titles": [Title(4), Title(6, chapters=3)]}]

All titles of a title set share its streams, as the format wants.

    python3 discs.py sample DEST     the demo's and the tests' sample disc
"""
import collections
import concurrent.futures
import os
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

# ffmpeg's names of the codings dvdauthor takes.
CODECS = {"mp2": "mp2", "ac3": "ac3", "lpcm": "pcm_dvd"}


def check_call(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), r.stderr.decode(errors="replace")))
    return r


def program_stream(path, seconds, audio, size="720x576", rate=25, picture="testsrc"):
    """An MPEG-2 program stream for a DVD: the picture and one tone per stream."""
    # The rate comes as a number or as ffmpeg's text ("25", "30000/1001").
    target = "pal-dvd" if str(rate) == "25" else "ntsc-dvd"
    cmd = ["ffmpeg", "-v", "error", "-y",
           "-f", "lavfi", "-i", "%s=size=%s:rate=%s:duration=%g" % (picture, size, rate, seconds)]
    for a in audio:
        layout = {1: "mono", 2: "stereo", 6: "5.1"}[a.channels]
        cmd += ["-f", "lavfi", "-i", "sine=frequency=%d:duration=%g:sample_rate=48000,"
                "aformat=channel_layouts=%s" % (a.tone, seconds, layout)]
    # The target's defaults first, so that the streams' own codings win.
    cmd += ["-map", "0:v", "-target", target, "-b:v", "2000k"]
    for i, a in enumerate(audio):
        cmd += ["-map", "%d:a" % (i + 1), "-c:a:%d" % i, CODECS[a.codec],
                "-ac:a:%d" % i, str(a.channels)]
        if a.codec != "lpcm":
            cmd += ["-b:a:%d" % i, "192k" if a.channels <= 2 else "384k"]
    check_call(cmd + [path])
    renumber_audio(path, audio)


# On a DVD, audio stream k of a title set is sub-stream k whatever its coding
# (AC-3 0x80 + k, LPCM 0xA0 + k, MPEG 0xC0 + k); ffmpeg counts each coding
# from 0, so the streams of a set of mixed codings are renumbered, or the
# set's table (where dvdauthor puts stream k) names streams the VOB lacks.
SUBSTREAM_BASE = {"ac3": 0x80, "lpcm": 0xA0, "mp2": 0xC0}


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
            jobs.append((path, title.seconds, ts["audio"]))
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        list(pool.map(lambda j: program_stream(j[0], j[1], j[2], size,
                                               "25" if rate == 25 else "30000/1001"), jobs))
    xml = ['<dvdauthor dest="%s"><vmgm/>' % dest]
    made = iter(jobs)
    for ts in titlesets:
        xml.append("<titleset><titles>")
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
    if len(sys.argv) == 3 and sys.argv[1] == "sample":
        print(author(sys.argv[2], SAMPLE))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
