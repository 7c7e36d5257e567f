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
outputs under names of their own, listed with the group.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "media"))
import discs  # noqa: E402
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
}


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
    return problems, what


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
            f.write("%s\t%s\t%d\t%d\t%s\n" % (c["name"], c["source"], c["method"], c["title"],
                                              c["profile"]))
    media = media_dir()
    env = dict(os.environ, TESMORA_VLC_HEADLESS="1",
               E2E_HANDOVER_VLC=win_path(handover),
               E2E_HANDOVER_SCRIPT=win_path(os.path.join(os.path.dirname(handover),
                                                         "vlc-handover.sh")),
               E2E_REALVLC_CASES=win_path(table), E2E_REALVLC_RESULTS=win_path(results),
               E2E_REALVLC_FILM=win_path(os.path.join(media, "film.mpg")))
    # run-group.sh finds the sample_discs fixture's discs by name.
    drives = ",".join("%s=%s" % (d[0], d[2:] if group.get("sample_discs") else os.path.join(media, d[2:]))
                      for d in group.get("drives", "d=sample,e=unreadable").split(","))
    started = time.monotonic()
    run = subprocess.run([RUN_GROUP, "realvlc-" + name, drives, "en_US.UTF-8", driver,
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
    kept_name = {c["name"]: c["name"] + {0: ".vob", 1: ".mpg", 4: ".mp3"}.get(c["method"], ".mp4")
                 for c in group["conversions"]}
    expected = {kept_name[c["name"]]: c["expect"] for c in group["conversions"]}
    # The picture discs' outputs side by side: each needs ffmpeg's conversion
    # and the disc's true pictures.
    measure = picture_measure.Measure(work)
    pictures = {kept_name[c["name"]]: c for c in group["conversions"] if "picture" in c
                and not judge(os.path.join(results, kept_name[c["name"]]), c["expect"])[0]}
    with concurrent.futures.ThreadPoolExecutor(max(1, len(pictures))) as pool:
        shown = dict(zip(pictures, pool.map(
            lambda kept: judge_picture(os.path.join(results, kept), pictures[kept], measure, work),
            pictures)))
    measure.close()
    expected.update(group.get("kept", {}))
    failed = run.returncode != 0
    print("\n%s: the driver ran %.1f s, exit code %d" % (name, seconds, run.returncode))
    for kept in sorted(set(expected) | set(os.listdir(results))):
        if kept not in expected:
            problems, what = ["not expected"], "-"
        else:
            problems, what = judge(os.path.join(results, kept), expected[kept])
        if kept in shown:
            problems, shows = shown[kept]
            what += "\n    " + shows
        failed = failed or bool(problems)
        print("  %-20s %s  %s" % (kept, "; ".join(problems) or "ok", what))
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
