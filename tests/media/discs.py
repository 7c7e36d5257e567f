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
"16:9") and its picture ("picture": ffmpeg's "testsrc", the default,
"circle", a white circle that is round on the display, on black, "grey", a
flat grey of a level of each title's own (grey_level), or "grain", that grey
under moving grain, which costs the bit rate a real picture does), its frame
size ("size", the standard's full size unless named, e.g. "352x288") and its
bit rates ("kbits": video and audio in kbit/s, (2000, None) unless named;
None is 192 for stereo, 384 above).

A title may be made of others, numbered across the disc from 1 as the main
table numbers them:

    Title(None, copy_of=(2, 3))    its own stream: the pictures of titles 2
                                   and 3 one after another, with their chapters
    Title(None, cells_of=(2, 3))   a program chain of its own that plays the
                                   cells of titles 2 and 3 (of its title set)

dvdauthor muxes a stream once for each title set that names it, however many
program chains name it, and points the cells of each at that one copy: a
title of cells_of names its sources' streams again in their title set, one
of copy_of names them in another. A long title may be encoded once as a
piece of "piece" seconds and repeated (Title(3300, 11, piece=300)).

    python3 discs.py series DEST        a series disc (see SERIES)
    python3 discs.py series-short DEST  the same with episodes of seconds
    python3 discs.py film DEST          a film and three featurettes (see FILM)
    python3 discs.py episodes14 DEST    a title of 5 s and 14 episodes (see EPISODES14)
"""
import collections
import concurrent.futures
import os
import shutil
import subprocess
import sys

import mpeg2_flags

Audio = collections.namedtuple("Audio", "codec channels lang tone")
Title = collections.namedtuple("Title", "seconds chapters piece copy_of cells_of")
Title.__new__.__defaults__ = (1, None, (), ())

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

# Small and quick: a quarter of the PAL picture, flat grey, mono sound at 32 kbit/s.
QUICK = {"audio": [Audio("mp2", 1, "en", LOW)], "subpictures": [], "picture": "grey",
         "size": "352x288", "kbits": (100, 32)}
# The same under grain, with stereo sound, at a real disc's bit rates: VLC
# cuts the end of a title that another follows, the more the fewer bytes a
# second holds (measured on 10 s titles: flat grey at 100 kbit/s lost 0.4-3.4
# s, under grain at 1 Mbit/s 0.2-0.4 s), and a pack of sound at 32 kbit/s
# holds half a second of it, which a stop before the title's end still reads.
GRAINY = dict(QUICK, audio=[Audio("mp2", 2, "en", LOW)], picture="grain", kbits=(1000, 192))
EPISODES = (2, 3, 4, 5)


def series(episodes, extra, short, streams=QUICK):
    """A series disc, numbered as such discs are: title 1 plays all episodes
    from a copy of its own, titles 2 to 5 are the episodes (of 2, 3, 1 and 2
    chapters), title 6 plays all from the episodes' own cells, title 7 is
    episode 2 again (a program chain of its own over title 3's cells, not a
    second entry naming title 3's chain), then an extra and a short title.
    Titles that share cells share a title set."""
    return [dict(streams, titles=[Title(None, copy_of=EPISODES)]),
            dict(streams, titles=[Title(s, c) for s, c in zip(episodes, (2, 3, 1, 2))] +
                 [Title(None, cells_of=EPISODES), Title(None, cells_of=(3,))]),
            dict(streams, titles=[Title(extra), Title(short)])]


def lengths(*seconds):
    """Title lengths as (seconds, frames), titles numbered from 1; all are whole seconds."""
    return {n: (s, 0) for n, s in enumerate(seconds, 1)}


# Four episodes of 3:05 to 3:50, an extra of a minute and a title of 10 s.
SERIES = series((185, 200, 215, 230), 60, 10)
# What the reader is to find on it: title 7 repeats title 3; titles 1 and 6
# play episodes 2 to 5 (title 1 from its own copy, its length their sum to the
# frame; title 6 over their cells). Lengths as the program chains say, at 25 fps.
SERIES_EXPECTED = dict(duplicates={7: 3}, play_all={1: EPISODES, 6: EPISODES}, episodes=EPISODES,
                       lengths=lengths(830, 185, 200, 215, 230, 830, 200, 60, 10))
# The same with episodes of seconds, for converting all of them with the real
# VLC in one run (below the episodes' minimum of 3 minutes), under grain.
SERIES_SHORT = series((10, 12, 14, 16), 6, 2, GRAINY)
SERIES_SHORT_EXPECTED = dict(SERIES_EXPECTED, lengths=lengths(52, 10, 12, 14, 16, 52, 12, 6, 2))
# A film of 55 minutes (11 chapters) and featurettes of 8, 10 and 12: those
# are alike in length but hold 35 % of the playing time, too little for
# episodes.
FILM = [dict(QUICK, titles=[Title(3300, 11, piece=300)]),
        dict(QUICK, titles=[Title(480, 2, piece=120), Title(600, 2, piece=120),
                            Title(720, 3, piece=120)])]
FILM_EXPECTED = dict(duplicates={}, play_all={}, episodes=(), lengths=lengths(3300, 480, 600, 720))
# More episodes than the failure box lists, and than the Parameters box holds
# the texts of when the desktop's path is long: a short opening title, then
# fourteen of 3:01 to 3:27. The opening lasts 5 s, so that no two titles in
# a row last as long as another: the reader takes such a title for a "play
# all" of them (an opening of 10 s made title 7, 3:11, one of titles 1 and 2).
EPISODES14 = [dict(QUICK, titles=[Title(5)] + [Title(s, 2) for s in range(181, 208, 2)])]
DISCS.update({"series": SERIES, "series-short": SERIES_SHORT, "film": FILM,
              "episodes14": EPISODES14})
EXPECTED = {"series": SERIES_EXPECTED, "series-short": SERIES_SHORT_EXPECTED, "film": FILM_EXPECTED}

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


def grey_level(number):
    """The grey of disc title number, one of 11 apart from one another."""
    return 40 + 18 * ((number - 1) % 11)


def program_stream(path, seconds, audio, size="720x576", rate=25, picture="testsrc",
                   aspect="4:3", kbits=(2000, None), level=128, piece=None, joined=False):
    """An MPEG-2 program stream for a DVD: the picture and one tone per stream.

    joined: the stream is to be followed by others in one program chain, so
    its sound ends with its last whole frame within the picture, as a gap
    would otherwise follow where it runs on. With piece, a stretch of that
    many seconds, encoded once (so joined) and repeated; seconds a whole
    number of pieces."""
    options = (size, rate, picture, aspect, kbits, level)
    if piece and piece < seconds:
        times = seconds / float(piece)
        if times != int(times):
            sys.exit("%s: %g s is no whole number of pieces of %g s" % (path, seconds, piece))
        once = path + ".piece.mpg"
        encode(once, piece, audio, True, *options)
        listing = path + ".pieces"
        # Each piece's own length: concat would take the probed one, which
        # counts from the first packet, so the pieces would overlap.
        with open(listing, "w") as f:
            f.write("file '%s'\nduration %g\n" % (os.path.abspath(once), piece) * int(times))
        check_call(["ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", listing,
                    "-map", "0:v", "-map", "0:a?", "-c", "copy", "-f", "dvd",
                    "-muxrate", "10080k", "-packetsize", "2048", path])
        os.remove(once)
        os.remove(listing)
    else:
        encode(path, seconds, audio, joined, *options)
    renumber_audio(path, audio)


# Samples in a frame of each sound coding (LPCM: a DVD packet's 1/600 s).
AUDIO_FRAME = {"mp2": 1152, "ac3": 1536, "dts": 512, "lpcm": 80}


def encode(path, seconds, audio, whole_frames, size, rate, picture, aspect, kbits, level):
    if picture in PICTURE_DISCS:
        return encode_picture(path, seconds, audio, size, picture, aspect, kbits)
    interlaced = picture in INTERLACED_PICTURES
    picture = INTERLACED_PICTURES.get(picture, picture)
    # The rate comes as a number or as ffmpeg's text ("25", "30000/1001").
    target = "pal-dvd" if str(rate) == "25" else "ntsc-dvd"
    if picture == "circle":
        source = circle_source(size, rate, seconds, aspect)
    elif picture in ("grey", "grain"):
        source = "color=c=0x%02x%02x%02x:size=%s:rate=%s:duration=%g" % (
            level, level, level, size, rate, seconds)
        if picture == "grain":
            source += ",noise=alls=20:allf=t"
    else:
        source = "%s=size=%s:rate=%s:duration=%g" % (picture, size, rate, seconds)
    cmd = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source]
    for a in audio:
        samples = int(round(seconds * 48000))
        if whole_frames:
            samples -= samples % AUDIO_FRAME[a.codec]
        cmd += ["-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=48000,atrim=end_sample=%d,"
                "aformat=channel_layouts=%s" % (a.tone, samples, LAYOUTS[a.channels])]
    # The target's defaults first, so that the streams' own codings and the size win.
    cmd += ["-map", "0:v", "-target", target, "-s", size, "-b:v", "%dk" % kbits[0],
            "-aspect", aspect] + (INTERLACED_CODING if interlaced else [])
    for i, a in enumerate(audio):
        cmd += ["-map", "%d:a" % (i + 1), "-c:a:%d" % i, CODECS[a.codec],
                "-ac:a:%d" % i, str(a.channels)]
        if a.codec == "dts":
            cmd += ["-strict", "-2", "-b:a:%d" % i, "768k"]
        elif a.codec != "lpcm":
            default = 192 if a.channels <= 2 else 384
            cmd += ["-b:a:%d" % i, "%dk" % (kbits[1] or default)]
    check_call(cmd + [path])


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
    marks = []
    for c in range(title.chapters):
        centis = int(step * c * 100)
        marks.append("%d:%02d:%02d.%02d" % (centis // 360000, centis // 6000 % 60,
                                           centis // 100 % 60, centis % 100))
    return ",".join(marks)


def author(dest, titlesets, video_format="PAL", work=None):
    """A VIDEO_TS folder under dest, made from the description."""
    work = work or dest + "-work"
    os.makedirs(work, exist_ok=True)
    rate = 25 if video_format == "PAL" else 30000 / 1001.0
    full_size = "720x576" if video_format == "PAL" else "720x480"
    # Every title by its number on the disc: its title set, its number there, itself.
    titles = [(s, t, title) for s, ts in enumerate(titlesets)
              for t, title in enumerate(ts["titles"], 1)]
    streams, jobs = {}, []
    joined = {n for _, _, title in titles for n in title.copy_of + title.cells_of}
    for number, (s, t, title) in enumerate(titles, 1):
        ts = titlesets[s]
        if title.copy_of or title.cells_of:
            check_made_of(titlesets, titles, number)
            continue
        streams[number] = os.path.join(work, "ts%d-title%d.mpg" % (s + 1, t))
        jobs.append((streams[number], number, title, ts))
    subpicture_sizes = {ts.get("size", full_size) for _, _, title, ts in jobs
                        if ts.get("subpictures")}
    images = {size: subpicture_image(work, size) for size in subpicture_sizes}

    def make(job):
        path, number, title, ts = job
        size = ts.get("size", full_size)
        program_stream(path, title.seconds, ts["audio"], size,
                       "25" if rate == 25 else "30000/1001", ts.get("picture", "testsrc"),
                       ts.get("aspect", "4:3"), ts.get("kbits", (2000, None)),
                       grey_level(number), title.piece, number in joined)
        add_subpictures(path, title.seconds, len(ts.get("subpictures", [])), images.get(size),
                        video_format)

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        list(pool.map(make, jobs))
    xml = ['<dvdauthor dest="%s"><vmgm/>' % dest]
    for s, ts in enumerate(titlesets):
        xml.append('<titleset><titles><video format="%s" aspect="%s"/>'
                   % (video_format.lower(), ts.get("aspect", "4:3")))
        for a in ts["audio"]:
            xml.append('<audio lang="%s"/>' % a.lang if a.lang else "<audio/>")
        for lang in ts.get("subpictures", []):
            xml.append('<subpicture lang="%s"/>' % lang if lang else "<subpicture/>")
        for number, (set_index, _, title) in enumerate(titles, 1):
            if set_index == s:
                xml.append("<pgc>%s</pgc>" % "".join(
                    '<vob file="%s" chapters="%s"/>' % (streams[n], chapter_marks(titles[n - 1][2]))
                    for n in title.copy_of or title.cells_of or (number,)))
        xml.append("</titles></titleset>")
    xml.append("</dvdauthor>")
    xml_path = os.path.join(work, "dvd.xml")
    with open(xml_path, "w") as f:
        f.write("".join(xml))
    check_call(["dvdauthor", "-x", xml_path], env=dict(os.environ, VIDEO_FORMAT=video_format))
    folder = os.path.join(dest, "VIDEO_TS")
    for s, ts in enumerate(titlesets):
        if ts.get("size") in HALF_SIZES:
            mark_half_size(folder, s + 1)
    for number, (s, t, title) in enumerate(titles, 1):
        if title.cells_of:
            check_shared(folder, s + 1, t, [titles[n - 1][1] for n in title.cells_of])
    return folder


def check_made_of(titlesets, titles, number):
    """A title made of others takes titles with streams of their own, of its
    title set's streams: their cells from its own title set, a copy of them
    from another."""
    s, _, title = titles[number - 1]
    for n in title.copy_of or title.cells_of:
        if not 1 <= n <= len(titles) or titles[n - 1][2].copy_of or titles[n - 1][2].cells_of:
            sys.exit("title %d: title %d has no stream of its own" % (number, n))
        other = titlesets[titles[n - 1][0]]
        if any(other.get(k) != titlesets[s].get(k)
               for k in ("audio", "subpictures", "picture", "size", "aspect")):
            sys.exit("title %d: title %d's streams are not its title set's" % (number, n))
        if bool(title.cells_of) != (titles[n - 1][0] == s):
            sys.exit("title %d: title %d is %s title set" % (
                number, n, "in another" if title.cells_of else "in its own"))


# The tables of a title set's .IFO that the checks below read; offsets as
# the DVD-Video format sets them, checked against the file.
SECTOR = 2048
PTT_TABLE, CHAIN_TABLE = 0xC8, 0xCC
CELL_PLAYBACK, CELL_POSITION = 0xE8, 0xEA
PLAYBACK_ENTRY, POSITION_ENTRY = 24, 4


def get(data, at, size):
    if at < 0 or at + size > len(data):
        sys.exit("the table points past the file's end (%d of %d bytes)" % (at + size, len(data)))
    return int.from_bytes(data[at:at + size], "big")


def table(vts, field):
    return get(vts, field, 4) * SECTOR


def chain_of_title(vts, ttn):
    """The number of the program chain of the set's title ttn's first chapter."""
    ptt = table(vts, PTT_TABLE)
    if not 1 <= ttn <= get(vts, ptt, 2):
        sys.exit("the title set has no title %d" % ttn)
    return get(vts, ptt + get(vts, ptt + 8 + 4 * (ttn - 1), 4), 2)


def chain_at(vts, pgcn):
    chains = table(vts, CHAIN_TABLE)
    if not 1 <= pgcn <= get(vts, chains, 2):
        sys.exit("the title set has no program chain %d" % pgcn)
    return chains + get(vts, chains + 8 + 8 * (pgcn - 1) + 4, 4)


def cells(vts, pgcn):
    """Where each cell's playback entry and position entry stand, in order."""
    pgc = chain_at(vts, pgcn)
    count = get(vts, pgc + 3, 1)
    playback = pgc + get(vts, pgc + CELL_PLAYBACK, 2)
    position = pgc + get(vts, pgc + CELL_POSITION, 2)
    get(vts, playback + PLAYBACK_ENTRY * count - 1, 1)
    get(vts, position + POSITION_ENTRY * count - 1, 1)
    return [(playback + PLAYBACK_ENTRY * c, position + POSITION_ENTRY * c) for c in range(count)]


def check_shared(folder, vts_number, ttn, sources):
    """That the set's title ttn plays the cells of the set's titles sources, as
    dvdauthor 0.7.2 authors it (a later one might copy the streams instead)."""
    with open(os.path.join(folder, "VTS_%02d_0.IFO" % vts_number), "rb") as f:
        vts = f.read()

    # Each cell's time, sectors and ids; how a chain joins a cell to the one
    # before it (seamless or not) is the chain's own.
    def entries(n):
        return [(vts[p + 4:p + PLAYBACK_ENTRY], vts[q:q + POSITION_ENTRY])
                for p, q in cells(vts, chain_of_title(vts, n))]
    if entries(ttn) != [e for n in sources for e in entries(n)]:
        sys.exit("VTS %d title %d: dvdauthor gave it cells of its own, not those of titles %r"
                 % (vts_number, ttn, sources))


# Frame sizes whose code dvdauthor 0.7.2 writes as that of the full height
# (352x576, 352x480): the title set's video attributes get the half height's.
HALF_SIZES = ("352x288", "352x240")
VIDEO_ATTRIBUTES = 0x200


def mark_half_size(folder, vts_number):
    for extension in ("IFO", "BUP"):
        path = os.path.join(folder, "VTS_%02d_0.%s" % (vts_number, extension))
        with open(path, "r+b") as f:
            f.seek(VIDEO_ATTRIBUTES + 1)
            attributes = f.read(1)[0]
            f.seek(VIDEO_ATTRIBUTES + 1)
            f.write(bytes([attributes | 3 << 2]))


# Titles whose chapters and episodes tell themselves apart: every frame
# carries its number in the title, its chapter and its episode, so a test
# can tell where a conversion starts and ends and where each chapter lands.
#
#     python3 discs.py chapters5 DEST      a film title of five chapters of
#                                          3, 5, 4, 6 and 4 s, one VOB
#     python3 discs.py chapters12 DEST     a title of twelve chapters of 3:01
#                                          to 3:23 in one VOB: chapters long
#                                          and alike, but no episodes
#     python3 discs.py episodes-in-title DEST
#                                          a series in ONE title: six episodes
#                                          of 3:05 to 3:40, each its own VOB
#                                          (own VOB id), of two or three
#                                          chapters (see EPISODES_IN_TITLE)
#     python3 discs.py episodes-in-title-short DEST
#                                          the same with episodes of 10 to 15
#                                          s, under grain, at a disc's rates
#
# The picture: two rows of CODE_BITS blocks across its top, the frame's code
# (bit k the k-th block, white for 1 in the upper row and for 0 in the lower,
# so a reader compares the two rows and needs no threshold): the frame's
# number in the title (counted from 0), its chapter in the title (from 1)
# and its episode (from 1; 0 in a title of one VOB). Below them the same as
# large figures, "E2 C05", and a ground of the episode's grey (the chapter's
# in a title of one VOB). The sound: a tone of the episode's own (440 to 990
# Hz for episodes 1 to 6, 330 Hz in a title of one VOB), silent for the
# first TONE_GAP s of every chapter, so that the step into the tone marks a
# known frame, the chapter's TONE_GAP * 25th.
# Each chapter is encoded on its own and the episode's chapters joined into
# one stream, so every chapter starts a GOP of its own and dvdauthor's cells
# begin exactly at the chapters' marks.
FRAME_BITS, CHAPTER_BITS, EPISODE_BITS = 16, 4, 3
CODE_BITS = FRAME_BITS + CHAPTER_BITS + EPISODE_BITS
TONE_GAP, TONE_STEP = 0.2, 110
GOP = 15  # frames, as ffmpeg's pal-dvd target writes them
# The short titles at a disc's rates, as series-short, for converting with the
# real VLC; the long ones small and quick, but with sound of 64 kbit/s: at 32
# a pack holds half a second of it, and ffmpeg's DVD mux then starts a VOBU
# at only some GOPs, so that dvdauthor's cells miss the chapters' marks
# (measured on chapters5: cells of 3, 5.6, 4, 4.2 and 5.2 s).
LONG = dict(QUICK, kbits=(100, 64))
CHAPTERS5 = dict(GRAINY, vobs=[(3, 5, 4, 6, 4)], episodes=False)
CHAPTERS12 = dict(LONG, vobs=[(181, 203, 187, 195, 183, 199, 191, 185, 201, 189, 197, 193)],
                  episodes=False)
# The episodes' lengths lie within 25 % of their median, as a series' do.
EPISODES_IN_TITLE = dict(LONG, vobs=[(90, 95), (60, 70, 70), (100, 90), (65, 75, 70), (95, 100),
                                     (70, 80, 70)], episodes=True)
EPISODES_IN_TITLE_SHORT = dict(GRAINY, vobs=[(4, 6), (3, 4, 5), (6, 8), (5, 6), (4, 5, 6),
                                             (6, 7)], episodes=True)
CODED = {"chapters5": CHAPTERS5, "chapters12": CHAPTERS12,
         "episodes-in-title": EPISODES_IN_TITLE,
         "episodes-in-title-short": EPISODES_IN_TITLE_SHORT}


def chapter_tone(episode):
    return TONE_STEP * (episode + 3)


def frame_code(frame, chapter, episode):
    return frame | chapter << FRAME_BITS | episode << (FRAME_BITS + CHAPTER_BITS)


def split_code(code):
    """(frame, chapter, episode) of a frame's code."""
    return (code & (1 << FRAME_BITS) - 1, code >> FRAME_BITS & (1 << CHAPTER_BITS) - 1,
            code >> (FRAME_BITS + CHAPTER_BITS))


def code_rows(width, height):
    """Where the code's blocks stand: each block's width, each row's height."""
    return width // CODE_BITS, height // 7


def read_frame_code(gray, width, height):
    """(frame, chapter, episode) from a frame's grey pixels (one byte each,
    row by row), None where a block's two rows do not differ clearly."""
    block, row = code_rows(width, height)
    code = 0
    for k in range(CODE_BITS):
        x0, x1 = k * block + block // 4, k * block + block * 3 // 4
        means = []
        for top in (row // 5, row + row // 5):
            rows = range(top, top + row * 3 // 5)
            means.append(sum(sum(gray[y * width + x0:y * width + x1]) for y in rows) /
                         float((x1 - x0) * len(rows)))
        if abs(means[0] - means[1]) < 60:
            return None
        code |= (means[0] > means[1]) << k
    return split_code(code)


# The segments of a figure drawn 5 wide and 9 high in units: x, y, w, h.
SEGMENTS = {"a": (0, 0, 5, 1), "b": (4, 0, 1, 5), "c": (4, 4, 1, 5), "d": (0, 8, 5, 1),
            "e": (0, 4, 1, 5), "f": (0, 0, 1, 5), "g": (0, 4, 5, 1)}
FIGURES = {"0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg",
           "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg", "E": "adefg", "C": "adef",
           " ": ""}


def figure_boxes(text, width, height):
    """drawbox filters that write text large in the middle of the picture."""
    unit = width // 48
    step = 7 * unit
    left = (width - step * len(text)) // 2
    top = height // 2 - unit
    boxes = ["drawbox=x=%d:y=%d:w=%d:h=%d:color=black:t=fill" % (
        left - unit, top - unit, step * len(text) + unit, 11 * unit)]
    for i, letter in enumerate(text):
        for segment in FIGURES[letter]:
            x, y, w, h = SEGMENTS[segment]
            boxes.append("drawbox=x=%d:y=%d:w=%d:h=%d:color=white:t=fill" % (
                left + i * step + x * unit, top + y * unit, w * unit, h * unit))
    return boxes


def code_boxes(first_code, width, height):
    """drawbox filters that write each frame's code, first_code plus the
    frame's number in the stream, as blocks (commas kept out of the
    expressions, which would need escaping)."""
    block, row = code_rows(width, height)
    boxes = ["drawbox=x=0:y=0:w=%d:h=%d:color=black:t=fill" % (width, 2 * row)]
    for k in range(CODE_BITS):
        bit = "(floor((n+%d)/%d)-2*floor((n+%d)/%d))" % (first_code, 1 << k, first_code,
                                                          1 << (k + 1))
        boxes.append("drawbox=x=%d:y=0:w=%d:h=%d:color=white:t=fill:enable='%s'" % (
            k * block, block, row, bit))
        boxes.append("drawbox=x=%d:y=%d:w=%d:h=%d:color=white:t=fill:enable='1-%s'" % (
            k * block, row, block, row, bit))
    return boxes


def encode_chapter(path, seconds, streams, first_frame, chapter, episode):
    """One chapter's MPEG-2 program stream, its sound ending with its last
    whole frame so that the next chapter follows without overlap."""
    size = streams.get("size", "720x576")
    width, height = (int(v) for v in size.split("x"))
    level = grey_level(episode or chapter)
    video = ["color=c=0x%02x%02x%02x:size=%s:rate=25:duration=%g" % (level, level, level, size,
                                                                       seconds)]
    if streams.get("picture") == "grain":
        video.append("noise=alls=20:allf=t")
    label = ("E%d C%02d" % (episode, chapter)) if episode else "C%02d" % chapter
    video += figure_boxes(label, width, height)
    video += code_boxes(frame_code(first_frame, chapter, episode), width, height)
    kbits = streams.get("kbits", (2000, None))
    cmd = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", ",".join(video)]
    audio = streams["audio"]
    for a in audio:
        samples = int(round(seconds * 48000))
        samples -= samples % AUDIO_FRAME[a.codec]
        cmd += ["-f", "lavfi", "-i", "aevalsrc=exprs=if(lt(t\\,%g)\\,0\\,0.5*sin(2*PI*%d*t)):"
                "s=48000:d=%g,atrim=end_sample=%d,aformat=channel_layouts=%s" % (
                    TONE_GAP, chapter_tone(episode), seconds, samples, LAYOUTS[a.channels])]
    cmd += ["-map", "0:v", "-target", "pal-dvd", "-s", size, "-b:v", "%dk" % kbits[0],
            "-aspect", streams.get("aspect", "4:3")]
    # dvdauthor joins a GOP under 0.4 s to the next one in a VOBU of both, and
    # a chapter's cell would then start inside the chapter before: the last
    # GOP of a chapter gets a whole GOP's frames.
    frames = int(round(seconds * 25))
    if frames > GOP and 0 < frames % GOP < 10:
        cmd += ["-force_key_frames", "%g" % ((frames - GOP) / 25.0)]
    for i, a in enumerate(audio):
        cmd += ["-map", "%d:a" % (i + 1), "-c:a:%d" % i, CODECS[a.codec], "-ac:a:%d" % i,
                str(a.channels), "-b:a:%d" % i, "%dk" % (kbits[1] or 192)]
    check_call(cmd + [path])


def seconds_mark(seconds):
    centis = int(round(seconds * 100))
    return "%d:%02d:%02d.%02d" % (centis // 360000, centis // 6000 % 60, centis // 100 % 60,
                                  centis % 100)


def author_coded(dest, disc, video_format="PAL", work=None):
    """A VIDEO_TS folder of one title, one <vob> for each of disc["vobs"]
    (the chapters' seconds), made of chapters encoded on their own."""
    if video_format != "PAL" or any(a.codec != "mp2" for a in disc["audio"]):
        sys.exit("coded titles are PAL with MPEG sound")
    work = work or dest + "-work"
    os.makedirs(work, exist_ok=True)
    chapters, frame, number = [], 0, 0
    for v, seconds in enumerate(disc["vobs"]):
        for s in seconds:
            number += 1
            path = os.path.join(work, "vob%d-chapter%d.mpg" % (v + 1, number))
            chapters.append((v, path, s, frame, number))
            frame += int(round(s * 25))
    if number >= 1 << CHAPTER_BITS or frame >= 1 << FRAME_BITS or \
            len(disc["vobs"]) >= 1 << EPISODE_BITS:
        sys.exit("the title is too long for the frames' code")
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        list(pool.map(lambda c: encode_chapter(c[1], c[2], disc, c[3], c[4],
                                               c[0] + 1 if disc["episodes"] else 0), chapters))
    vobs = []
    for v, seconds in enumerate(disc["vobs"]):
        listing = os.path.join(work, "vob%d.txt" % (v + 1))
        with open(listing, "w") as f:
            f.write("".join("file '%s'\nduration %g\n" % (os.path.abspath(path), s)
                            for c, path, s, _, _ in chapters if c == v))
        vob = os.path.join(work, "vob%d.mpg" % (v + 1))
        check_call(["ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", listing,
                    "-map", "0:v", "-map", "0:a", "-c", "copy", "-f", "dvd", "-muxrate", "10080k",
                    "-packetsize", "2048", vob])
        marks = [sum(seconds[:c]) for c in range(len(seconds))]
        vobs.append('<vob file="%s" chapters="%s"/>' % (vob, ",".join(map(seconds_mark, marks))))
    xml = ['<dvdauthor dest="%s"><vmgm/><titleset><titles><video format="pal" aspect="%s"/>'
           % (dest, disc.get("aspect", "4:3"))]
    xml += ['<audio lang="%s"/>' % a.lang if a.lang else "<audio/>" for a in disc["audio"]]
    xml.append("<pgc>%s</pgc></titles></titleset></dvdauthor>" % "".join(vobs))
    xml_path = os.path.join(work, "dvd.xml")
    with open(xml_path, "w") as f:
        f.write("".join(xml))
    check_call(["dvdauthor", "-x", xml_path], env=dict(os.environ, VIDEO_FORMAT="PAL"))
    folder = os.path.join(dest, "VIDEO_TS")
    if disc.get("size") in HALF_SIZES:
        mark_half_size(folder, 1)
    return folder


DISCS.update(CODED)
AUTHORS = {name: author_coded for name in CODED}
__doc__ += """
    python3 discs.py chapters5 DEST     a title of five chapters, one VOB
    python3 discs.py chapters12 DEST    a title of twelve long chapters, one VOB
    python3 discs.py episodes-in-title DEST
                                        six episodes in one title, a VOB each
    python3 discs.py episodes-in-title-short DEST
                                        the same with episodes of seconds
    (each frame names its title frame, chapter and episode: see CODE_BITS)
"""
# The picture discs: 12 s of moving pictures, interlaced, progressive or
# telecined, one title each, for what a conversion makes of their fields:
#
#   interlaced-pal    25 fps, each frame two fields 1/50 s apart, top first
#   interlaced-ntsc   29.97 fps, the fields 1/59.94 s apart, top first
#   progressive-pal   25 fps film with fine detail that moves (rolling
#                     credits, a zone plate, lines 3 pixels apart) and lines
#                     that stand still, flagged as PAL film discs are:
#                     progressive frames in a sequence that is not, top
#                     field first
#   telecine-hard     23.976 fps film in 2:3 pulldown, coded as 29.97 fps
#                     interlaced frames (two of five combed)
#   telecine-hard-flagged
#                     the same, each frame's progressive_frame set as its
#                     fields are: on the three whole frames of five, off on
#                     the two that mix film frames (as a careful encoder
#                     flags them, and the only hard telecine a reader of
#                     the flags can tell from video)
#   telecine-soft     the film's 23.976 progressive frames, 29.97 fps in the
#                     sequence header, repeat_first_field on every other
#                     frame (2:3 pulldown by flags, as NTSC film discs are)
#
# truth_source(name) is lavfi's text of the true progressive pictures the
# disc is made of: a frame for each field of the interlaced discs (50 and
# 59.94 fps), the film's frames of the others. Each truth frame carries its
# disc frame's number as a bar code (read_code), n // 2 of truth frame n on
# the interlaced discs and n on the others, so both fields of an interlaced
# frame carry the same; and a white square flashes in the frames in which the
# sound beeps, for sync.
PICTURE_SECONDS = 12
PICTURE_DISCS = {"interlaced-pal": ("PAL", "interlaced"), "interlaced-ntsc": ("NTSC", "interlaced"),
                 "progressive-pal": ("PAL", "progressive"), "telecine-hard": ("NTSC", "hard"),
                 "telecine-hard-flagged": ("NTSC", "hard"), "telecine-soft": ("NTSC", "soft")}
# The hard telecines whose whole frames are flagged progressive.
FLAGGED_PULLDOWN = ("telecine-hard-flagged",)
PICTURE_RATES = {"PAL": "25", "NTSC": "30000/1001"}
FILM_RATE = "24000/1001"
PICTURE_FONT = "/usr/share/wine/fonts/tahomabd.ttf"  # fonts-wine
CREDITS_FONT = "/usr/share/wine/fonts/tahoma.ttf"
BEEP = 1000
# Where the bar code stands (x, y, width, height): a black strip with a
# white block of 20 x 20 for each bit that is set, lowest bit first.
BAR_CODE_BITS = 11
CODE_BOX = (112, 12, 24 * BAR_CODE_BITS + 8, 28)
FLASH_BOX = (24, 12, 64, 64)
CREDITS = ("Directed by  Anna Maria Quellborn", "Written by  Jean-Yves Tarrasque",
           "Camera  Hiroko Vantwell-Asari", "Editor  Zofia Wrzosińska-Pell", "Music  Ólöf Brandvik",
           "Sound  Mehmet Özkarlı", "Costumes  Grace O Mullane", "Lights  Bjørn Kvarstedt",
           "Grip  Pierre-Loïc Duchâtel", "Colour  Nadia Benzaroual",
           "Titles  Tesmora Test Pictures",
           "Thanks to  everyone who held the boom")


def picture_rates(name):
    """The disc's frame rate, the truth's, and the rate its frames' codes count."""
    standard, kind = PICTURE_DISCS[name]
    disc = PICTURE_RATES[standard]
    if kind == "interlaced":
        return disc, "50" if standard == "PAL" else "60000/1001", disc
    if kind == "progressive":
        return disc, disc, disc
    return disc, FILM_RATE, FILM_RATE


def flash_frames(code_rate):
    """The flashes as frame counts of the code's rate: every period frames from
    first on, for length frames (about every 2 s from 0.5 s, for 0.1 s)."""
    num, den = (int(v) for v in (code_rate + "/1").split("/")[:2])
    return int(2.0 * num / den + 0.5), int(0.5 * num / den + 0.5), int(0.1 * num / den + 0.5)


def picture_scene(size, rate, seconds, code_div, code_rate, detail):
    """lavfi's text: a pan over a still of the Mandelbrot set (up to 320
    pixels a second across and 165 down, as a camera pans), a bar that
    bounces from side to side, a ticker, the bar code of floor(n / code_div)
    and the flash; with detail the fine detail too."""
    width, height = (int(v) for v in size.split("x"))
    code = "floor(n/%d)" % code_div
    period, first, length = flash_frames(code_rate)
    flash = "lt(mod(%s-%d\\,%d)\\,%d)*gte(%s\\,%d)" % (code, first, period, length, code, first)
    graph = ["mandelbrot=s=3200x2560:rate=%s:start_x=-0.743643887037151:start_y=0.131825904205330:"
             "start_scale=0.005:end_scale=0.005:maxiter=600:outer=normalized_iteration_count:"
             "inner=period,trim=end_frame=1,scale=1600:1280:flags=area,format=yuv420p,"
             "loop=loop=-1:size=1,setpts=N/(%s)/TB,"
             "crop=%d:%d:x='440+400*sin(t*0.8)':y='350+300*sin(t*0.55+1)'[ground]"
             % (rate, rate, width, height),
             "color=c=0xE8E040:s=40x260:rate=%s[bar]" % rate]
    scene = "[ground][bar]overlay=x='abs(mod(t*480\\,2*(W-w))-(W-w))':y=150:shortest=1"
    if detail:
        graph += ["color=c=gray:s=192x192:rate=%s,format=yuv420p,geq=lum='128+100*cos(0.004*("
                  "(X-96)*(X-96)+(Y-96)*(Y-96))-T*4)':cb=128:cr=128[zone]" % rate,
                  "color=c=gray:s=192x112:rate=%s,format=yuv420p,geq=lum='if(eq(mod(Y+N\\,3)\\,0)"
                  "+eq(mod(X\\,8)\\,0)\\,230\\,20)':cb=128:cr=128[grid]" % rate,
                  "color=c=gray:s=192x48:rate=%s,format=yuv420p,geq=lum='if(mod(Y\\,2)\\,200\\,40)'"
                  ":cb=128:cr=128[lines]" % rate]
        graph.append(scene + "[a]")
        graph.append("[a][zone]overlay=x=500:y=48:shortest=1[b]")
        graph.append("[b][grid]overlay=x=500:y=256:shortest=1[c]")
        scene = "[c][lines]overlay=x=500:y=376:shortest=1"
        rolled = height + 30 * len(CREDITS)
        for i, line in enumerate(CREDITS):
            scene += (",drawtext=fontfile=%s:text='%s':fontsize=20:fontcolor=white:x=40:"
                      "y='h-mod(t*50\\,%d)+%d'" % (CREDITS_FONT, line, rolled, 30 * i))
    scene += (",drawtext=fontfile=%s:text='Tesmora picture test  0123456789  the quick brown fox':"
              "fontsize=44:fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=6:"
              "x='w-mod(t*180\\,w+tw)':y=h-86" % PICTURE_FONT)
    x, y, w, h = CODE_BOX
    scene += ",drawbox=x=%d:y=%d:w=%d:h=%d:color=black:t=fill" % (x, y, w, h)
    for k in range(BAR_CODE_BITS):
        scene += (",drawbox=x=%d:y=%d:w=20:h=20:color=white:t=fill:enable='mod(floor(%s/%d)\\,2)'"
                  % (x + 8 + 24 * k, y + 4, code, 2 ** k))
    x, y, w, h = FLASH_BOX
    scene += ",drawbox=x=%d:y=%d:w=%d:h=%d:color=black:t=fill" % (x, y, w, h)
    scene += ",drawbox=x=%d:y=%d:w=%d:h=%d:color=white:t=fill:enable='%s'" % (x, y, w, h, flash)
    graph.append(scene + ",trim=duration=%g" % seconds)
    return ";".join(graph)


def truth_source(name, seconds=PICTURE_SECONDS):
    """lavfi's text of the disc's true progressive frames."""
    standard, kind = PICTURE_DISCS[name]
    _, truth, code_rate = picture_rates(name)
    size = "720x576" if standard == "PAL" else "720x480"
    return picture_scene(size, truth, seconds, 2 if kind == "interlaced" else 1, code_rate,
                         kind == "progressive")


def beep_source(name, seconds, tone):
    """lavfi's text of the sound: a quiet 440 Hz, and a beep while the square flashes."""
    _, _, code_rate = picture_rates(name)
    period, first, length = flash_frames(code_rate)
    frame = "t*(%s)" % code_rate
    beep = "0.5*sin(2*PI*%d*t)*lt(mod(%s-%d\\,%d)\\,%d)*gte(%s\\,%d)" % (
        tone, frame, first, period, length, frame, first)
    wave = "0.05*sin(2*PI*440*t)+" + beep
    return "aevalsrc='%s|%s':s=48000:d=%g" % (wave, wave, seconds)


def read_code(gray, width, height):
    """The bar codes of the top field's and of the bottom field's lines of a
    frame, from its CODE_BOX cut out in grey (width x height bytes)."""
    codes = []
    for row in (10, 11):  # CODE_BOX starts on an even line
        value = 0
        for k in range(BAR_CODE_BITS):
            at = row * width + 8 + 24 * k + 6
            if sum(gray[at:at + 8]) > 8 * 128:
                value |= 1 << k
        codes.append(value)
    return tuple(codes)


def whole_in_pulldown(frame):
    """Whether frame (in display order) of a hard telecine holds both fields
    of one film frame: of every five, AA BB BC CD DD, the first two and the
    last."""
    return frame % 5 not in (2, 3)


def encode_picture(path, seconds, audio, size, name, aspect, kbits):
    """The picture disc's program stream: its video made from the truth,
    flagged as the disc's kind wants, and the beeps."""
    standard, kind = PICTURE_DISCS[name]
    disc_rate, _, _ = picture_rates(name)
    fields = {"interlaced": "tinterlace=interleave_top",
              "hard": "telecine=first_field=top:pattern=23"}
    video = path + ".m2v"
    cmd = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", truth_source(name, seconds)]
    if kind in fields:
        cmd += ["-vf", fields[kind], "-flags", "+ilme+ildct", "-top", "1"]
    cmd += ["-c:v", "mpeg2video", "-b:v", "%dk" % kbits[0], "-maxrate", "9000k",
            "-bufsize", "1835k",
            "-g", "12" if standard == "PAL" or kind == "soft" else "15", "-bf", "2",
            "-aspect", aspect, "-f", "mpeg2video", video]
    check_call(cmd)
    with open(video, "rb") as f:
        stream = f.read()
    if kind == "soft":
        stream = mpeg2_flags.edit(stream, mpeg2_flags.FRAME_RATE_CODES[disc_rate], 0,
                                  mpeg2_flags.soft_telecine)
    elif kind == "progressive":
        stream = mpeg2_flags.edit(stream, None, 0, lambda display: dict(top_field_first=1))
    elif name in FLAGGED_PULLDOWN:
        stream = mpeg2_flags.edit(stream, None, None, lambda display: dict(
            progressive_frame=int(whole_in_pulldown(display))))
    with open(video, "wb") as f:
        f.write(stream)
    # From the elementary stream ffmpeg stamps each picture by its fields,
    # the first shown a frame or so after the first decoded: the sound is
    # moved by as much, so that the beeps sound with the flashes.
    sound = beep_source(name, seconds, audio[0].tone)
    mux_picture(path, video, sound, kbits[1] or 192, 0.0)
    start = {}
    for media in ("video", "audio"):
        start[media] = float(check_call(["ffprobe", "-v", "error", "-select_streams", media[0],
                                         "-show_entries", "stream=start_time", "-of", "csv=p=0",
                                         path]).stdout.split(b",")[0])
    mux_picture(path, video, sound, kbits[1] or 192, start["video"] - start["audio"])
    os.remove(video)


def mux_picture(path, video, sound, audio_kbits, delay):
    check_call(["ffmpeg", "-v", "error", "-y", "-fflags", "+genpts", "-f", "mpegvideo",
                "-i", video, "-itsoffset", "%.6f" % delay, "-f", "lavfi", "-i", sound,
                "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "mp2",
                "-b:a", "%dk" % audio_kbits, "-f", "dvd", "-muxrate", "10080k",
                "-packetsize", "2048", path])


for _name, (_standard, _kind) in PICTURE_DISCS.items():
    DISCS[_name] = [{"audio": [Audio("mp2", 2, "en", BEEP)], "subpictures": [], "picture": _name,
                     "kbits": (6000, 192), "titles": [Title(PICTURE_SECONDS)]}]
    STANDARDS[_name] = _standard


# A series whose picture is interlaced: the series disc's titles, each frame
# coded as two fields, top first, as interlaced-pal's are (a flat grey has
# no motion to comb, and its flags are what a reader tells the picture by).
__doc__ += """
    python3 discs.py series-interlaced DEST
                                        the series disc with its picture interlaced
"""
INTERLACED_PICTURES = {"grey-interlaced": "grey"}
INTERLACED_CODING = ["-flags", "+ilme+ildct", "-top", "1"]
DISCS["series-interlaced"] = series((185, 200, 215, 230), 60, 10,
                                    dict(QUICK, picture="grey-interlaced"))


def main():
    if len(sys.argv) == 3 and sys.argv[1] in DISCS:
        dest = sys.argv[2]
        shutil.rmtree(dest, ignore_errors=True)
        shutil.rmtree(dest + "-work", ignore_errors=True)
        make = AUTHORS.get(sys.argv[1], author)
        print(make(dest, DISCS[sys.argv[1]], STANDARDS.get(sys.argv[1], "PAL")))
        shutil.rmtree(dest + "-work")
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
