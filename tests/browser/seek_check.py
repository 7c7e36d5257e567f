#!/usr/bin/env python3
"""Judges MP4 files as their users see them in a browser: headless
Chromium plays each file, seeks in it, and must show the picture that ffmpeg
decodes at the same time.

    seek_check.py [--keep DIR] FILE.mp4 [FILE.mp4 ...]

One Chromium takes the files one after the other, each with these checks:
- play: it plays for 0.6 s; the time must advance and video be decoded,
  with no media error.
- sound: by then Chromium must have decoded audio
  (webkitAudioDecodedByteCount > 0); a file without sound fails, and so
  does one whose sound Chromium cannot decode (AC-3).
- seek S, seek M, seek E: seeks near the start (inside the first keyframe
  interval, where a sync-sample table that does not list frame 1 misleads
  the browser: at 0.5 s, or a third of the interval when it is shorter), to
  the middle and 0.5 s before the end, each to the middle of a frame; a
  seek that would land in the REORDER frames before a later keyframe goes
  to the frame after that keyframe instead (see REORDER).
  After each seek Chromium must paint a new frame (requestVideoFrameCallback),
  that of the time it seeked to, and that picture, reduced to 32x18 grey
  cells, must lie within 3.0 (THRESHOLD, the cells' mean absolute
  difference on 0-255) of the same frame decoded by ffmpeg from the file's
  start. Measured: the right frame 0.1-0.8, a wrong one 35 and more, the
  frame beside it 7 and more in the self-test's moving picture.
- log: no PIPELINE_ERROR or DEMUXER_ERROR in Chromium's log.

Output: one line per file and check, then the file's verdict:
    PASS /x/a.mp4 seek S 0.500 s: diff 0.4 to frame 12 at 0.480 s (BT.601)
    FAIL /x/b.mp4 seek S 0.500 s: diff 45.7 to frame 11 at 0.480 s (BT.601),
         wrong picture, painted the frame of 10.040 s       (one line)
    FAIL /x/b.mp4
Exit status: 0 when every check of every file passes, 1 when one fails,
2 for a usage error, 77 when Chromium cannot be found or does not start
(ctest counts that as skipped, never as passed).

Chromium is $TESMORA_CHROMIUM, else `chromium` on PATH. --keep DIR keeps
the page and Chromium's log there. Measured: 1.5 s for one right file,
4.4 s for four; a seek that paints nothing adds its 1 s wait.
"""
import concurrent.futures
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

SKIP = 77
W, H = 32, 18
THRESHOLD = 3.0
PLAY_S = "0.6"
# Measured: a seek ends within 110 ms and its frame is painted within 10 ms.
SEEK_MS = 5000
PAINT_MS = 1000
# Chromium turns a picture without colour tags into RGB by a rule of its
# own (measured: BT.601 at 576 lines, BT.709 at 720), which moves the grey
# of saturated colours by up to 13; the reference takes the closer.
MATRICES = ("bt601", "bt709")
MEDIA_ERROR = re.compile(r"\b(?:PIPELINE|DEMUXER)_ERROR_\w+")
# In VLC's MP4s (as VLC wrote them, mended, or remuxed by ffmpeg) Chromium
# paints a keyframe for a seek into the two or three frames before it, as
# if it started decoding at that keyframe; in ffmpeg's own MP4 of a picture
# with the same B-frames it paints the right frame. The seeks stay clear of
# them, so that the judge sees the sync-sample table, not that.
REORDER = 3

PAGE = r"""<!doctype html>
<html><body><video id="v" preload="auto"></video><canvas id="c"></canvas>
<script>
"use strict";
const JOBS = %(jobs)s;
const W = %(w)d, H = %(h)d;
const v = document.getElementById("v");
const canvas = document.getElementById("c");
const ctx = canvas.getContext("2d", {willReadFrequently: true});
function report(o) { console.log("SEEKCHECK " + JSON.stringify(o)); }
function sleep(ms) { return new Promise(r => setTimeout(r, ms)); }
// Resolves with the event's name, or "timeout".
function once(names, ms) {
  return new Promise(resolve => {
    const done = (name) => { clear(); resolve(name); };
    const handlers = names.map(n => [n, () => done(n)]);
    const timer = setTimeout(() => done("timeout"), ms);
    function clear() {
      clearTimeout(timer);
      for (const [n, h] of handlers) v.removeEventListener(n, h);
    }
    for (const [n, h] of handlers) v.addEventListener(n, h);
  });
}
function errorText() {
  return v.error ? ("code " + v.error.code + ": " + v.error.message) : null;
}
function thumbnail() {
  const w = v.videoWidth, h = v.videoHeight;
  canvas.width = w; canvas.height = h;
  ctx.drawImage(v, 0, 0, w, h);
  const px = ctx.getImageData(0, 0, w, h).data;
  const sum = new Float64Array(W * H), n = new Float64Array(W * H);
  for (let y = 0; y < h; y++) {
    const cy = Math.floor(y * H / h);
    for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 4, c = cy * W + Math.floor(x * W / w);
      sum[c] += 0.299 * px[i] + 0.587 * px[i + 1] + 0.114 * px[i + 2];
      n[c] += 1;
    }
  }
  return Array.from(sum, (s, c) => Math.round(s / n[c] * 10) / 10);
}
async function check(job) {
  report({file: job.id, step: "begin"});
  v.src = job.url;
  const loaded = await once(["loadeddata", "error"], 10000);
  if (loaded !== "loadeddata") {
    report({file: job.id, step: "load", ok: false, error: errorText() || loaded});
    return;
  }
  report({file: job.id, step: "load", ok: true, duration: v.duration,
          width: v.videoWidth, height: v.videoHeight});
  const start = v.currentTime;
  let playError = null;
  try { await v.play(); } catch (e) { playError = String(e); }
  const t0 = performance.now();
  while (!playError && !v.error && v.currentTime < start + %(play_s)s &&
         performance.now() - t0 < 5000)
    await sleep(50);
  v.pause();
  report({file: job.id, step: "play", from: start, to: v.currentTime,
          ms: Math.round(performance.now() - t0), error: errorText() || playError,
          audio_bytes: v.webkitAudioDecodedByteCount,
          video_bytes: v.webkitVideoDecodedByteCount});
  for (const p of job.points) {
    if (v.error) {
      report({file: job.id, step: "seek", name: p.name, target: p.time, event: "skipped",
              current: v.currentTime, error: errorText(), painted: null});
      continue;
    }
    let painted = null;
    // Registered before the seek: the frame it brings may be painted
    // before "seeked" is dispatched.
    let paintedAt = null;
    if (v.requestVideoFrameCallback)
      v.requestVideoFrameCallback((now, meta) => { painted = meta; paintedAt = performance.now(); });
    const t0 = performance.now();
    v.currentTime = p.time;
    const ev = await once(["seeked", "error"], %(seek_ms)d);
    const t1 = performance.now();
    while (ev === "seeked" && !painted && v.requestVideoFrameCallback &&
           performance.now() - t1 < %(paint_ms)d)
      await sleep(10);
    const r = {file: job.id, step: "seek", name: p.name, target: p.time, event: ev,
               current: v.currentTime, error: errorText(),
               painted: painted ? painted.mediaTime : null,
               seek_ms: Math.round(t1 - t0),
               paint_ms: paintedAt === null ? null : Math.round(paintedAt - t1)};
    if (ev === "seeked" && !v.error) r.thumb = thumbnail();
    report(r);
  }
}
(async () => {
  report({step: "ready"});
  for (const job of JOBS) {
    try { await check(job); }
    catch (e) { report({file: job.id, step: "exception", error: String(e)}); }
  }
  report({step: "done"});
})();
</script></body></html>
"""


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def find_chromium():
    named = os.environ.get("TESMORA_CHROMIUM")
    if named:
        return shutil.which(named) or (named if os.access(named, os.X_OK) else None)
    return shutil.which("chromium") or shutil.which("chromium-browser")


class Media:
    """What ffprobe finds in a file: the video frames' times in presentation
    order, where the decoder found real keyframes, and the streams."""

    def __init__(self, path):
        self.path = path
        self.error = None
        r = run(["ffprobe", "-v", "error", "-print_format", "json", "-show_format",
                 "-show_streams", path])
        if r.returncode != 0:
            self.error = "ffprobe: " + r.stderr.decode(errors="replace").strip()
            return
        info = json.loads(r.stdout)
        streams = info.get("streams", [])
        self.has_audio = any(s.get("codec_type") == "audio" for s in streams)
        video = [s for s in streams if s.get("codec_type") == "video"]
        if not video:
            self.error = "no video stream"
            return
        self.width, self.height = int(video[0].get("width", 0)), int(video[0].get("height", 0))
        r = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-print_format", "json",
                 "-show_entries", "frame=best_effort_timestamp_time,key_frame", path])
        frames = json.loads(r.stdout or b"{}").get("frames", [])
        pairs = sorted((float(f["best_effort_timestamp_time"]), int(f.get("key_frame", 0)))
                       for f in frames if "best_effort_timestamp_time" in f)
        if len(pairs) < 4:
            self.error = "fewer than 4 video frames decoded"
            return
        self.times = [t for t, _ in pairs]
        self.keys = [t for t, k in pairs if k]
        self.step = (self.times[-1] - self.times[0]) / (len(self.times) - 1)
        self.end = self.times[-1] + self.step

    def frame_at(self, t):
        """The index of the frame shown at time t."""
        lo, hi = 0, len(self.times) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.times[mid] <= t:
                lo = mid
            else:
                hi = mid - 1
        return lo

    def centre(self, t):
        """The middle of the frame shown at t, away from the frames' edges."""
        k = self.frame_at(t)
        nxt = self.times[k + 1] if k + 1 < len(self.times) else self.end
        return round((self.times[k] + nxt) / 2, 6)

    def clear_of_keys(self, t):
        """The middle of the frame shown at t, or of the frame after a later
        keyframe within REORDER frames after it."""
        k = self.frame_at(t)
        keys = set(self.keys[1:])
        for j in range(k + 1, min(k + 1 + REORDER, len(self.times) - 1)):
            if self.times[j] in keys:
                return self.centre(self.times[j + 1])
        return self.centre(t)

    def points(self):
        first = self.times[0]
        later_keys = [t for t in self.keys if t > first]
        interval = (later_keys[0] if later_keys else self.end) - first
        near_start = first + min(0.5, interval / 3)
        return [{"name": "S", "time": self.clear_of_keys(near_start)},
                {"name": "M", "time": self.clear_of_keys((first + self.end) / 2)},
                {"name": "E", "time": self.clear_of_keys(max(first, self.end - 0.5))}]

    def thumbnails(self, frames):
        """ffmpeg's thumbnails of the given frames: for each index, one per
        colour matrix. It decodes from the file's start, so that neither
        seeking nor the file's sync-sample table has a say in the picture."""
        frames = sorted(set(frames))
        if not frames:
            return {}
        windows = "+".join("between(t,%.6f,%.6f)" % (self.times[k] - 0.001, self.times[k] + 0.001)
                           for k in frames)
        # Each frame comes out as its picture in both matrices, one above the other.
        graph = ("select='%s',split[a][b];" % windows +
                 "".join("[%s]scale=in_color_matrix=%s,format=rgb24[%s%s];" % (x, m, x, x)
                         for x, m in zip("ab", MATRICES)) + "[aa][bb]vstack")
        r = run(["ffmpeg", "-v", "error", "-nostdin", "-copyts", "-i", self.path, "-map", "0:v:0",
                 "-filter_complex", graph, "-fps_mode", "passthrough",
                 "-f", "rawvideo", "-pix_fmt", "rgb24", "-"])
        w, h = self.width, self.height
        size = w * h * 3
        # Another count than asked for would pair pictures with the wrong frames.
        if size == 0 or len(r.stdout) != 2 * size * len(frames):
            return {}
        out = {}
        for i, k in enumerate(frames):
            at = 2 * i * size
            out[k] = [box_grey(r.stdout[at + j * size:at + (j + 1) * size], w, h)
                      for j in range(len(MATRICES))]
        return out


def box_grey(rgb, w, h):
    """The picture as W x H greyscale cells, each the mean of its pixels, as
    the page makes it."""
    # Cell c of a row takes the pixels x with x * W // w == c.
    edges = [-(-c * w // W) for c in range(W + 1)]
    sums = [[0, 0, 0] for _ in range(W * H)]
    counts = [0] * (W * H)
    for y in range(h):
        row = (y * H // h) * W
        line = rgb[y * w * 3:(y + 1) * w * 3]
        for c in range(W):
            a, b = edges[c] * 3, edges[c + 1] * 3
            cell = sums[row + c]
            cell[0] += sum(line[a:b:3])
            cell[1] += sum(line[a + 1:b:3])
            cell[2] += sum(line[a + 2:b:3])
            counts[row + c] += edges[c + 1] - edges[c]
    return [(0.299 * r + 0.587 * g + 0.114 * b) / n for (r, g, b), n in zip(sums, counts)]


def mad(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def chromium_command(chromium, profile, url):
    cmd = [chromium, "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--allow-file-access-from-files", "--autoplay-policy=no-user-gesture-required",
           "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0"]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")
    return cmd + [url]


def run_page(chromium, page, workdir, seconds):
    """Runs the page in Chromium until it reports done or the time is up;
    the page's reports and every line of Chromium's log."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=workdir)
    cmd = ["timeout", "-k", "5", str(int(seconds) + 5)] + \
        chromium_command(chromium, profile, pathlib.Path(page).as_uri())
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True)
    reports, log = [], []
    finished = threading.Event()

    def reader():
        for raw in proc.stderr:
            line = raw.decode("utf-8", errors="replace").rstrip("\n")
            log.append(line)
            at = line.find('"SEEKCHECK ')
            if at >= 0:
                body = line[at + len('"SEEKCHECK '):line.rfind('", source:')]
                try:
                    reports.append(json.loads(body))
                except ValueError:
                    log.append("seek_check: unreadable report: " + body[:200])
                    continue
                if reports[-1].get("step") == "done":
                    finished.set()
        finished.set()

    t = threading.Thread(target=reader, daemon=True)
    t.start()
    finished.wait(seconds)
    # The browser stays open after the page is done; it and its helpers
    # are a process group of their own.
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    t.join(5)
    return reports, log


def judge(media, reports, log_lines, refs):
    """The verdicts of one file as (ok, check, text); refs are ffmpeg's
    thumbnails made so far, by frame."""
    out = []
    by_step = {}
    for r in reports:
        by_step.setdefault(r["step"], []).append(r)
    pipeline = sorted({m for line in log_lines for m in MEDIA_ERROR.findall(line)})
    if pipeline:
        out.append((False, "log", "Chromium logged " + ", ".join(pipeline)))
    load = (by_step.get("load") or [{}])[0]
    if not load.get("ok"):
        out.append((False, "load", "did not load: %s" % (load.get("error") or "no answer")))
        return out
    play = (by_step.get("play") or [None])[0]
    if play is None:
        out.append((False, "play", "no answer"))
    else:
        advanced = play["to"] - play["from"]
        ok = advanced >= 0.3 and not play["error"] and play["video_bytes"] > 0
        text = "time %.3f -> %.3f s in %d ms, %d bytes of video decoded" % (
            play["from"], play["to"], play["ms"], play["video_bytes"])
        if play["error"]:
            text += ", " + play["error"]
        out.append((ok, "play", text))
        audio = play.get("audio_bytes")
        if audio is None:
            out.append((False, "sound", "Chromium reports no decoded audio count"))
        else:
            out.append((audio > 0, "sound", "%d bytes of audio decoded%s" % (
                audio, "" if media.has_audio else " (ffprobe finds no audio stream)")))
    seeks = [r for r in by_step.get("seek", []) if "thumb" in r]
    refs = dict(refs)
    refs.update(media.thumbnails(k for k in (media.frame_at(r["current"]) for r in seeks)
                                 if k not in refs))
    for p in media.points():
        name = "seek %s %.3f s" % (p["name"], p["time"])
        got = [r for r in by_step.get("seek", []) if r["name"] == p["name"]]
        if not got:
            out.append((False, name, "no answer"))
            continue
        r = got[0]
        if r["event"] != "seeked" or r["error"] or "thumb" not in r:
            what = {"timeout": "seek never ended", "skipped": "not tried after the media error",
                    "error": "media error"}.get(r["event"], r["event"])
            out.append((False, name, what + (": " + r["error"] if r["error"] else "")))
            continue
        k = media.frame_at(r["current"])
        if k not in refs:
            out.append((False, name, "ffmpeg decoded no single frame at %.3f s" % media.times[k]))
            continue
        diffs = [mad(r["thumb"], ref) for ref in refs[k]]
        best = min(range(len(diffs)), key=lambda i: diffs[i])
        problems = []
        if diffs[best] > THRESHOLD:
            problems.append("wrong picture")
        # Chromium's own word on the frame it painted.
        painted = r["painted"]
        if painted is None:
            problems.append("no new frame painted")
        elif abs(painted - media.times[k]) > media.step / 2:
            problems.append("painted the frame of %.3f s" % painted)
        text = "diff %.1f to frame %d at %.3f s (%s)" % (
            diffs[best], k, media.times[k], MATRICES[best].upper().replace("BT", "BT."))
        out.append((not problems, name, text + "".join(", " + x for x in problems)))
    return out


def main(argv):
    args = argv[1:]
    keep = None
    if len(args) >= 2 and args[0] == "--keep":
        keep, args = args[1], args[2:]
    if not args or any(a.startswith("-") for a in args):
        sys.stderr.write(__doc__)
        return 2
    chromium = find_chromium()
    if not chromium:
        print("SKIP: no Chromium (install Debian's chromium or set TESMORA_CHROMIUM)")
        return SKIP
    workdir = os.path.abspath(keep) if keep else tempfile.mkdtemp(prefix="seek-check-")
    os.makedirs(workdir, exist_ok=True)
    pool = concurrent.futures.ThreadPoolExecutor(max(2, min(8, os.cpu_count() or 2)))
    try:
        media = list(pool.map(Media, [os.path.abspath(a) for a in args]))
        jobs = [{"id": i, "url": pathlib.Path(m.path).as_uri(), "points": m.points()}
                for i, m in enumerate(media) if not m.error]
        # ffmpeg's pictures at the seek targets, made while Chromium runs.
        refs = {job["id"]: pool.submit(media[job["id"]].thumbnails,
                                       [media[job["id"]].frame_at(p["time"]) for p in job["points"]])
                for job in jobs}
        page = os.path.join(workdir, "seek_check.html")
        with open(page, "w") as f:
            f.write(PAGE % {"jobs": json.dumps(jobs).replace("<", "\\u003c"), "w": W, "h": H,
                            "play_s": PLAY_S, "seek_ms": SEEK_MS, "paint_ms": PAINT_MS})
        # The page's own waits bound each file: load, play, three seeks.
        budget = (10000 + 5000 + 3 * (SEEK_MS + PAINT_MS)) / 1000.0
        reports, log = run_page(chromium, page, workdir, 15 + budget * len(jobs))
        if keep:
            with open(os.path.join(workdir, "chromium.log"), "w") as f:
                f.write("\n".join(log) + "\n")
        if not any(r.get("step") == "ready" for r in reports):
            print("SKIP: Chromium did not start (%s); its log ends:" % chromium)
            print("\n".join("  " + line for line in log[-15:]))
            return SKIP
        # Chromium's log between one file's start and the next belongs to it.
        per_file, current = {}, None
        for line in log:
            if '"SEEKCHECK ' in line and '"step":"begin"' in line:
                current = json.loads(line[line.find("{"):line.rfind('", source:')])["file"]
            per_file.setdefault(current, []).append(line)
        failed = False
        for i, m in enumerate(media):
            if m.error:
                verdicts = [(False, "probe", m.error)]
            else:
                verdicts = judge(m, [r for r in reports if r.get("file") == i],
                                 per_file.get(i, []), refs[i].result())
            for ok, check, text in verdicts:
                print("%s %s %s: %s" % ("PASS" if ok else "FAIL", m.path, check, text))
            file_ok = all(ok for ok, _, _ in verdicts)
            print("%s %s" % ("PASS" if file_ok else "FAIL", m.path))
            failed |= not file_ok
        return 1 if failed else 0
    finally:
        pool.shutdown(cancel_futures=True)
        if not keep:
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
