#!/usr/bin/env python3
"""The real Tesmora.exe converting with the real Linux VLC behind the hand-over
VLC.EXE, on Wine; ffprobe judges what came out.

    realvlc.py media                       the sample disc, a film, a disc VLC cannot read
    realvlc.py group NAME --driver EXE --handover EXE
                                           one group: its driver on Wine in a prefix of
                                           its own, then every output it kept judged

Everything lives under $TESMORA_BUILD/realvlc/. A group's driver
(RealVlcTest.cpp) reads its conversions from a table written here and keeps
each output under the conversion's name; the other tests of a group keep
outputs under names of their own, listed with the group. The MP4s of the
discs whose every frame carries its number, chapter and episode are judged
by those frames too, their sound and their chapters (coded_problems).
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "media"))
sys.path.insert(0, os.path.join(REPO, "tests", "mp4"))
import discs  # noqa: E402
import real_vlc  # noqa: E402  (its readers of an MP4's chapters)
import picture_measure  # noqa: E402

RUN_GROUP = os.path.join(REPO, "tests", "e2e", "run-group.sh")
TITLE_SECONDS = {3: 6.0}  # the Title list's index 3 is title 2, 6 s
FILM_SECONDS = 5.0
LONG_SECONDS = 60.0
PAL = ("720x576", "25/1")
NTSC = ("720x480", "24000/1001")
MP4 = "mov,mp4,m4a,3gp,3g2,mj2"  # ffprobe's name of an MP4
MP4_NTSC_RATE = "2997/125"  # VLC's 23.976 as the MP4's time scale writes it


def output(container, video=None, audio=(), seconds=None, short=1.6):
    """video: (codec, size, frame rate); audio: the codecs in order; short: how
    much of the source's seconds VLC may lose. It loses up to about a second
    and a half of a title's start and end, and its MP3 of a DVD title about
    one of its 2 s chapters more (measured: 3.9 s of title 2's 6 s, 2.2 s of
    title 1's 4 s); the titles beside title 2 are 4 and 8 s long."""
    return dict(container=container, video=video, audio=list(audio), seconds=seconds,
                short=short)


# What each method makes of a PAL source for an English user, whose PAL box
# starts clear and is checked by the read of a PAL disc: the box's standard
# where the method sets a size or a rate, the source's otherwise. Without a
# chosen track, methods 1 and 4 take the first audio stream, the others keep
# both.
def method_output(method, seconds, disc=False):
    box = PAL if disc else NTSC
    return [
        output("mpeg", ("mpeg2video",) + PAL, ["mp2", "mp2"], seconds),
        output("mpeg", ("mpeg2video",) + box, ["mp2"], seconds),
        output(MP4, ("h264", box[0], PAL[1]), ["aac", "aac"], seconds),
        output(MP4, ("h264", PAL[0], PAL[1] if disc else MP4_NTSC_RATE), ["aac", "aac"], seconds),
        output("mp3", None, ["mp3"], seconds, short=2.6 if disc else 1.6),
    ][method]


def conversion(name, source, method, title=3, profile="-"):
    seconds = TITLE_SECONDS[title] if source == "disc" else FILM_SECONDS
    return dict(name=name, source=source, method=method, title=title, profile=profile,
                expect=method_output(method, seconds, source == "disc"))


# The discs whose every frame names its title frame, chapter and episode
# (discs.CODED), from the sample_discs fixture; their picture is 352x288 and
# their sound one MPEG track.
CODED_SIZE, CODED_FPS = "352x288", 25
EPISODES_LABEL = "EPISODES"


def coded_parts(name):
    """What each VOB of a coded disc holds, in title order: its episode (0 in
    a title of one VOB), its chapters in the title, its first and last frame."""
    parts, frame, chapter = [], 0, 0
    for v, seconds in enumerate(discs.CODED[name]["vobs"]):
        frames = sum(int(round(s * CODED_FPS)) for s in seconds)
        parts.append(dict(episode=v + 1 if discs.CODED[name]["episodes"] else 0,
                          chapters=list(range(chapter + 1, chapter + 1 + len(seconds))),
                          first=frame, last=frame + frames - 1))
        frame += frames
        chapter += len(seconds)
    return parts


def coded_output(disc, part, size, word="Chapter", vlc=False):
    """An MP4 of one part of a coded disc; vlc: the real VLC reads its chapters too."""
    p = coded_parts(disc)[part]
    seconds = (p["last"] + 1 - p["first"]) / CODED_FPS
    return dict(output(MP4, ("h264", size, PAL[1]), ["aac"], seconds, short=1.2),
                coded=(disc, part), word=word, vlc=vlc)


def coded_conversion(name, method, word="Chapter"):
    """chapters5's title through an MP4 method, its chapters read by VLC too."""
    size = PAL[0] if method == 2 else CODED_SIZE
    return dict(name=name, source="disc", method=method, title=2, profile="-",
                expect=coded_output("chapters5", 0, size, word, vlc=True))


def episodes_conversion(name, method):
    """The Episodes item of episodes-in-title: a file for each episode."""
    size = PAL[0] if method == 2 else CODED_SIZE
    files = ["%s-%02d.mp4" % (EPISODES_LABEL, e + 1)
             for e in range(len(coded_parts("episodes-in-title")))]
    return dict(name=name, source="disc", method=method, title=66, profile="-", outputs=files,
                expect={f: coded_output("episodes-in-title", e, size)
                        for e, f in enumerate(files)})


# A picture disc's title 1 (the Title list's index 2) in D: ("disc") or E:
# ("disc-e"), judged also by what its picture must show (picture_measure).
def picture_conversion(name, disc, source, method):
    pal = discs.STANDARDS[disc] == "PAL"
    film = picture_measure.shown(disc) == "film"
    size = PAL[0] if pal else NTSC[0]
    rate = PAL[1] if pal else "24000/1001" if film else "30000/1001"
    video = ("mpeg2video" if method == 1 else "h264", size, rate)
    return dict(name=name, source=source, method=method, title=2, profile="-", picture=disc,
                expect=output("mpeg" if method == 1 else MP4, video, ["mp2" if method == 1 else "aac"],
                              discs.PICTURE_SECONDS))


PROFILE = "Anna O'Neil"  # a blank and an apostrophe: quoted and escaped in the chain
GROUPS = {
    "disc": dict(tests="RealVlc.Conversions",
                 conversions=[conversion("disc-m%d" % m, "disc", m) for m in range(5)]),
    "file": dict(tests="RealVlc.Conversions",
                 conversions=[conversion("file-m%d" % m, "file", m) for m in range(5)]),
    # The copy's chain and a nested one, from a profile folder that needs quotes;
    # an MP4 on a desktop whose path is longer than MAX_PATH.
    "profile": dict(tests="RealVlc.Conversions:RealVlc.UnreadableTitleFolder*:"
                          "RealVlc.ConvertsOntoADesktopLongerThanMaxPath",
                    conversions=[conversion("profile-m0", "disc", 0, profile=PROFILE),
                                 conversion("profile-m3", "file", 3, profile=PROFILE)],
                    kept={"long-desktop.mp4": method_output(2, TITLE_SECONDS[3], True)}),
    # A 60 s title, its encoder made slow enough to watch the percentage rise.
    "progress": dict(tests="RealVlc.PercentageRises*", conversions=[], drives="d=long",
                     kept={"slow-title.mp4": output(MP4, ("h264",) + PAL, ["aac"],
                                                    LONG_SECONDS)}),
    # Interlaced PAL video and soft-telecined film, each as the read of its
    # drive and the method choice leave the text (the sample_discs fixture's
    # discs).
    "picture": dict(tests="RealVlc.Conversions", drives="d=interlaced-pal,e=telecine-soft",
                    sample_discs=True,
                    conversions=[picture_conversion("picture-ipal-m1", "interlaced-pal", "disc", 1),
                                 picture_conversion("picture-ipal-m2", "interlaced-pal", "disc", 2),
                                 picture_conversion("picture-soft-m3", "telecine-soft", "disc-e", 3)]),
    "handover": dict(tests="RealVlc.PlayEndedFromOutside:RealVlc.HandOver*",
                     conversions=[],
                     kept={"unicode-copy.vob": method_output(0, FILM_SECONDS),
                           "unicode-disc.mp3": method_output(4, TITLE_SECONDS[3], True),
                           "unicode-mpeg2.mpg": output("mpeg", ("mpeg2video",) + PAL, ["mp2"],
                                                       FILM_SECONDS),
                           "unicode-plain.vob": method_output(0, FILM_SECONDS),
                           "long-form.vob": method_output(0, FILM_SECONDS)}),
    # The chapters of a title in both MP4 methods, in English and German, and
    # a series in one title, each episode a file with its own chapters: at
    # the source's size, its 20 minutes in half the time of the DVD size.
    "chapters": dict(tests="RealVlc.Conversions", drives="d=chapters5",
                     conversions=[coded_conversion("chapters5-m%d" % m, m) for m in (2, 3)]),
    "chapters_de": dict(tests="RealVlc.Conversions", drives="d=chapters5", lang="de_CH.UTF-8",
                        conversions=[coded_conversion("chapters5-de-m3", 3, "Kapitel")]),
    "episodes": dict(tests="RealVlc.Conversions",
                     drives="d=episodes-in-title@" + EPISODES_LABEL,
                     conversions=[episodes_conversion("episodes-m3", 3)]),
}
# The discs of realvlc.py's own; any other is one of the sample_discs
# fixture's, which run-group.sh finds.
OWN_MEDIA = ("sample", "long", "unreadable")


def root():
    return os.path.join(os.environ["TESMORA_BUILD"], "realvlc")


def media_dir():
    return os.path.join(root(), "media")


def make_media():
    media = media_dir()
    shutil.rmtree(media, ignore_errors=True)
    os.makedirs(os.path.join(media, "unreadable", "VIDEO_TS"))
    discs.author(os.path.join(media, "sample"), discs.SAMPLE)
    discs.author(os.path.join(media, "long"),
                 [dict(discs.SAMPLE[0], audio=discs.SAMPLE[0]["audio"][:1],
                       titles=[discs.Title(LONG_SECONDS)])])
    discs.program_stream(os.path.join(media, "film.mpg"), FILM_SECONDS, discs.SAMPLE[0]["audio"])
    return 0


def win_path(path):
    return "Z:" + path.replace("/", "\\")


def probe(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-print_format", "json", "-show_format",
                        "-show_streams", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return json.loads(r.stdout) if r.returncode == 0 else None


def judge(path, e):
    """Problems of one output; and a line that says what it is."""
    if not os.path.isfile(path):
        return ["missing"], "-"
    size = os.path.getsize(path)
    info = probe(path)
    if size < 2048 or info is None:
        return ["%d bytes%s" % (size, "" if info else ", not probeable")], "-"
    fmt = info["format"]["format_name"]
    duration = float(info["format"].get("duration", 0))
    videos = [s for s in info["streams"] if s["codec_type"] == "video"]
    audios = [s["codec_name"] for s in info["streams"] if s["codec_type"] == "audio"]
    got_video = [(s["codec_name"], "%sx%s" % (s.get("width"), s.get("height")),
                  s.get("r_frame_rate")) for s in videos]
    problems = []
    if fmt != e["container"]:
        problems.append("container %s, not %s" % (fmt, e["container"]))
    want_video = [e["video"]] if e["video"] else []
    if got_video != want_video:
        problems.append("video %s, not %s" % (got_video, want_video))
    if audios != e["audio"]:
        problems.append("audio %s, not %s" % (audios, e["audio"]))
    if e["seconds"] and not e["seconds"] - e["short"] <= duration <= e["seconds"] + 0.6:
        problems.append("%.2f s long, not %.0f s" % (duration, e["seconds"]))
    what = "%d bytes, %s, %s, audio %s, %.2f s" % (
        size, fmt, " ".join("%s %s %s" % v for v in got_video) or "no video",
        "+".join(audios) or "none", duration)
    if "coded" in e and not problems:
        coded, figures = coded_problems(path, e["coded"], e["word"], e["vlc"])
        problems += coded
        what += "\n" + " " * 24 + figures_line(figures)
    return problems, what


# --- the coded discs --------------------------------------------------------

# Where each chapter's first frame lies, how the file's picture starts and
# ends against its part, and its sound against its picture: within these.
START_LATE, END_SHORT, SOUND_OFF, CHAPTER_OFF = 0.2, 1.2, 0.2, 0.1
# The code's two rows of blocks: 23 blocks of 15 pixels, each row 41 high,
# in the disc's 352x288 (discs.code_rows); any other size scales them alike.
CODE_CROP = "crop=w=iw*%d/352:h=ih*%d/288:x=0:y=0" % (discs.CODE_BITS * 15, 2 * 41)
# Scaled so that each block is 4 pixels wide and each row 5 high, which is
# how read_frame_code reads a picture of 92x35; it reads no lower row.
CODE_W, CODE_ROWS, CODE_H = 4 * discs.CODE_BITS, 10, 35


def coded_frames(path):
    """[(time, (frame, chapter, episode) or None)] for each video frame."""
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                        "frame=best_effort_timestamp_time", "-of", "csv=p=0", path],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    times = [float(line.split(",")[0]) for line in r.stdout.decode().splitlines() if line.strip()]
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode",
                        "passthrough", "-vf", "format=gray,%s,scale=%d:%d:flags=area" % (
                            CODE_CROP, CODE_W, CODE_ROWS), "-f", "rawvideo", "-"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    size = CODE_W * CODE_ROWS
    pictures = [r.stdout[i:i + size] for i in range(0, len(r.stdout) - size + 1, size)]
    if len(pictures) != len(times):
        return []
    return [(t, discs.read_frame_code(p, CODE_W, CODE_H)) for t, p in zip(times, pictures)]


def stream_times(path):
    """The first video and audio stream's start and end, from ffprobe."""
    found = {}
    for st in (probe(path) or {}).get("streams", []):
        start = float(st.get("start_time", "nan"))
        found.setdefault(st["codec_type"], (start, start + float(st.get("duration", "nan"))))
    return found


def one_form(path, work, kind):
    """A copy of the MP4 with its box kind (the Nero list's chpl, or the
    video's tref to the chapter track) renamed, so that a reader finds the
    chapters' other form alone."""
    data = bytearray(open(path, "rb").read())
    moov = real_vlc.moov_box(data)
    at = data.find(kind, moov[1], moov[1] + moov[3])
    if at < 0:
        return None
    data[at:at + 4] = b"free"
    copy = os.path.join(work, "%s.no-%s.mp4" % (os.path.basename(path), kind.decode()))
    with open(copy, "wb") as f:
        f.write(data)
    return copy


def chapter_errors(seen, want):
    """Each chapter's time less its first frame's, or None where the names or
    the count differ."""
    if [n for _, n in seen] != [n for _, n in want]:
        return None
    return [t - w for (t, _), (w, _) in zip(seen, want)]


VLC_HOME_MADE = threading.Lock()


def vlc_home(folder):
    """A home for the real VLC in folder, with real_vlc.py's Lua interface."""
    home = os.path.join(folder, "vlc-home")
    with VLC_HOME_MADE:
        if not os.path.isdir(home):
            real_vlc.install_vlc_chapters(home)
    return home


def coded_problems(path, coded, word, vlc):
    """What a conversion of one part of a coded disc holds, against the part:
    its first frame within START_LATE of the part's, its last within
    END_SHORT of the part's last, no frame of another part, every frame's
    code readable; its sound's start and end within SOUND_OFF of its
    picture's; its chapters (the part's, from 1, named "word N") each within
    CHAPTER_OFF of where the chapter's first frame is in the file, as
    ffprobe reads them from the file, from its Nero list alone and from its
    chapter track alone, and where vlc says, as the real VLC reads them. The
    figures too."""
    part = coded_parts(coded[0])[coded[1]]
    frames = coded_frames(path)
    if not frames:
        return ["its frames not decoded"], {}
    problems = []
    unread = sum(1 for _, c in frames if c is None)
    if unread:
        problems.append("%d of %d frames without a readable code" % (unread, len(frames)))
    def owned(c):
        return c[2] == part["episode"] and c[1] in part["chapters"]
    foreign = [c for _, c in frames if c is not None and not owned(c)]
    if foreign:
        problems.append("%d frames of other parts, the first %s" % (len(foreign), foreign[0]))
    own = [(t, c) for t, c in frames if c is not None and owned(c)]
    if not own:
        return problems + ["no frame of its own"], {}
    figures = dict(start=(own[0][1][0] - part["first"]) / CODED_FPS,
                   short=(part["last"] - own[-1][1][0]) / CODED_FPS)
    if not 0 <= figures["start"] <= START_LATE:
        problems.append("starts %.2f s after its first frame" % figures["start"])
    if not 0 <= figures["short"] <= END_SHORT:
        problems.append("ends %.2f s before its last frame" % figures["short"])
    streams = stream_times(path)
    if "audio" not in streams or "video" not in streams:
        problems.append("no sound" if "video" in streams else "no picture")
    else:
        figures["sound_start"] = streams["audio"][0] - streams["video"][0]
        figures["sound_end"] = streams["audio"][1] - streams["video"][1]
        for what in ("start", "end"):
            if not abs(figures["sound_" + what]) <= SOUND_OFF:
                problems.append("its sound's %s %+.2f s from its picture's" % (
                    what, figures["sound_" + what]))
    firsts = {}
    for t, c in own:
        firsts.setdefault(c[1], t)
    want = [(firsts[ch], "%s %d" % (word, j + 1))
            for j, ch in enumerate(part["chapters"]) if ch in firsts]
    work = os.path.dirname(os.path.dirname(os.path.abspath(path)))  # beside the kept files
    scale = real_vlc.mvhd_fields(open(path, "rb").read())[0]
    # ffprobe reads the track where there are both, VLC the list.
    readers = [("ffprobe", path, None, None),
               ("ffprobe, the Nero list alone", one_form(path, work, b"tref"), "1/10000000", None),
               ("ffprobe, the chapter track alone", one_form(path, work, b"chpl"), "1/%d" % scale,
                None)]
    if vlc:
        readers.append(("VLC", path, None, vlc_home(work)))
    figures["chapters"] = []
    for reader, copy, base, home in readers:
        if copy is None:
            problems.append("%s: no such form" % reader)
            continue
        if home:
            seen = real_vlc.vlc_chapters(copy, home)[0]
        else:
            seen, bases, _ = real_vlc.ffprobe_chapters(copy)
            if seen and base and bases != {base}:
                problems.append("%s: chapters in %s, not %s" % (reader, bases, base))
        if copy != path:
            os.remove(copy)
        errors = chapter_errors(seen, want)
        if errors is None or any(abs(d) > CHAPTER_OFF for d in errors):
            problems.append("%s: %s, not %s" % (reader, ", ".join(
                "%s %.3f" % (n, t) for t, n in seen) or "none", ", ".join(
                "%s %.3f" % (n, t) for t, n in want)))
        else:
            figures["chapters"] += errors
    return problems, figures


def figures_line(f):
    def span(values):
        return "%+.2f..%+.2f" % (min(values), max(values)) if values else "-"
    return "start %+.2f s, short %.2f s, sound %s / %s s, chapters %s s" % (
        f.get("start", float("nan")), f.get("short", float("nan")),
        "%+.2f" % f["sound_start"] if "sound_start" in f else "-",
        "%+.2f" % f["sound_end"] if "sound_end" in f else "-", span(f.get("chapters", [])))


def judge_picture(path, c, measure, work):
    """What a picture disc's conversion shows that it should not, held
    against ffmpeg's of the same disc; and a line that says what it shows."""
    disc, method = c["picture"], c["method"]
    way, codec, kbps = picture_measure.reference_way(disc, method)
    reference = os.path.join(work, "reference-%s.%s" % (c["name"], "mpg" if codec == "mpeg2" else "mp4"))
    picture_measure.reference(os.path.join(os.environ["TESMORA_BUILD"], "media", disc), way, codec, kbps,
                              reference)
    got, theirs = measure.analyse(path, disc), measure.analyse(reference, disc)
    return (picture_measure.problems(disc, method, got, theirs),
            picture_measure.summary("", got, disc, method, theirs, "ffmpeg's").strip())


def run_group(name, driver, handover):
    group = GROUPS[name]
    work = os.path.join(root(), name)
    results = os.path.join(work, "results")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(results)
    table = os.path.join(work, "conversions.txt")
    with open(table, "w", encoding="utf-8") as f:
        for c in group["conversions"]:
            f.write("%s\t%s\t%d\t%d\t%s\t%s\n" % (c["name"], c["source"], c["method"], c["title"],
                                                  c["profile"], ",".join(c.get("outputs", []))))
    media = media_dir()
    env = dict(os.environ, TESMORA_VLC_HEADLESS="1",
               E2E_HANDOVER_VLC=win_path(handover),
               E2E_HANDOVER_SCRIPT=win_path(os.path.join(os.path.dirname(handover),
                                                         "vlc-handover.sh")),
               E2E_REALVLC_CASES=win_path(table), E2E_REALVLC_RESULTS=win_path(results),
               E2E_REALVLC_FILM=win_path(os.path.join(media, "film.mpg")))
    drives = ",".join(d[:2] + (os.path.join(media, d[2:]) if d[2:] in OWN_MEDIA else d[2:])
                      for d in group.get("drives", "d=sample,e=unreadable").split(","))
    started = time.monotonic()
    run = subprocess.run([RUN_GROUP, "realvlc-" + name, drives, group.get("lang", "en_US.UTF-8"),
                          driver,
                          "--gtest_color=no", "--gtest_filter=" + group["tests"]], env=env)
    seconds = time.monotonic() - started
    # A VLC still playing after a failed test ends with the group.
    vlc_dir = os.path.join(os.environ["TESMORA_BUILD"], "e2e", "realvlc-" + name, "prefix",
                           "drive_c", "Program Files", "VideoLAN", "VLC")
    try:
        with open(os.path.join(vlc_dir, "vlc.pid")) as f:
            os.kill(int(f.read()), signal.SIGKILL)
    except (OSError, ValueError):
        pass
    expected = {}
    for c in group["conversions"]:
        if "outputs" in c:
            expected.update(c["expect"])
        else:
            expected[c["name"] + {0: ".vob", 1: ".mpg", 4: ".mp3"}.get(c["method"], ".mp4")] = \
                c["expect"]
    expected.update(group.get("kept", {}))
    failed = run.returncode != 0
    print("\n%s: the driver ran %.1f s, exit code %d" % (name, seconds, run.returncode))
    kept = sorted(set(expected) | set(os.listdir(results)))
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        verdicts = dict(zip(kept, pool.map(lambda k: judge(os.path.join(results, k), expected[k])
                                           if k in expected else (["not expected"], "-"), kept)))
    # The picture discs' outputs side by side: each needs ffmpeg's conversion
    # and the disc's true pictures.
    pictures = {c["name"] + (".mpg" if c["method"] == 1 else ".mp4"): c
                for c in group["conversions"] if "picture" in c}
    pictures = {k: c for k, c in pictures.items() if k in verdicts and not verdicts[k][0]}
    measure = picture_measure.Measure(work)
    with concurrent.futures.ThreadPoolExecutor(max(1, len(pictures))) as pool:
        shown = dict(zip(pictures, pool.map(
            lambda k: judge_picture(os.path.join(results, k), pictures[k], measure, work),
            pictures)))
    measure.close()
    for k in kept:
        problems, what = verdicts[k]
        if k in shown:
            problems, shows = shown[k]
            what += "\n    " + shows
        failed = failed or bool(problems)
        print("  %-20s %s  %s" % (k, "; ".join(problems) or "ok", what))
    if failed:
        print("  kept in %s; the hand-over's log: %s" % (results, os.path.join(vlc_dir, "handover.log")))
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["media", "group"])
    parser.add_argument("name", nargs="?", choices=sorted(GROUPS))
    parser.add_argument("--driver")
    parser.add_argument("--handover")
    args = parser.parse_args()
    if args.what == "media":
        return make_media()
    if not (args.name and args.driver and args.handover):
        parser.error("group needs NAME, --driver and --handover")
    return run_group(args.name, args.driver, args.handover)


if __name__ == "__main__":
    sys.exit(main())
