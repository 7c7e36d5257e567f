#!/usr/bin/env python3
"""Shows that seek_check.py tells right MP4s from those whose sync-sample
table is wrong the way VLC 3's MP4 writer makes it, and from a file
without sound.

Made here, in a few seconds: MP4s that ffmpeg writes (stss right) and the
same with frame 1 taken out of the table or the table removed, and MP4s
that the real VLC writes, 30 s and 4.8 s at 25 fps, as they come and with
the table mended. The picture moves in every frame (a bar that sweeps to
and fro over ffmpeg's test picture, whose brightness rises with time), so
a wrong frame cannot pass for the right one.

    self_test.py [--work DIR]

DIR (default $TESMORA_BUILD/browser, else a temporary folder) is made
anew and keeps the files and seek_check's report. Exit status 0 when every
file is judged as expected, 1 when not, 77 when Chromium cannot start.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
FPS = 25
# The processors ctest gives this test (its PROCESSORS): the encoders and the
# browser keep to them, so that the tests beside it that time the window's
# answers do not starve (measured: without the limit, 2 of 6 full runs had
# such a test fail at 117 ms of its 100; with it, none of 12).
PROCESSORS = 3


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if r.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (cmd[0], r.returncode,
                                                  r.stderr.decode(errors="replace")[-800:]))
    return r


def picture(seconds):
    # A 40-pixel bar that sweeps to and fro once in 2 s, over a test picture
    # that brightens from 30 % to full over the file.
    return ("testsrc=s=320x180:r=%d:d=%s,format=yuv420p,"
            r"geq=lum='if(between(X-280*abs(mod(T\,2)-1)\,0\,40)\,235\,"
            r"16+(lum(X\,Y)-16)*(0.3+0.7*T/%s))':cb='cb(X\,Y)':cr='cr(X\,Y)'"
            % (FPS, seconds, seconds))


def ffmpeg_source(seconds, out, *codec):
    run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", picture(seconds),
         "-f", "lavfi", "-i", "sine=f=440:d=%s" % seconds] + list(codec) + [out])


def ffmpeg_mp4(seconds, out):
    # moov ahead of mdat, as VLC writes it.
    ffmpeg_source(seconds, out, "-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart")


def as_vlc_user(cmd):
    # VLC refuses to run as root.
    if os.geteuid() == 0:
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd
    return cmd


def vlc_mp4(source, out, home):
    """VLC's MP4 as Tesmora's MP4 methods have it written: x264 without
    lookahead and VLC's AAC, through the duplicate output."""
    chain = ("#transcode{vcodec=h264,vb=800,acodec=mp4a,ab=128,channels=2,audio-sync}"
             ":duplicate{dst=std{access=file,mux=mp4,dst=%s}}" % out)
    run(as_vlc_user(["vlc", "-I", "dummy", "--no-interact", "--sout-x264-lookahead=0",
                     source, ":sout=" + chain, "vlc://quit"]),
        env=dict(os.environ, HOME=home), timeout=120)
    if not os.path.isfile(out) or os.path.getsize(out) < 2048:
        raise RuntimeError("VLC wrote no MP4 to " + out)


def stss(action, src, out):
    run([sys.executable, os.path.join(HERE, "stss_edit.py"), action, src, out])


def packets(path):
    """Every stream's packets as ffmpeg reads them: an edit of the table
    must leave them all as they were."""
    return run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0", "-c", "copy",
                "-f", "framemd5", "-"]).stdout


# Which of seek_check's checks each file fails: every one in "must", none
# outside "may". "seek S" is the seek inside the first keyframe interval.
SEEKS = {"seek S", "seek M", "seek E"}
CASES = [
    ("ffmpeg-30s.mp4", set(), set()),
    ("ffmpeg-4.8s.mp4", set(), set()),
    ("ffmpeg-30s-first-not-sync.mp4", {"seek S"}, {"seek S"}),
    ("ffmpeg-4.8s-no-stss.mp4", SEEKS, SEEKS | {"log"}),
    ("ffmpeg-30s-no-audio.mp4", {"sound"}, {"sound"}),
    ("vlc-30s.mp4", {"seek S"}, {"seek S"}),
    ("vlc-4.8s.mp4", {"seek S"}, SEEKS | {"log"}),
    ("vlc-30s-mended.mp4", set(), set()),
    ("vlc-4.8s-mended.mp4", set(), set()),
]
# A folder name as a user's profile may have it, for the file URL.
ODD_FOLDER = "Anna Maria's Desktop \u00fc"


def make_files(work):
    odd = os.path.join(work, ODD_FOLDER)
    home = os.path.join(work, "vlc-home")
    for d in (odd, home):
        os.makedirs(d)
    os.chmod(work, 0o777)
    os.chmod(home, 0o777)
    f = lambda name: os.path.join(work, name)
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        for job in [pool.submit(ffmpeg_mp4, 30, os.path.join(odd, "ffmpeg-30s.mp4")),
                    pool.submit(ffmpeg_mp4, 4.8, f("ffmpeg-4.8s.mp4")),
                    pool.submit(ffmpeg_source, 30, f("source-30s.mpg"), "-c:v", "mpeg2video",
                                "-q:v", "2", "-c:a", "mp2", "-f", "mpeg"),
                    pool.submit(ffmpeg_source, 4.8, f("source-4.8s.mpg"), "-c:v", "mpeg2video",
                                "-q:v", "2", "-c:a", "mp2", "-f", "mpeg")]:
            job.result()
        jobs = [pool.submit(vlc_mp4, f("source-%s.mpg" % n), f("vlc-%s.mp4" % n), home)
                for n in ("30s", "4.8s")]
        run(["ffmpeg", "-v", "error", "-nostdin", "-i", os.path.join(odd, "ffmpeg-30s.mp4"),
             "-map", "0:v", "-c", "copy", f("ffmpeg-30s-no-audio.mp4")])
        stss("drop-first", os.path.join(odd, "ffmpeg-30s.mp4"), f("ffmpeg-30s-first-not-sync.mp4"))
        stss("remove", f("ffmpeg-4.8s.mp4"), f("ffmpeg-4.8s-no-stss.mp4"))
        for job in jobs:
            job.result()
    for n in ("30s", "4.8s"):
        stss("add-first", f("vlc-%s.mp4" % n), f("vlc-%s-mended.mp4" % n))
    paths = {name: f(name) for name, _, _ in CASES}
    paths["ffmpeg-30s.mp4"] = os.path.join(odd, "ffmpeg-30s.mp4")
    return paths


def main(argv):
    work = None
    if len(argv) == 3 and argv[1] == "--work":
        work = argv[2]
    elif len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    if work is None:
        build = os.environ.get("TESMORA_BUILD")
        work = os.path.join(build, "browser") if build else tempfile.mkdtemp(prefix="browser-")
    # No bytecode beside the sources.
    sys.dont_write_bytecode = True
    sys.path.insert(0, HERE)
    import seek_check
    if not seek_check.find_chromium():
        print("SKIP: no Chromium (install Debian's chromium or set TESMORA_CHROMIUM)")
        return SKIP
    allowed = sorted(os.sched_getaffinity(0))
    os.sched_setaffinity(0, allowed[-PROCESSORS:])
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    t0 = time.monotonic()
    paths = make_files(work)
    print("self-test: files made in %.1f s" % (time.monotonic() - t0))

    problems = []
    # The editor changes the table and nothing else.
    for edited, original in [("ffmpeg-30s-first-not-sync.mp4", "ffmpeg-30s.mp4"),
                             ("ffmpeg-4.8s-no-stss.mp4", "ffmpeg-4.8s.mp4"),
                             ("vlc-30s-mended.mp4", "vlc-30s.mp4"),
                             ("vlc-4.8s-mended.mp4", "vlc-4.8s.mp4")]:
        if packets(paths[edited]) != packets(paths[original]):
            problems.append("%s: the edit changed the packets" % edited)

    order = [paths[name] for name, _, _ in CASES]
    r = subprocess.run([sys.executable, os.path.join(HERE, "seek_check.py"),
                        "--keep", os.path.join(work, "chromium")] + order,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    report = r.stdout.decode(errors="replace")
    with open(os.path.join(work, "seek_check.txt"), "w") as f:
        f.write(report)
    sys.stdout.write(report)
    if r.returncode == SKIP:
        return SKIP

    for name, must, may in CASES:
        path = paths[name]
        fails, seen = set(), False
        for line in report.splitlines():
            for verdict in ("PASS", "FAIL"):
                head = "%s %s" % (verdict, path)
                if line == head:
                    seen = True
                elif line.startswith(head + " ") and ":" in line[len(head):]:
                    check = line[len(head) + 1:].split(":", 1)[0]
                    # "seek S 0.500 s" is check "seek S".
                    check = " ".join(check.split()[:2]) if check.startswith("seek") else check
                    if verdict == "FAIL":
                        fails.add(check)
        if not seen:
            problems.append("%s: no verdict" % name)
        elif not must <= fails or not fails <= may:
            problems.append("%s: failed %s, expected %s%s" % (
                name, sorted(fails) or "nothing", sorted(must) or "nothing",
                "" if must == may else " (and at most %s)" % sorted(may)))
    expected_status = 1
    if r.returncode != expected_status:
        problems.append("seek_check ended with %d, not %d" % (r.returncode, expected_status))
    # A right file alone passes as a whole.
    r = subprocess.run([sys.executable, os.path.join(HERE, "seek_check.py"),
                        paths["vlc-4.8s-mended.mp4"]],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    if r.returncode != 0:
        problems.append("a right file alone: seek_check ended with %d:\n%s" % (
            r.returncode, r.stdout.decode(errors="replace")))
    for p in problems:
        print("self-test: " + p)
    print("self-test: %s (%d files, work in %s)" % ("FAIL" if problems else "PASS",
                                                    len(CASES), work))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
