#!/usr/bin/env python3
"""Tesmora's VLC command lines, run by the real VLC.

The texts come from the program's own window code (vlc_texts.exe on Wine),
are split by Windows' rules (split_args.exe: CommandLineToArgvW), get only
their paths mapped to Linux ones, and run in the Linux VLC with headless
options. ffprobe then checks each output file.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(REPO, "scripts", "wine-run.sh")
sys.path.insert(0, os.path.join(REPO, "tests", "media"))
import discs  # noqa: E402
import picture_measure  # noqa: E402

WIN_VIDEO = "C:\\Videos\\Film.mpg"
WIN_MISSING = "C:\\Videos\\Missing.mpg"  # no such file on the Linux side either
WIN_SUBBED = "C:\\Videos\\Subtitled.mpg"  # dark picture, one audio track, one subtitle
# Names in any script, as the program runs with UTF-8 as its code page.
SCRIPTS = "\u0141\u00f3d\u017a \u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u0416\u0451\u043b\u0442\u044b\u0439 \u65e5\u672c\u8a9e \U0001F600"
WIN_UNICODE = "C:\\Videos\\" + SCRIPTS + ".mpg"
UNICODE_PROFILE = "C:\\Users\\\u0141ukasz \u0396\u03c9\u03ae \u674e \U0001F600"
# D: holds the case's disc (two titles, unless said otherwise); E: one subtitled title.
WIN_DVDS = ("dvdsimple:///D:", "dvdsimple:///E:")
PROFILE = "C:\\Users\\user"
ODD_PROFILE = "C:\\Users\\Anna Maria, O'Neil {1}"
# Linux profile folders whose names hold the pairs VLC unescapes, "\\'" and
# "\\\\": one quoted with \\" (it has a blank and an apostrophe), one plain.
PAIRS_QUOTED = "o\\'t Hooft\\\\x"
PAIRS_PLAIN = "c\\\\d\\\\\\e"
TITLE_SECONDS = {1: 2.0, 2: 4.0}
FILM_SECONDS = 3.0
# Longer than the film: a 3 s DVD title came out of the H.264 methods here
# without any picture (VLC also loses a title's last second); 5 s is enough.
SUBBED_SECONDS = 5.0
LOW, HIGH = discs.LOW, discs.HIGH  # the tones of audio tracks 0 and 1
# The sample disc: titles of 4, 6 and 8 s in one title set, tones LOW then HIGH.
SAMPLE_SECONDS = {n + 1: t.seconds for n, t in enumerate(discs.SAMPLE[0]["titles"])}
# Two title sets whose audio codings differ, in both orders: titles 1 and 2
# (2 chapters) in the first set, AC-3 then MPEG-1; title 3 in the second,
# MPEG-1, LPCM and AC-3.
MID, TOP, PEAK = 660, 1500, 2200
TWO_SETS = [
    {"audio": [discs.Audio("ac3", 6, "de", LOW), discs.Audio("mp2", 2, "en", HIGH)],
     "titles": [discs.Title(3), discs.Title(5, 2)]},
    {"audio": [discs.Audio("mp2", 2, "fr", MID), discs.Audio("lpcm", 2, "it", PEAK),
               discs.Audio("ac3", 2, None, TOP)],
     "titles": [discs.Title(4)]},
]
# The program's names of the codings.
CODING_NAMES = {"ac3": "AC-3", "mp2": "MPEG-1", "lpcm": "LPCM", "dts": "DTS"}
TWO_SETS_SECONDS = {1: 3.0, 2: 5.0, 3: 4.0}
PAL_SIZE, NTSC_SIZE = (720, 576), (720, 480)
MP4 = "mov,mp4,m4a,3gp,3g2,mj2"  # ffprobe's name of an MP4


def case(name, method, video=True, title=0, audio=0, sub=0, pal=1, ac3=0, clicks="",
         profile=PROFILE, drive=1, expect=None, linux_profile=None, disc="dvd", read=None):
    """linux_profile: a folder name; the profile is then that Linux folder itself.
    disc: the disc in D:, "dvd", "sample", "two-sets" or "empty".
    read: whether the texts are composed as after a read of the disc in the
    chosen drive, which the program does as soon as a drive is chosen; by
    default for the MP4 methods' DVD titles, whose texts then end each title
    before its last VOBU."""
    if video is True:
        video = WIN_VIDEO
    if read is None:
        read = not video and method in (2, 3)
    return dict(name=name, method=method, video=video or "", drive=drive,
                title=title, audio=audio, sub=sub, pal=pal, ac3=ac3, clicks=clicks,
                profile=profile, expect=expect or {}, linux_profile=linux_profile,
                disc=disc, read=read)


def both_tones(seconds):
    return dict(audio=[("mp2", LOW), ("mp2", HIGH)], seconds=seconds)


def frames(*titles):
    return int(sum(TITLE_SECONDS[t] for t in titles) * 25)


# expect: container, video (codec, size), audio [(codec, tone)], seconds, fps,
# frames (of video), burned (the subtitle drawn into the picture or not);
# holds/lacks: a piece of the command line.
# VLC's DVD reader here drops about the last second of a title (100 video
# frames of title 2 give 90, with 3 s of its 4 s of audio), so lengths may
# fall short by 1.3 s and frame counts by 20 %: enough to tell one title from
# two, and a single audio track from both interleaved at twice the length.
CASES = [
    # The file source.
    case("file-m0", 0, audio=3, sub=2,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), **both_tones(FILM_SECONDS))),
    case("file-m1-pal", 1, pal=1,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), fps="25/1",
                     audio=[("mp2", LOW)])),
    case("file-m1-ntsc-track1", 1, pal=0, audio=2,
         expect=dict(container="mpeg", video=("mpeg2video", NTSC_SIZE), fps="24000/1001",
                     audio=[("mp2", HIGH)])),
    case("file-m1-open", 1, pal=2,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), audio=[("mp2", LOW)])),
    case("file-m2-pal", 2, pal=1,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", LOW), ("mp2", HIGH)])),
    case("file-m2-ntsc-track0", 2, pal=0, audio=1,
         expect=dict(container="mpeg", video=("h264", NTSC_SIZE), audio=[("mp2", LOW)])),
    case("file-m2-sub0", 2, pal=1, sub=1,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", LOW)])),
    case("file-m3", 3, pal=1,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), fps="25/1",
                     audio=[("mp2", LOW), ("mp2", HIGH)])),
    case("file-m3-track1", 3, pal=0, audio=2,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", HIGH)])),
    case("file-m4", 4, expect=dict(container="mp3", audio=[("mp3", LOW)], seconds=FILM_SECONDS)),
    case("file-m4-track1", 4, audio=2,
         expect=dict(container="mp3", audio=[("mp3", HIGH)], seconds=FILM_SECONDS)),
    # The DVD, title 2 ("#2:0-2:0") unless said otherwise.
    case("dvd-m0-title2", 0, video=False, title=3,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), frames=frames(2),
                     **both_tones(TITLE_SECONDS[2]))),
    # Title 1 alone, not title 2 after it.
    case("dvd-m0-title1", 0, video=False, title=2,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE),
                     frames=frames(1), audio=[("mp2", None), ("mp2", None)])),
    case("dvd-m0-no-title", 0, video=False, title=0,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE),
                     frames=(frames(2), frames(1, 2)))),
    case("dvd-m1-ntsc-track1", 1, video=False, title=3, pal=0, audio=2,
         expect=dict(container="mpeg", video=("mpeg2video", NTSC_SIZE), fps="24000/1001",
                     audio=[("mp2", HIGH)], frames=frames(2))),
    case("dvd-m1-pal", 1, video=False, title=3, pal=1,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), audio=[("mp2", LOW)])),
    case("dvd-m2", 2, video=False, title=3, pal=1,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", LOW), ("mp2", HIGH)])),
    case("dvd-m2-track1-ac3", 2, video=False, title=3, pal=0, audio=2, ac3=1,
         expect=dict(container="mpeg", video=("h264", NTSC_SIZE), audio=[("ac3", HIGH)])),
    case("dvd-m3-track0", 3, video=False, title=3, pal=1, audio=1,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", LOW)])),
    case("dvd-m4", 4, video=False, title=3,
         expect=dict(container="mp3", audio=[("mp3", LOW)], seconds=TITLE_SECONDS[2])),
    case("dvd-m4-track1", 4, video=False, title=3, audio=2,
         expect=dict(container="mp3", audio=[("mp3", HIGH)], seconds=TITLE_SECONDS[2])),
    # Subtitles: burned in only where one is chosen.
    case("sub-m1-none", 1, video=WIN_SUBBED,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), burned=False)),
    case("sub-m1-chosen", 1, video=WIN_SUBBED, sub=1,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), burned=True)),
    # No choice keeps "--sout-all" and writes no "soverlay": the subtitle goes
    # along as a stream of its own.
    case("sub-m2-none", 2, video=WIN_SUBBED,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), burned=False)),
    case("sub-m2-audio-only-chosen", 2, video=WIN_SUBBED, audio=1,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", LOW)], burned=False)),
    case("sub-m3-chosen", 3, video=WIN_SUBBED, sub=1, audio=1,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", LOW)], burned=True)),
    # On a DVD, VLC 3 draws every subtitle in unless told to keep to the chosen.
    case("dvdsub-m1-none", 1, video=False, drive=2, title=2,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), burned=False)),
    case("dvdsub-m1-chosen", 1, video=False, drive=2, title=2, sub=1,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), burned=True)),
    case("dvdsub-m4-chosen", 4, video=False, drive=2, title=2, sub=1,
         expect=dict(container="mp3", audio=[("mp3", LOW)], seconds=SUBBED_SECONDS)),
    case("dvdsub-m2-chosen", 2, video=False, drive=2, title=2, sub=1,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", LOW)], burned=True)),
    # Each option control clicked on a composed text.
    case("deint-m1", 1, pal=1, clicks="deint",
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), audio=[("mp2", LOW)],
                     holds="--sout-transcode-deinterlace")),
    case("deint-m3-dvd", 3, video=False, title=3, clicks="deint",
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), holds="--sout-transcode-deinterlace")),
    case("720p-m3", 3, pal=1, clicks="720p",
         expect=dict(container="mpeg", video=("h264", (1280, 720)), holds="vfilter=canvas{")),
    case("720p-m3-dvd-track1", 3, video=False, title=3, audio=2, clicks="720p",
         expect=dict(container="mpeg", video=("h264", (1280, 720)), audio=[("mp2", HIGH)])),
    case("ac3-m2", 2, pal=1, clicks="ac3",
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("ac3", LOW), ("ac3", HIGH)],
                     holds="acodec=a52,")),
    case("ac3-m3-track0", 3, pal=1, audio=1, clicks="ac3",
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("ac3", LOW)])),
    case("pal-m1-ntsc-to-pal", 1, pal=0, clicks="pal",
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), fps="25/1", holds=",fps=25,")),
    case("pal-m2-pal-to-ntsc", 2, pal=1, clicks="pal,pal",
         expect=dict(container="mpeg", video=("h264", NTSC_SIZE), fps="24000/1001",
                     holds=",fps=23.976,vb=800")),
    case("pal-m3-open", 3, pal=1, clicks="pal",
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), lacks=",fps=")),
    case("all-four-m3", 3, pal=0, clicks="deint,720p,ac3,pal,pal,pal",
         expect=dict(container="mpeg", video=("h264", (1280, 720)), audio=[("ac3", LOW), ("ac3", HIGH)],
                     holds="--sout-transcode-deinterlace")),
    # Output folders whose names plain quotes cannot carry.
    case("odd-m0", 0, profile=ODD_PROFILE,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), holds='\\"')),
    case("odd-m1-dvd", 1, video=False, title=3, profile=ODD_PROFILE,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE))),
    case("odd-m2", 2, profile=ODD_PROFILE, audio=2,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", HIGH)])),
    case("odd-m4", 4, profile=ODD_PROFILE, expect=dict(container="mp3", audio=[("mp3", LOW)])),
    # Linux output folders with the pairs: only the doubled backslashes bring
    # the file to where the path says.
    case("pairs-quoted-m0", 0, linux_profile=PAIRS_QUOTED,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), holds="\\\\'")),
    case("pairs-quoted-m2-dvd", 2, video=False, title=3, linux_profile=PAIRS_QUOTED,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE))),
    case("pairs-plain-m1", 1, linux_profile=PAIRS_PLAIN,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), lacks='\\"')),
    case("pairs-plain-m4", 4, audio=2, linux_profile=PAIRS_PLAIN,
         expect=dict(container="mp3", audio=[("mp3", HIGH)])),
    # A source file and an output folder named in several scripts.
    case("unicode-m0", 0, video=WIN_UNICODE, profile=UNICODE_PROFILE,
         expect=dict(container="mpeg", video=("mpeg2video", PAL_SIZE), **both_tones(FILM_SECONDS))),
    case("unicode-m2-track1", 2, video=WIN_UNICODE, profile=UNICODE_PROFILE, audio=2,
         expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", HIGH)])),
    case("unicode-m4", 4, video=WIN_UNICODE, profile=UNICODE_PROFILE,
         expect=dict(container="mp3", audio=[("mp3", LOW)], seconds=FILM_SECONDS)),
    # Play: the source alone, no vlc://quit.
    case("play-file", "play", expect=dict(play=FILM_SECONDS)),
    case("play-dvd-title2", "play", video=False, title=3, expect=dict(play=TITLE_SECONDS[2])),
]

# Sources VLC cannot read: it still ends with 0 and leaves at most a few
# bytes, which the program's own rule must reject.
CASES += [case("missing-file-m%d" % m, m, video=WIN_MISSING, audio=2 if m == 4 else 0,
               expect=dict(fails=True)) for m in range(5)]
CASES += [case("empty-dvd-m%d" % m, m, video=False, title=3, disc="empty",
               expect=dict(fails=True)) for m in range(5)]


def title_alone(method, seconds, tones, copied, short=1.3):
    """What each method makes of one PAL title with two audio streams of the
    given tones: its length (with "#n:0" VLC would read on into the titles
    after it). copied: the copy's audio streams, None when not looked at."""
    both = [("mp2", tone) for tone in tones]
    return [
        dict(container="mpeg", video=("mpeg2video", PAL_SIZE), **({"audio": copied} if copied else {})),
        dict(container="mpeg", video=("mpeg2video", PAL_SIZE), fps="25/1", audio=both[:1]),
        dict(container="mpeg", video=("h264", PAL_SIZE), audio=both),
        dict(container="mpeg", video=("h264", PAL_SIZE), fps="25/1", audio=both),
        dict(container="mp3", audio=[("mp3", tones[0])]),
    ][method] | dict(seconds=seconds, short=short, holds='#2:0-2:0" ')


# A chosen title in every method's text: title 2 of the sample disc (4, 6 and
# 8 s) and title 2 of the two title sets (3, 5 and 4 s), the last of the
# first set. VLC's MP3 of a DVD title also loses about a chapter at its start
# (measured: 3.9 s of the sample's title 2, of 3 chapters of 2 s).
CASES += [case("sample-m%d-title2" % m, m, video=False, title=3, disc="sample",
               expect=title_alone(m, SAMPLE_SECONDS[2], (LOW, HIGH),
                                  [("mp2", LOW), ("mp2", HIGH)], short=2.5 if m == 4 else 1.3))
          for m in range(5)]
# At the end of the first set, the copy may also declare a stream of the
# next set without a packet in it (seen in 4 of 30 copies side by side), so
# its streams are not counted.
CASES += [case("sets-m%d-title2" % m, m, video=False, title=3, disc="two-sets",
               expect=title_alone(m, TWO_SETS_SECONDS[2], (LOW, HIGH), None,
                                  short=2.8 if m == 4 else 1.3))
          for m in range(5)]


def counted_by_vlc(titleset):
    """A title set's audio streams in the order :audio-track=k counts them:
    VLC 3 counts the streams of other codings (AC-3, LPCM, DTS) ahead of the
    MPEG ones, each kind in the set's order (measured: in a set of MPEG-1,
    AC-3, LPCM, DTS and MPEG-1, k 0 to 4 convert streams 1, 2, 3, 0 and 4).
    Where no MPEG stream comes before another coding, k is stream k."""
    audio = titleset["audio"]
    return [a for a in audio if a.codec != "mp2"] + [a for a in audio if a.codec == "mp2"]


def audio_label(titleset, k):
    """The audio list's item k, naming the stream that :audio-track=k takes."""
    a = counted_by_vlc(titleset)[k]
    return "%d  %s  %s  %dch" % (k, a.lang or "--", CODING_NAMES[a.codec], a.channels)


# :audio-track=k converts one stream, found by its tone: in the first title
# set (AC-3 then MPEG-1) stream k, in the second (MPEG-1, LPCM, AC-3) the
# LPCM, the AC-3 and then the MPEG-1 stream. The audio list's item k must
# name that stream.
CASES += [dict(case("sets-m%d-title%d-track%d" % (m, title - 1, k), m, video=False,
                    title=title, audio=k + 1, disc="two-sets",
                    expect=dict(container="mp3",
                                audio=[("mp3", counted_by_vlc(TWO_SETS[ts])[k].tone)])
                    if m == 4 else
                    dict(container="mpeg", video=("mpeg2video", PAL_SIZE),
                         audio=[("mp2", counted_by_vlc(TWO_SETS[ts])[k].tone)])),
               label=(title - 1, audio_label(TWO_SETS[ts], k)))
          for m, title, ts, k in [(4, 2, 0, 0), (4, 2, 0, 1), (4, 4, 1, 0), (4, 4, 1, 1),
                                  (4, 4, 1, 2), (1, 3, 0, 1), (1, 4, 1, 0)]]
# The two MP4 methods write a real MP4 with AAC (or AC-3) audio, whose audio
# lasts as long as its video: within 0.2 s, but for a DVD title with MPEG
# audio that another title follows. As VLC's reader turns to the next title it
# closes the MPEG audio streams ahead of the video and drops the sound the
# MP4 mux holds while x264 holds back frames: 1.08 to 1.14 s here with x264's
# lookahead off (20 runs), 2.56 to 2.63 s with it. AC-3 or LPCM on the disc
# closes after the video and keeps its end.
# The AC-3 stream alone of that title of the two title sets keeps its end.
CASES += [case("sets-m2-title2-ac3", 2, video=False, title=3, audio=1, disc="two-sets",
               expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", LOW)],
                           sync=0.2))]
# The picture's shape: a circle, round on the display, from discs of both
# standards and aspects and from files of other sizes; every method that
# makes a picture, both PAL states. The DVD sizes stand in VLC's canvas.
SHAPE_DISCS = ("pal43", "pal169", "ntsc43", "ntsc169")
SHAPE_FILES = {"C:\\Videos\\Wide640.mpg": "640x360", "C:\\Videos\\Hd1280.mpg": "1280x720",
               "C:\\Videos\\Pal169.mpg": "720x576"}
SHAPE_SECONDS = 6.0


def shape_case(source, method, pal):
    disc = source in SHAPE_DISCS
    size = (PAL_SIZE if source.startswith("pal") else NTSC_SIZE) if disc else \
        tuple(int(v) for v in SHAPE_FILES[source].split("x"))
    if method in (1, 2):
        size = PAL_SIZE if pal != 0 else NTSC_SIZE
    codec = "h264" if method in (2, 3) else "mpeg2video"
    name = "shape-%s-m%d-%s" % (source if disc else SHAPE_FILES[source], method,
                                "pal" if pal == 1 else "ntsc")
    return case(name, method, video=False if disc else source, title=2 if disc else 0, pal=pal,
                disc=source if disc else "dvd",
                expect=dict(container="mpeg", video=(codec, size), audio=[("mp2", LOW)],
                            round=True))


CASES += [shape_case(d, 0, 1) for d in SHAPE_DISCS]
CASES += [shape_case(source, m, pal) for source in SHAPE_DISCS + tuple(SHAPE_FILES)
          for m in (1, 2, 3) for pal in (1, 0)]


def followed_by_another(c):
    """Title 2 of the sample disc (of 3) and of the two title sets (of 3)."""
    return not c["video"] and c["disc"] in ("sample", "two-sets") and c["title"] == 3


# The titles that end a conversion of a read disc: a title of 5 s of a 16:9
# PAL disc with a second title after it, its sound MPEG-1 Layer II, AC-3 or
# LPCM; the second title is the disc's last. The MP4 methods end each title
# a hair before VLC's reader reaches its last VOBU, where VLC would drop the
# sound the MP4 mux holds (MPEG sound: 1.1 s without); the picture then ends
# at most 1.2 s before the title does (a title whose last VOBU is a whole
# 0.6 s, as the 6 s titles of the sample disc, loses up to 1.24 s).
STOP_SECONDS = 5.0
STOP_DISCS = {"stop-" + codec: [{"audio": [discs.Audio(codec, 2, "en", LOW)], "aspect": "16:9",
                                 "titles": [discs.Title(STOP_SECONDS, 2), discs.Title(STOP_SECONDS)]}]
              for codec in ("mp2", "ac3", "lpcm")}
CASES += [case("%s-m%d-title%d" % (disc, m, title), m, video=False, title=title + 1, disc=disc,
               expect=dict(container="mpeg", video=("h264", PAL_SIZE), audio=[("mp2", LOW)],
                           picture=STOP_SECONDS - 1.2))
          for disc, m, title in [("stop-mp2", 2, 1), ("stop-mp2", 3, 1), ("stop-ac3", 2, 1),
                                 ("stop-lpcm", 2, 1), ("stop-mp2", 2, 2), ("stop-mp2", 3, 2)]]

# The picture discs (12 s each), composed as after the read that choosing
# their drive starts, which sets the PAL and De-int. boxes from the title's
# standard and picture; each output measured against the disc's true
# pictures and held against ffmpeg's conversion of the same disc, made by the
# run (picture_measure.py says what each must show): interlaced video
# deinterlaced in the MP4s, kept interlaced and flagged so in the MPEG-2, at
# its own rate with each frame once; film, soft and hard pulldown flagged
# as such, at 24000/1001 with each film frame once; the hard telecine that
# cannot be told from video, as video; on progressive film, no picture
# option in the text and the SSIM of today's text (the text with the
# picture options taken out). Of methods index 1 to 3, those that another
# case does not stand for.
PICTURE_CASES = [("interlaced-pal", m) for m in (1, 2, 3)] + [("interlaced-ntsc", m) for m in (1, 3)] + \
    [(disc, m) for disc in ("telecine-soft", "telecine-hard-flagged") for m in (1, 2, 3)] + \
    [("telecine-hard", 2), ("progressive-pal", 2), ("progressive-pal", 2, "today")]
PICTURE_OPTIONS = ("--sout-transcode-deinterlace", "--sout-deinterlace-mode=",
                   "--sout-avcodec-interlace")


def picture_case(disc, method, judged=True):
    size = PAL_SIZE if discs.STANDARDS[disc] == "PAL" else NTSC_SIZE
    c = case("%s-m%d%s" % (disc, method, "-today" if judged == "today" else ""), method, video=False,
             title=2, clicks="read", disc=disc, read=True,
             expect=dict(container="mpeg", video=("mpeg2video" if method == 1 else "h264", size),
                         audio=[("mp2", None)]))
    c["judged"] = judged
    return c


CASES += [picture_case(*p) for p in PICTURE_CASES]

for _c in CASES:
    _e = _c["expect"]
    if _c["method"] in (2, 3) and not _e.get("fails"):
        _e["container"] = MP4
        if "audio" in _e:
            _e["audio"] = [("aac" if codec == "mp2" else codec, tone) for codec, tone in _e["audio"]]
        # A title that another follows loses its MPEG sound's end unless the
        # text ends it first, as a read disc's does.
        _e.setdefault("sync", 1.3 if followed_by_another(_c) and not _c["read"] else 0.2)
        if _e.get("fps") == "24000/1001":
            _e["fps"] = "2997/125"  # VLC's 23.976 as the MP4's time scale writes it

# A series disc's episodes in one run: the Episodes item of a disc of
# episodes of 10 to 16 s (the program's minimum of 3 minutes lowered for this
# test alone), method 3's text, one file each, named after the volume label.
EPISODE_SECONDS = {2: 10.0, 3: 12.0, 4: 14.0, 5: 16.0}
EPISODES_CASE = dict(case("episodes-m2", 2, video=False, title=66, disc="series-short", read=True),
                     volume_label="SERIES", episode_minimum=5)

NOTEWORTHY = re.compile(r"(unknown|does not exist|no suitable|deprecated|cannot|failed)", re.I)
HARMLESS = re.compile(r"(PulseAudio|D-Bus|dbus|interface|globalhotkeys|Couldn't find device|"
                      r"Encrypted DVD|Timestamp conversion|convert timestamps|X server|"
                      r"xcb|qt|vdpau|VA-API|libva|video converter)", re.I)


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def check_call(cmd, **kw):
    r = run(cmd, **kw)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), r.stderr.decode(errors="replace")))
    return r


def make_media(work):
    """The discs of the cases (two titles in one set, the sample disc, two title
    sets, a subtitled title, an empty folder, the picture discs and their
    true pictures) and a film, each audio stream a tone of its own."""
    media = os.path.join(work, "media")
    os.makedirs(media)
    tones = [discs.Audio("mp2", 2, "en", LOW), discs.Audio("mp2", 2, "de", HIGH)]
    dvd = os.path.join(media, "dvd")
    sample = os.path.join(media, "sample")
    two_sets = os.path.join(media, "two-sets")
    film = os.path.join(media, "film.mpg")
    subbed = os.path.join(media, "subtitled.mpg")
    jobs = [lambda: discs.author(dvd, [{"audio": tones, "titles": [
                discs.Title(TITLE_SECONDS[1]), discs.Title(TITLE_SECONDS[2])]}]),
            lambda: discs.author(sample, discs.SAMPLE),
            lambda: discs.author(two_sets, TWO_SETS),
            lambda: discs.program_stream(film, FILM_SECONDS, tones),
            lambda: make_subtitled(media, subbed)]
    pictures = sorted({p[0] for p in PICTURE_CASES})
    jobs += [lambda name=name: discs.author(os.path.join(media, name), discs.DISCS[name],
                                            discs.STANDARDS[name]) for name in pictures]
    # The true pictures the outputs are measured against, once for each truth.
    jobs += [lambda name=name: MEASURE.truth(name) for name in pictures]
    with concurrent.futures.ThreadPoolExecutor(len(jobs)) as pool:
        list(pool.map(lambda job: job(), jobs))

    subbed_dvd = os.path.join(media, "dvd-sub")
    xml = os.path.join(media, "dvd-sub.xml")
    with open(xml, "w") as f:
        f.write('<dvdauthor dest="%s"><vmgm/><titleset><titles><audio lang="en"/>'
                '<subpicture lang="en"/><pgc><vob file="%s"/></pgc></titles></titleset>'
                '</dvdauthor>' % (subbed_dvd, subbed))
    check_call(["dvdauthor", "-x", xml], env=dict(os.environ, VIDEO_FORMAT="PAL"))
    shape_jobs = [lambda name=name: discs.author(os.path.join(media, name), discs.DISCS[name],
                                                 discs.STANDARDS[name])
                  for name in SHAPE_DISCS]
    shape_jobs += [lambda win=win, size=size: make_circle_file(media, win, size)
                   for win, size in SHAPE_FILES.items()]
    with concurrent.futures.ThreadPoolExecutor(len(shape_jobs)) as pool:
        shape_files = dict(pool.map(lambda job: job(), shape_jobs[len(SHAPE_DISCS):]))
        list(pool.map(lambda job: job(), shape_jobs[:len(SHAPE_DISCS)]))
    empty_dvd = os.path.join(media, "dvd-empty")
    os.makedirs(os.path.join(empty_dvd, "VIDEO_TS"))
    missing = os.path.join(media, "missing.mpg")
    unicode_film = os.path.join(media, SCRIPTS + ".mpg")
    os.symlink(film, unicode_film)
    stop_jobs = [lambda name=name: discs.author(os.path.join(media, name), titlesets)
                 for name, titlesets in STOP_DISCS.items()]
    with concurrent.futures.ThreadPoolExecutor(len(stop_jobs)) as pool:
        list(pool.map(lambda job: job(), stop_jobs))
    in_d = {"dvd": dvd, "sample": sample, "two-sets": two_sets, "empty": empty_dvd}
    in_d.update({name: os.path.join(media, name) for name in STOP_DISCS})
    in_d["series-short"] = os.path.join(media, "series-short")
    discs.author(in_d["series-short"], discs.SERIES_SHORT)
    in_d.update({name: os.path.join(media, name) for name in pictures})
    in_d.update({name: os.path.join(media, name) for name in SHAPE_DISCS})
    videos = {WIN_VIDEO: film, WIN_SUBBED: subbed, WIN_MISSING: missing, WIN_UNICODE: unicode_film}
    videos.update(shape_files)
    return videos, in_d, subbed_dvd


def make_circle_file(media, win, size):
    """An MPEG-2 file of the given size shown at 16:9, the circle round on it."""
    path = os.path.join(media, "circle-%s.mpg" % size)
    check_call(["ffmpeg", "-v", "error", "-y", "-f", "lavfi",
                "-i", discs.circle_source(size, 25, SHAPE_SECONDS, "16:9"),
                "-f", "lavfi", "-i", "sine=frequency=%d:duration=%g:sample_rate=48000"
                % (LOW, SHAPE_SECONDS),
                "-c:v", "mpeg2video", "-b:v", "4000k", "-aspect", "16:9", "-c:a", "mp2",
                "-b:a", "192k", "-f", "vob", path])
    return win, path


SUB_BOX = (200, 430, 520, 490)  # inside the subtitle's rectangle: x0, y0, x1, y1
GROUND_BOX = (200, 50, 520, 110)  # above it, where only the dark ground shows
DARK = 0x20


def make_subtitled(media, path):
    """A dark picture with a subtitle rectangle over most of its lower part."""
    plain = os.path.join(media, "plain.mpg")
    check_call(["ffmpeg", "-v", "error", "-y",
                "-f", "lavfi", "-i", "color=c=0x%02x%02x%02x:size=720x576:rate=25:duration=%g"
                % (DARK, DARK, DARK, SUBBED_SECONDS),
                "-f", "lavfi", "-i", "sine=frequency=%d:duration=%g:sample_rate=48000" % (LOW, SUBBED_SECONDS),
                "-map", "0:v", "-map", "1:a", "-target", "pal-dvd", "-b:v", "2000k",
                "-c:a", "mp2", "-b:a", "128k", plain])
    image = os.path.join(media, "subtitle.png")
    check_call(["convert", "-size", "720x576", "xc:transparent", "-fill", "white",
                "-draw", "rectangle 120,400 600,520", "PNG8:" + image])
    xml = os.path.join(media, "subtitle.xml")
    with open(xml, "w") as f:
        f.write('<subpictures><stream><spu start="00:00:00.00" end="00:00:%05.2f" image="%s"/>'
                '</stream></subpictures>' % (SUBBED_SECONDS, image))
    with open(plain, "rb") as source, open(path, "wb") as target:
        r = subprocess.run(["spumux", "-s0", xml], stdin=source, stdout=target,
                           stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit("spumux failed: " + r.stderr.decode(errors="replace"))


def burned_in(path, width, height):
    """Whether the subtitle's rectangle stands out from the ground in frame 40,
    70 or 100: VLC starts drawing a subtitle shown from 0 s anywhere from the
    first frame to about the 47th."""
    frames = (40, 70, 100)
    pick = "+".join("eq(n\\,%d)" % n for n in frames)
    r = check_call(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=%s,format=gray" % pick,
                    "-vsync", "0", "-f", "rawvideo", "-"])
    size = width * height
    if len(r.stdout) != size * len(frames):
        raise AssertionError("frames %s not all decoded from %s" % (frames, path))

    def mean(frame, box):
        x0, y0, x1, y1 = box
        rows = [r.stdout[frame * size + y * width + x0:frame * size + y * width + x1]
                for y in range(y0, y1)]
        return sum(sum(row) for row in rows) / float((x1 - x0) * (y1 - y0))

    return any(abs(mean(k, SUB_BOX) - mean(k, GROUND_BOX)) > 10 for k in range(len(frames)))


def circle_shape(path, video):
    """Width over height of the white circle in a frame from the middle, as
    shown: its bounding box in stored pixels times the sample aspect."""
    width, height = video["width"], video["height"]
    r = check_call(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=gte(n\\,50),format=gray",
                    "-frames:v", "1", "-f", "rawvideo", "-"])
    if len(r.stdout) != width * height:
        raise AssertionError("no frame 50 decoded from %s" % path)
    rows = [y for y in range(height) if max(r.stdout[y * width:(y + 1) * width]) > 128]
    columns = [x for x in range(width) if max(r.stdout[x::width]) > 128]
    if not rows or not columns:
        return 0.0
    num, den = (int(v) for v in (video.get("sample_aspect_ratio") or "1:1").split(":"))
    sar = num / float(den) if num and den else 1.0
    return (columns[-1] - columns[0] + 1) * sar / float(rows[-1] - rows[0] + 1)


def wine_win_path(path):
    return "Z:" + path.replace("/", "\\")


def compose_texts(args, work, in_d, subbed_dvd, extra=()):
    """The command lines from the window code, and their Windows split.
    extra: cases composed beside CASES."""
    cases_file = os.path.join(work, "cases.txt")
    with open(cases_file, "w", encoding="utf-8", newline="\n") as f:
        for c in list(CASES) + list(extra):
            read = ["-", "-", "0"]
            if c["read"]:
                folder = in_d[c["disc"]] if c["drive"] == 1 else subbed_dvd
                read = [wine_win_path(folder), c.get("volume_label") or "-",
                        str(c.get("episode_minimum", 0))]
            f.write("\t".join([str(c[k]) for k in ("name", "method", "video", "drive", "title",
                                                   "audio", "sub", "pal", "ac3", "profile",
                                                   "clicks")] + read) + "\n")
    texts_file = os.path.join(work, "texts.txt")
    split_file = os.path.join(work, "split.txt")
    commands_file = os.path.join(work, "commands.txt")
    check_call([WINE_RUN, args.texts, wine_win_path(cases_file), wine_win_path(texts_file)])
    composed = {}
    with open(texts_file, encoding="utf-8", newline="\n") as f:
        for line in f:
            name, output, command = line.rstrip("\n").split("\t")
            composed[name] = dict(output=output, command=command)
    with open(commands_file, "w", encoding="utf-8", newline="\n") as f:
        for name, c in composed.items():
            f.write("%s\t%s\n" % (name, c["command"]))
    check_call([WINE_RUN, args.split, wine_win_path(commands_file), wine_win_path(split_file)])
    with open(split_file, encoding="ascii") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            composed[fields[0]]["argv"] = [bytes.fromhex(h).decode("utf-8") for h in fields[1:]]
    return composed


def map_args(c, composed, videos, dvds, profile_dir):
    """Only the paths change: the video file, the drive, the output path."""
    argv = composed["argv"]
    if argv[0] != "C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE":
        raise AssertionError("argv[0] is %r" % argv[0])
    win_out = composed["output"]
    linux_out = None
    old = new = None
    if win_out and c["linux_profile"]:
        # The profile is already the Linux folder, escaped in the text as the
        # program escaped it; only the desktop part's separators change.
        old = win_out[len(c["profile"]):]
        new = old.replace("\\", "/")
        linux_out = c["profile"] + new
    elif win_out:
        linux_out = profile_dir + win_out[len(c["profile"]):].replace("\\", "/")
        old, new = win_out, linux_out
    mapped, hits = [], 0
    for arg in argv[1:]:
        arg = videos.get(arg, arg)
        for win_dvd, linux_dvd in zip(WIN_DVDS, dvds):
            if arg.startswith(win_dvd):
                arg = "dvdsimple://" + linux_dvd + arg[len(win_dvd):]
        if old and old in arg:
            arg = arg.replace(old, new)
            hits += 1
        mapped.append(arg)
    if win_out and hits != 1:
        raise AssertionError("the output path is in %d arguments: %r" % (hits, argv))
    return mapped, linux_out


def as_vlc_user(cmd):
    if os.geteuid() == 0:
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd
    return cmd


def probe(path):
    r = check_call(["ffprobe", "-v", "error", "-print_format", "json", "-show_format",
                    "-show_streams", path])
    return json.loads(r.stdout)


def tone(path, audio_index, seconds_hint):
    """The frequency of one audio stream, from its zero crossings."""
    rate = 16000
    r = check_call(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a:%d" % audio_index,
                    "-ac", "1", "-ar", str(rate), "-f", "s16le", "-"])
    samples = struct.unpack("<%dh" % (len(r.stdout) // 2), r.stdout[:len(r.stdout) // 2 * 2])
    samples = samples[rate // 10:]  # skip the encoder's start
    if len(samples) < rate // 4:
        return 0.0
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return crossings / 2.0 / (len(samples) / rate)


def check_output(c, path, text):
    e = c["expect"]
    problems = []
    if "holds" in e and e["holds"] not in text:
        problems.append("text lacks %r" % e["holds"])
    if "lacks" in e and e["lacks"] in text:
        problems.append("text holds %r" % e["lacks"])
    if not os.path.isfile(path) or os.path.getsize(path) < 1000:
        return problems + ["no output file %s" % path]
    info = probe(path)
    fmt = info["format"]["format_name"]
    if fmt != e["container"]:
        problems.append("container %s, not %s" % (fmt, e["container"]))
    videos = [s for s in info["streams"] if s["codec_type"] == "video"]
    audios = [s for s in info["streams"] if s["codec_type"] == "audio"]
    if e.get("video"):
        codec, (w, h) = e["video"]
        got = [(s["codec_name"], s.get("width"), s.get("height")) for s in videos]
        if got != [(codec, w, h)]:
            problems.append("video %s, not %s" % (got, [(codec, w, h)]))
        if "fps" in e and videos and videos[0].get("r_frame_rate") != e["fps"]:
            problems.append("frame rate %s, not %s" % (videos[0].get("r_frame_rate"), e["fps"]))
    elif videos:
        problems.append("unexpected video %s" % [s["codec_name"] for s in videos])
    if "burned" in e and videos and burned_in(path, videos[0]["width"], videos[0]["height"]) != e["burned"]:
        problems.append("subtitle burned in" if e["burned"] is False else "no subtitle burned in")
    duration = float(info["format"].get("duration", 0))
    if "audio" in e:
        # Streams of different codings come in an order of VLC's.
        got = sorted(s["codec_name"] for s in audios)
        want = sorted(a[0] for a in e["audio"])
        if got != want:
            problems.append("audio %s, not %s" % (got, want))
        elif all(freq is not None for _, freq in e["audio"]):
            # With every track streamed, VLC may write them in either order.
            heard = sorted(tone(path, i, duration) for i in range(len(audios)))
            wanted = sorted(freq for _, freq in e["audio"])
            if any(abs(h - w) > w * 0.1 for h, w in zip(heard, wanted)):
                problems.append("audio at %s Hz, not %s Hz" % (["%.0f" % h for h in heard], wanted))
    if "picture" in e and videos and float(videos[0].get("duration", 0)) < e["picture"]:
        problems.append("the picture lasts %.2f s, under %.2f s" % (
            float(videos[0].get("duration", 0)), e["picture"]))
    if "sync" in e and videos:
        lengths = [float(s.get("duration", 0)) for s in audios]
        video_length = float(videos[0].get("duration", 0))
        if not audios or any(abs(a - video_length) > e["sync"] for a in lengths):
            problems.append("audio %s s against video %.2f s" % (
                ["%.2f" % a for a in lengths], video_length))
    if "round" in e and videos:
        shape = circle_shape(path, videos[0])
        if abs(shape - 1) > 0.02:
            problems.append("the circle shows %.3f times as wide as high" % shape)
    if "seconds" in e and not e["seconds"] - e.get("short", 1.3) <= duration <= e["seconds"] + 0.5:
        problems.append("%.2f s long, not %.1f s" % (duration, e["seconds"]))
    if "frames" in e:
        counted = check_call(["ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0",
                              "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path])
        n = int((re.findall(r"\d+", counted.stdout.decode()) or ["0"])[0])
        low, high = e["frames"] if isinstance(e["frames"], tuple) else (e["frames"],) * 2
        if not low * 0.8 <= n <= high + 3:
            problems.append("%d video frames, not %d to %d" % (n, low, high))
    return problems


def case_dir_of(work, c):
    return os.path.join(work, "out", c["name"])


def make_case_folders(c, work):
    """The case's profile folder with its desktop, and a home for VLC, which
    runs as another user: all of them open to it. Returns both."""
    case_dir = case_dir_of(work, c)
    profile_dir = c["profile"] if c["linux_profile"] else \
        os.path.join(case_dir, c["profile"].split("\\")[-1])
    home = os.path.join(case_dir, "home")
    for d in (os.path.join(profile_dir, "Desktop"), home):
        os.makedirs(d)
    for root, dirs, _ in os.walk(case_dir):
        for d in dirs + ["."]:
            os.chmod(os.path.join(root, d), 0o777)
    return profile_dir, home


def run_case(c, composed, videos, dvds, work):
    name = c["name"]
    case_dir = case_dir_of(work, c)
    profile_dir, home = make_case_folders(c, work)
    args, out_path = map_args(c, composed, videos, dvds, profile_dir)
    if c.get("judged") == "today":
        args = [a for a in args if not a.startswith(PICTURE_OPTIONS)]
    play = "play" in c["expect"]
    cmd = ["vlc", "-I", "dummy", "--no-interact"]
    if play:
        # Without vlc://quit VLC would stay; it ends after the source instead.
        cmd += ["--vout=dummy", "--aout=dummy", "--play-and-exit"]
    cmd = as_vlc_user(cmd + args)
    start = time.monotonic()
    try:
        r = run(cmd, env=dict(os.environ, HOME=home), timeout=90)
        rc, log = r.returncode, (r.stdout + r.stderr).decode(errors="replace")
    except subprocess.TimeoutExpired as timeout:
        rc, log = "timeout", ((timeout.stdout or b"") + (timeout.stderr or b"")).decode(errors="replace")
    seconds = time.monotonic() - start
    with open(os.path.join(case_dir, "vlc.log"), "w") as f:
        f.write(" ".join(cmd) + "\n\n" + log)
    fails = c["expect"].get("fails")
    problems = [] if rc == 0 or fails else ["exit code %s" % rc]
    if fails:
        size = os.path.getsize(out_path) if os.path.isfile(out_path) else None
        notes_rc = "exit code %s, %s" % (rc, "no file" if size is None else "%d bytes" % size)
    if play:
        if seconds < c["expect"]["play"] * 0.8:
            problems.append("played only %.1f s" % seconds)
        for bad in ("Your input can't be opened", "main input error", "VLC is unable to open"):
            if bad in log:
                problems.append("VLC says: " + bad)
    elif rc == 0 and not fails:
        problems += check_output(c, out_path, composed["command"])
        if c.get("judged") and os.path.isfile(out_path):
            PICTURES[name] = MEASURE.analyse(out_path, c["disc"])
    notes = set()
    for line in log.splitlines():
        if (" warning: " in line or " error: " in line) and NOTEWORTHY.search(line) \
                and not HARMLESS.search(line):
            line = re.sub(r"^\[[0-9a-f]+\] ", "", line.strip())
            notes.add(re.sub(r"0x[0-9a-f]+", "0x...", line))
    if fails:
        notes.add("unreadable source: " + notes_rc)
    return name, seconds, problems, notes, args, out_path


def run_episodes(c, composed, in_d, work):
    """One VLC run of the episodes' text; each file must hold its episode alone."""
    case_dir = case_dir_of(work, c)
    profile_dir, home = make_case_folders(c, work)
    argv = composed["argv"]
    win_desktop = composed["output"].rsplit("\\", 1)[0] + "\\"
    linux_desktop = os.path.join(profile_dir, "Desktop") + "/"
    args = []
    for arg in argv[1:]:
        if arg.startswith(WIN_DVDS[0]):
            arg = "dvdsimple://" + in_d[c["disc"]] + arg[len(WIN_DVDS[0]):]
        args.append(arg.replace(win_desktop, linux_desktop))
    cmd = as_vlc_user(["vlc", "-I", "dummy", "--no-interact"] + args)
    start = time.monotonic()
    r = run(cmd, env=dict(os.environ, HOME=home), timeout=300)
    seconds = time.monotonic() - start
    with open(os.path.join(case_dir, "vlc.log"), "w") as f:
        f.write(" ".join(cmd) + "\n\n" + (r.stdout + r.stderr).decode(errors="replace"))
    problems = [] if r.returncode == 0 else ["exit code %s" % r.returncode]
    sources = [a for a in args if a.startswith("dvdsimple:")]
    if len(sources) != len(EPISODE_SECONDS):
        problems.append("%d items, not %d" % (len(sources), len(EPISODE_SECONDS)))
    for title, length in sorted(EPISODE_SECONDS.items()):
        path = os.path.join(linux_desktop, "SERIES-%02d.mp4" % title)
        expect = dict(container=MP4, video=("h264", PAL_SIZE), audio=[("aac", None)], sync=0.2,
                      picture=length - 1.2)
        found = check_output(dict(c, expect=expect), path, composed["command"])
        if os.path.isfile(path):
            video = [s for s in probe(path)["streams"] if s["codec_type"] == "video"]
            duration = float(video[0].get("duration", 0)) if video else 0
            if duration > length + 0.2:
                found.append("the picture lasts %.2f s, more than its title" % duration)
        problems += ["SERIES-%02d.mp4: %s" % (title, p) for p in found]
    return c["name"], seconds, problems, set(), args, None


def judge_outputs(args, work, results):
    """The program's own rule on every output: the real conversions pass it,
    the runs from an unreadable source do not."""
    by_name = {c["name"]: c for c in CASES}
    files = os.path.join(work, "judge-in.txt")
    verdicts_file = os.path.join(work, "judge-out.txt")
    judged = []
    with open(files, "w", encoding="utf-8", newline="\n") as f:
        for name, _, _, _, _, out_path in results:
            if out_path is None:
                continue
            # A plain name that Wine can reach, whatever the output folder holds.
            link = os.path.join(case_dir_of(work, by_name[name]), "judged-output")
            os.symlink(out_path, link)
            f.write("%s\t%s\n" % (name, wine_win_path(link)))
            judged.append(name)
    check_call([WINE_RUN, args.texts, "--judge", wine_win_path(files), wine_win_path(verdicts_file)])
    verdicts = {}
    with open(verdicts_file, encoding="ascii") as f:
        for line in f:
            name, usable, size = line.rstrip("\n").split("\t")
            verdicts[name] = (usable == "1", int(size))
    for name, _, problems, _, _, _ in results:
        if name not in judged:
            continue
        fails = by_name[name]["expect"].get("fails")
        usable, size = verdicts.get(name, (None, 0))
        if usable is None:
            problems.append("not judged")
        elif fails and usable:
            problems.append("a failed run's %d bytes count as written" % size)
        elif not fails and not usable and not problems:
            problems.append("a real output of %d bytes counts as not written" % size)


def check_labels(args, work, folder, results):
    """The audio items the program shows for the two-title-set disc, read as
    the program reads it, against the streams VLC converted for each k."""
    out = os.path.join(work, "labels.txt")
    check_call([WINE_RUN, args.texts, "--labels", wine_win_path(folder), wine_win_path(out)])
    shown = {}
    with open(out, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            shown[int(fields[0])] = fields[1:]
    by_name = {c["name"]: c for c in CASES}
    for name, _, problems, _, _, _ in results:
        if "label" not in by_name.get(name, {}):
            continue
        title, label = by_name[name]["label"]
        k = by_name[name]["audio"] - 1
        items = shown.get(title, [])
        item = items[k] if k < len(items) else None
        if item != label:
            problems.append("the audio list shows %r for the stream VLC took, %r" % (item, label))


PICTURES = {}  # what each picture case's output shows, by the case's name
MEASURE = None  # picture_measure.Measure in the run's work folder


def picture_reference(c):
    """The ffmpeg conversion a picture case is held against: (disc, way,
    codec, kb/s), or None."""
    way = picture_measure.reference_way(c["disc"], c["method"])
    return None if way is None else (c["disc"],) + way


def make_reference(reference, in_d, work):
    disc, way, codec, kbps = reference
    out = os.path.join(work, "references", "%s-%s-%s-%d.%s" % (
        disc, way, codec, kbps, "mpg" if codec == "mpeg2" else "mp4"))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    picture_measure.reference(in_d[disc], way, codec, kbps, out)
    return MEASURE.analyse(out, disc)


def judge_pictures(results, references):
    """Each picture case's output against its reference, or on progressive
    film against today's text's."""
    by_name = {c["name"]: c for c in CASES}
    for name, _, problems, _, args, _ in results:
        c = by_name.get(name, {})
        if c.get("judged") is not True:
            continue
        got = PICTURES.get(name)
        reference = picture_reference(c)
        theirs = PICTURES.get(name + "-today") if reference is None else references.get(reference)
        if got is None or theirs is None:
            if not problems:
                problems.append("no picture measured" if got is None else "nothing to hold it against")
            continue
        print("  " + picture_measure.summary(name, got, c["disc"], c["method"], theirs,
                                             "today's" if reference is None else "ffmpeg's"))
        if reference is None:
            problems += ["the text holds %s" % o for o in PICTURE_OPTIONS if o in " ".join(args)]
        problems += picture_measure.problems(c["disc"], c["method"], got, theirs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--texts", required=True)
    parser.add_argument("--split", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="tesmora-vlc-")
    os.chmod(work, 0o755)
    global MEASURE
    MEASURE = picture_measure.Measure(work)
    videos, in_d, subbed_dvd = make_media(work)
    for c in CASES:
        if c["linux_profile"]:
            c["profile"] = os.path.join(case_dir_of(work, c), c["linux_profile"])
    made = time.monotonic()
    composed = compose_texts(args, work, in_d, subbed_dvd, [EPISODES_CASE])
    split = time.monotonic()
    # The copies first, on their own: starved of processors by transcodes
    # beside it, VLC copies a short DVD title only in part (measured: 2 to 10
    # of 36 copies of a 2 s title side by side lost streams or frames).
    copies = [c for c in CASES if c["method"] == 0]
    others = [c for c in CASES if c["method"] != 0]
    by_name = {}
    wanted = sorted({picture_reference(c) for c in CASES if c.get("judged") is True} - {None})
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        for phase in (copies, others):
            if phase is others:
                made_references = [pool.submit(make_reference, r, in_d, work) for r in wanted]
            jobs = [pool.submit(run_case, c, composed[c["name"]], videos,
                                (in_d[c["disc"]], subbed_dvd), work)
                    for c in phase]
            for c, j in zip(phase, jobs):
                try:
                    by_name[c["name"]] = j.result()
                except Exception as error:  # one broken case must not hide the others
                    by_name[c["name"]] = (c["name"], 0.0, ["%s: %s" % (type(error).__name__, error)],
                                          set(), [], None)
    # A copy that still comes out short gets one more run on its own: on a
    # loaded machine VLC 3 sometimes writes a 2 s title without its picture
    # (seen once in about 20 full test runs, with all three streams added);
    # a text at fault fails both runs.
    for c in copies:
        if by_name[c["name"]][2]:
            shutil.rmtree(case_dir_of(work, c))
            again = run_case(c, composed[c["name"]], videos, (in_d[c["disc"]], subbed_dvd), work)
            if not again[2]:
                again[3].add("copied whole only on a second run")
            by_name[c["name"]] = again
    try:
        episodes = run_episodes(EPISODES_CASE, composed[EPISODES_CASE["name"]], in_d, work)
    except Exception as error:
        episodes = (EPISODES_CASE["name"], 0.0, ["%s: %s" % (type(error).__name__, error)], set(), [],
                    None)
    results = [by_name[c["name"]] for c in CASES] + [episodes]
    references = {}
    for r, j in zip(wanted, made_references):
        try:
            references[r] = j.result()
        except Exception as error:
            print("ffmpeg's reference %s: %s: %s" % (r, type(error).__name__, error))
    MEASURE.close()
    print("The picture discs' conversions:")
    judge_pictures(results, references)
    judge_outputs(args, work, results)
    check_labels(args, work, in_d["two-sets"], results)
    failed = False
    notes = {}
    for name, seconds, problems, case_notes, vlc_args, _ in results:
        print("%-22s %5.2f s  %s" % (name, seconds, "; ".join(problems) or "ok"))
        if problems:
            failed = True
            print("    " + " ".join(repr(a) for a in vlc_args))
        for n in case_notes:
            notes.setdefault(n, []).append(name)
    print("\nVLC's warnings and errors about the texts:")
    for n, names in sorted(notes.items()):
        print("  %s  [%d runs, e.g. %s]" % (n, len(names), names[0]))
    print("\nmedia %.1f s, texts and split on Wine %.1f s, VLC runs %.1f s, total %.1f s"
          % (made - started, split - made, time.monotonic() - split, time.monotonic() - started))
    if failed or args.keep:
        print("work folder kept: " + work)
    else:
        shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
