"""What a conversion of one of discs.py's picture discs shows, measured
against the true pictures the disc was made from (discs.truth_source); what
it should show, and ffmpeg's own conversions of the same disc to compare it
with.

    Measure(work).analyse(path, disc)    a dict: frames, rate, field order,
                                         idet, the bar codes (the span of disc
                                         or film frames shown, how many of
                                         them are missing, shown twice, or
                                         mixed with another in one frame),
                                         SSIM against the truth; of an MPEG-2
                                         also the SSIM as a player shows it
    problems(disc, method, got, theirs)  what the analysis of a conversion
                                         by Tesmora's method (index 1 to 3)
                                         shows that it should not, against
                                         ffmpeg's reference or today's text
    reference_way(disc, method), reference(folder, way, codec, kbps, out)
                                         ffmpeg's conversion that a method's
                                         output is held against, and making it

SSIM (ffmpeg's ssim, "All") is taken at the same moment: output frame i at
time t_i - t_0 against truth frame round((t_i - t_0) * R) + o, R the truth's
rate (a frame per field of an interlaced disc, the film's frames of a
telecined one), o the one constant offset (searched around the first
frame's bar code) under which most output frames show the bar code of the
truth frame they meet, the lower of equal counts. A repeat or a skip inside
thus costs where it happens; a constant start offset does not. idet is
ffmpeg's multi-frame detection: (TFF + BFF) / all frames. An MPEG-2 is also
judged as a player shows it: through yadif on the frames flagged interlaced.
"""
import json
import os
import re
import subprocess
import threading

import discs

# The strip that holds the bar code, at the disc's size.
CODE_STRIP = discs.CODE_BOX


def check(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if r.returncode != 0:
        raise RuntimeError("failed: %s\n%s" % (" ".join(cmd), r.stderr.decode(errors="replace")[-2000:]))
    return r


def probe(path):
    return json.loads(check(["ffprobe", "-v", "error", "-print_format", "json", "-show_format",
                             "-show_streams", path]).stdout)


def video_stream(info):
    return [s for s in info["streams"] if s["codec_type"] == "video"][0]


def rate(text):
    num, den = (float(v) for v in (text + "/1").split("/")[:2])
    return num / den


def disc_size(disc):
    return (720, 576) if discs.PICTURE_DISCS[disc][0] == "PAL" else (720, 480)


def frame_times(path):
    """Each decoded frame's time, in output order."""
    r = check(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
               "frame=best_effort_timestamp_time", "-of", "csv=p=0", path])
    return [float(t.split(",")[0]) for t in r.stdout.decode().split()]


def idet(path):
    """Frames that ffmpeg's idet (multi-frame) finds interlaced, and all it saw."""
    r = subprocess.run(["ffmpeg", "-v", "info", "-nostats", "-i", path, "-map", "0:v:0", "-vf", "idet",
                        "-f", "null", "-"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    found = re.findall(r"Multi frame detection: TFF:\s*(\d+) BFF:\s*(\d+) Progressive:\s*(\d+) "
                       r"Undetermined:\s*(\d+)", r.stderr.decode(errors="replace"))
    tff, bff, progressive, undetermined = (int(v) for v in found[-1])
    return tff + bff, tff + bff + progressive + undetermined


def scale_to(path, size):
    """The filter that brings the file's frames to size."""
    v = video_stream(probe(path))
    return "null" if (v["width"], v["height"]) == size else "scale=%d:%d" % size


def bar_codes(path, size):
    """Each frame's bar codes: of its top field's lines and of its bottom's."""
    x, y, w, h = CODE_STRIP
    r = check(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough",
               "-vf", "%s,crop=%d:%d:%d:%d,format=gray" % (scale_to(path, size), w, h, x, y),
               "-f", "rawvideo", "-"])
    return [discs.read_code(r.stdout[at:at + w * h], w, h)
            for at in range(0, len(r.stdout) - w * h + 1, w * h)]


def raw_frames(path, size, out, vf=None):
    """The file's video as raw yuv420p frames of the disc's size."""
    chain = scale_to(path, size) if vf is None else vf + "," + scale_to(path, size)
    check(["ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough",
           "-vf", chain, "-f", "rawvideo", "-pix_fmt", "yuv420p", out])


def ssim_of_pairs(a, b, size):
    """The mean SSIM (All) of two raw files of as many frames."""
    stats = a + ".ssim"
    spec = ["-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "%dx%d" % size, "-r", "25"]
    check(["ffmpeg", "-v", "error"] + spec + ["-i", a] + spec + ["-i", b] +
          ["-lavfi", "ssim=stats_file=" + stats, "-f", "null", "-"])
    with open(stats) as f:
        values = [float(re.search(r"All:([0-9.]+)", line).group(1)) for line in f]
    os.remove(stats)
    return sum(values) / len(values) if values else None


class Measure:
    """Measures outputs of the picture discs; the truths' raw frames are made
    once in work, which must have room for them (150 to 380 MB each)."""

    def __init__(self, work):
        self.work = work
        self.lock = threading.Lock()
        self.truths = {}

    def truth(self, disc):
        """The raw file of the disc's true frames, made on first use."""
        source = discs.truth_source(disc)
        with self.lock:
            if source not in self.truths:
                path = os.path.join(self.work, "truth-%d.yuv" % len(self.truths))
                self.truths[source] = [threading.Lock(), path, False]
            entry = self.truths[source]
        with entry[0]:
            if not entry[2]:
                check(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-f", "rawvideo",
                       "-pix_fmt", "yuv420p", entry[1]])
                entry[2] = True
        return entry[1]

    def close(self):
        """Removes the truths' raw frames."""
        for _, path, _ in self.truths.values():
            if os.path.exists(path):
                os.remove(path)
        self.truths = {}

    def ssim(self, path, disc, indices, vf=None):
        """Output frame i against truth frame indices[i]; frames beyond the
        truth are left out."""
        size = disc_size(disc)
        frame = size[0] * size[1] * 3 // 2
        truth = self.truth(disc)
        count = os.path.getsize(truth) // frame
        out = os.path.join(self.work, "out-%d.yuv" % threading.get_ident())
        raw_frames(path, size, out, vf)
        pairs = [(i, j) for i, j in enumerate(indices[:os.path.getsize(out) // frame])
                 if 0 <= j < count]
        with open(truth, "rb") as t, open(out, "rb") as o, open(out + ".a", "wb") as a, \
                open(out + ".b", "wb") as b:
            for i, j in pairs:
                o.seek(i * frame)
                a.write(o.read(frame))
                t.seek(j * frame)
                b.write(t.read(frame))
        value = ssim_of_pairs(out + ".a", out + ".b", size)
        for p in (out, out + ".a", out + ".b"):
            os.remove(p)
        return value

    def analyse(self, path, disc):
        _, kind = discs.PICTURE_DISCS[disc]
        _, truth_rate, _ = (rate(r) for r in discs.picture_rates(disc))
        v = video_stream(probe(path))
        times = frame_times(path)
        codes = bar_codes(path, disc_size(disc))
        n = min(len(times), len(codes))
        times, codes = times[:n], codes[:n]
        top = [c[0] for c in codes]
        seen = {}
        for c in top:
            seen[c] = seen.get(c, 0) + 1
        interlaced, judged = idet(path)
        result = dict(codec=v["codec_name"], size=(v["width"], v["height"]),
                      rate=v.get("r_frame_rate"), field_order=v.get("field_order"), frames=n,
                      idet=interlaced / float(judged) if judged else None,
                      span=max(top) - min(top) + 1 if top else 0,
                      missing=sum(1 for c in range(min(top), max(top) + 1) if c not in seen) if top else 0,
                      repeated=sum(k - 1 for k in seen.values()),
                      mixed=sum(a != b for a, b in codes))
        if not n:
            return result
        # The truth frame at each output frame's moment, by the offset that
        # makes the most of them show the bar code they should.
        per_code = 2 if kind == "interlaced" else 1
        base = [int(round((t - times[0]) * truth_rate)) for t in times]
        guess = top[0] * per_code
        _, offset = max((sum(1 for b, c in zip(base, top) if (b + o) // per_code == c), -o)
                        for o in range(guess - 8, guess + 9))
        indices = [b - offset for b in base]
        result["ssim"] = self.ssim(path, disc, indices)
        if result["codec"] == "mpeg2video":
            result["ssim_played"] = self.ssim(path, disc, indices, vf="yadif=0:-1:1")
        return result


# What a conversion of each kind of picture disc must show: interlaced
# video deinterlaced in the MP4s and kept interlaced, flagged, in the
# MPEG-2; film (soft pulldown, and hard pulldown whose whole frames are
# flagged progressive) at 24000/1001; the hard telecine flagged interlaced
# throughout, which cannot be told from video, as video; progressive film
# as today's text has it.
SHOWN = {"interlaced": "video", "soft": "film", "hard": "fallback", "progressive": "progressive"}
# The bit rate of each method's text (index 1: MPEG-2, 2 and 3: MP4).
KBPS = {1: 8000, 2: 800, 3: 1600}


def shown(disc):
    kind = discs.PICTURE_DISCS[disc][1]
    return "film" if disc in discs.FLAGGED_PULLDOWN else SHOWN[kind]


def fields_kept(disc, method):
    """Whether the method's output keeps the disc's fields: the MPEG-2 of video."""
    return method == 1 and shown(disc) in ("video", "fallback")


def quality(disc, method):
    """The SSIM a method's output is judged by: as a player shows it where
    the fields are kept."""
    return "ssim_played" if fields_kept(disc, method) else "ssim"


def problems(disc, method, got, theirs):
    """What got (an analysis of the output of the method's text) shows that
    it should not, against theirs: ffmpeg's reference (its analysis), or
    for progressive film today's text's output. Interlaced video: the MP4s'
    idet at most 2 % (to a tenth: VLC's yadif shows its first frame twice,
    the second time combed, which the multi-frame detection counts with the
    frames around it, 6 of 293 PAL frames), the MPEG-2 flagged interlaced
    top field first; SSIM within 1 % of ffmpeg's; the disc's rate, and of its
    frames (film frames of film) within 1 % as many as the bar codes span,
    at most 2 % of them missing or shown twice (the fallback's five disc
    frames for four film frames, each once). Progressive film: SSIM no more
    than 0.2 % below today's text's."""
    found = []
    what = shown(disc)
    key = quality(disc, method)
    if what == "progressive":
        if got[key] < theirs[key] * 0.998:
            found.append("SSIM %.4f, more than 0.2 %% below today's text's %.4f" % (got[key], theirs[key]))
        return found
    ntsc = discs.PICTURE_DISCS[disc][0] == "NTSC"
    want = "24000/1001" if what == "film" else "30000/1001" if ntsc else "25/1"
    if got["rate"] != want:
        found.append("frame rate %s, not %s" % (got["rate"], want))
    if fields_kept(disc, method):
        if got["field_order"] != "tt":
            found.append("field order %s, not tt (interlaced, top first)" % got["field_order"])
    elif round(100 * got["idet"], 1) > 2.0:
        found.append("idet finds %.2f %% of the frames interlaced" % (100 * got["idet"]))
    if got[key] < theirs[key] * 0.99:
        found.append("SSIM %.4f, more than 1 %% below ffmpeg's %.4f" % (got[key], theirs[key]))
    frames = got["span"] * (1.25 if what == "fallback" else 1)
    if abs(got["frames"] - frames) > 0.01 * frames:
        found.append("%d frames for %.0f frames of the disc's bar codes" % (got["frames"], frames))
    if got["missing"] > 0.02 * got["span"] or \
            (what != "fallback" and got["repeated"] > 0.02 * got["span"]):
        found.append("of %d frames %d missing, %d shown twice" % (got["span"], got["missing"],
                                                                  got["repeated"]))
    return found


def summary(name, got, disc, method, theirs, against):
    """One line of what a conversion shows, for a test's output."""
    key = quality(disc, method)
    return ("%-26s %3d frames %-10s %-11s idet %5.2f %%, of %d frames %d missing, %d twice; "
            "%s %.4f against %s %.4f" % (
                name, got["frames"], got["rate"], got["field_order"], 100 * got["idet"], got["span"],
                got["missing"], got["repeated"], key, got[key], against, theirs[key]))


# ffmpeg's ways to progressive frames: yadif, fieldmatch + decimate (at
# 24000/1001), or the frames as they are with their own times.
WAYS = {"yadif": "yadif=0:-1:0",
        "fieldmatch": "fieldmatch=order=tff:combmatch=full,yadif=deint=interlaced,decimate",
        "film": None}


def reference_way(disc, method):
    """ffmpeg's conversion a method's output of the disc is held against:
    (way, codec, kb/s), None for progressive film. Video: yadif + libx264
    preset medium or mpeg2video at the method's bit rate; film: the film's
    own frames, the soft disc's as they are, the hard one's by fieldmatch and
    decimate."""
    what = shown(disc)
    if what == "progressive":
        return None
    way = "yadif"
    if what == "film":
        way = "fieldmatch" if discs.PICTURE_DISCS[disc][1] == "hard" else "film"
    return way, "mpeg2" if method == 1 else "h264", KBPS[method]


def reference(folder, way, codec, kbps, out):
    """ffmpeg's conversion of the title VOB of the disc in folder (the one
    holding VIDEO_TS) the way named, with libx264 (preset medium, one pass at
    kbps) or mpeg2video (kbps, GOP 12, 2 B-frames) into out."""
    vob = os.path.join(folder, "VIDEO_TS", "VTS_01_1.VOB")
    cmd = ["ffmpeg", "-v", "error", "-y", "-i", vob, "-map", "0:v:0"]
    if WAYS[way]:
        cmd += ["-vf", WAYS[way]]
    cmd += {"film": ["-fps_mode", "passthrough"], "fieldmatch": ["-r", "24000/1001"]}.get(way, [])
    if codec == "h264":
        cmd += ["-c:v", "libx264", "-preset", "medium", "-b:v", "%dk" % kbps, "-f", "mp4"]
    else:
        cmd += ["-c:v", "mpeg2video", "-b:v", "%dk" % kbps, "-maxrate", "%dk" % (kbps * 3 // 2),
                "-bufsize", "1835k", "-g", "12", "-bf", "2", "-f", "vob"]
    check(cmd + [out])
    return out
