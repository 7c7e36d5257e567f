#!/usr/bin/env python3
"""Seeks in VLC's MP4s, as written and as mended, in headless Chromium.

    browser_seek.py TOOL DEST     DEST holds real_vlc.py's outputs

For each file the page seeks the video to points inside the first keyframe
interval (and one past it where the file is that long), draws the picture
into a canvas and reads the frame's number from the bar code real_vlc.py
puts into the picture. ffmpeg decodes every frame of the file and reads
theirs: the picture shown must be ffmpeg's frame at that point (or the one
after it: Chromium places VLC's frames one frame, 40 ms, later than ffmpeg
does, in the files as written too). As written, VLC's files show other
pictures or none; mended, the right one at every point, mended with chapters
too, whose chapter track Chromium must not offer as a text track. Then
seek_check.py, the browser judge of tests/browser, must pass the files
mended with chapters.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
SEEK_CHECK = os.path.join(HERE, "..", "browser", "seek_check.py")
# The chapters the files are mended with.
CHAPTERS = ["Chapter", "0", "2000", "4000", "8000"]
W, H = 160, 90
BITS = 10
FILES = {"m3-6s": [0.5, 1.3, 2.7, 4.1, 5.5], "m3-12s": [0.7, 3.3, 6.1, 9.1, 11.1],
         "m3-12s-moov-last": [2.2, 7.7]}

# The bar code: its stripes' middles on the row through the middle of the
# picture's lowest sixth, the lowest bit at the left.
PAGE = """<!doctype html><html><body>
<video id="v" muted preload="auto"></video><canvas id="c" width="%d" height="%d"></canvas>
<script>
const q = new URLSearchParams(location.search);
const times = q.get("t").split(",").map(Number);
const v = document.getElementById("v"), c = document.getElementById("c");
const g = c.getContext("2d", {willReadFrequently: true});
let i = 0;
function report(what) { console.log("SEEK " + JSON.stringify(what)); }
function code() {
  const d = g.getImageData(0, 0, c.width, c.height).data, y = Math.floor(c.height * 528 / 576);
  let n = 0;
  for (let b = 0; b < %d; b++) {
    const k = 4 * (y * c.width + Math.floor((b + 0.5) * c.width / %d));
    if ((d[k] + d[k + 1] + d[k + 2]) / 3 > 128) n |= 1 << b;
  }
  return n;
}
function next() {
  if (i == times.length) { console.log("DONE"); return; }
  v.currentTime = times[i];
}
v.addEventListener("seeked", () => {
  const shown = () => {
    g.drawImage(v, 0, 0, c.width, c.height);
    report({t: times[i], frame: code()});
    i++; next();
  };
  if (v.requestVideoFrameCallback) {
    let done = false;
    v.requestVideoFrameCallback(() => { if (!done) { done = true; shown(); } });
    setTimeout(() => { if (!done) { done = true; shown(); } }, 1500);
  } else setTimeout(shown, 300);
});
// A media error ends the element: every later seek fails with it.
v.addEventListener("error", () => {
  for (; i < times.length; i++) report({t: times[i], error: v.error ? v.error.message || v.error.code : "?"});
  console.log("DONE");
});
v.addEventListener("loadeddata", () => {
  console.log("TRACKS " + JSON.stringify({text: v.textTracks.length}));
  next();
}, {once: true});
v.src = q.get("f");
</script></body></html>
""" % (W, H, BITS, BITS)


def chromium_seeks(page, path, times, profile):
    url = "file://%s?f=%s&t=%s" % (page, "file://" + path, ",".join("%g" % t for t in times))
    cmd = ["chromium", "--headless=new", "--disable-gpu", "--allow-file-access-from-files",
           "--autoplay-policy=no-user-gesture-required", "--enable-logging=stderr", "--v=0",
           "--user-data-dir=" + profile, url]
    if os.geteuid() == 0:
        cmd.insert(1, "--no-sandbox")
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seen = []
    tracks = None
    timer = threading.Timer(60, proc.kill)
    timer.start()
    try:
        for line in proc.stderr:
            m = re.search(r'"SEEK (\{.*\})"', line)
            if m:
                seen.append(json.loads(m.group(1)))
            m = re.search(r'"TRACKS (\{.*\})"', line)
            if m:
                tracks = json.loads(m.group(1))["text"]
            if '"DONE"' in line or len(seen) == len(times):
                break
    finally:
        timer.cancel()
        proc.kill()
        proc.wait()
    return seen, tracks


def ffmpeg_frames(path):
    """Each frame's presentation time and the number its bar code holds, as ffmpeg decodes it."""
    rgb = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-vf",
                          "scale=%d:%d:flags=area,format=rgb24" % (W, H), "-f", "rawvideo", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    times = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                            "frame=best_effort_timestamp_time", "-of", "csv=p=0", path],
                           stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    y = H * 528 // 576
    frames = []
    for k, t in enumerate(times):
        n = 0
        for b in range(BITS):
            at = k * W * H * 3 + 3 * (y * W + int((b + 0.5) * W / BITS))
            if sum(rgb[at:at + 3]) / 3 > 128:
                n |= 1 << b
        frames.append((float(t.strip(",")), n))
    return frames


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tool, dest = sys.argv[1], os.path.abspath(sys.argv[2])
    if shutil.which("chromium") is None:
        print("chromium is not installed: skipped")
        return 0
    work = tempfile.mkdtemp(prefix="browser-seek-")
    try:
        page = os.path.join(work, "seek.html")
        with open(page, "w") as f:
            f.write(PAGE)
        failed = 0
        chaptered = []
        for name, times in FILES.items():
            original = os.path.join(dest, name + ".mp4")
            mended = os.path.join(work, name + ".mp4")
            with_chapters = os.path.join(work, name + ".chapters.mp4")
            said = [subprocess.run([tool, original, out] + extra, stdout=subprocess.PIPE,
                                   text=True).stdout.strip()
                    for out, extra in ((mended, []), (with_chapters, CHAPTERS))]
            if said != ["mended", "mended"]:
                print("%s: the tool said %r" % (name, said))
                failed += 1
                continue
            chaptered.append(with_chapters)
            frames = ffmpeg_frames(original)
            for label, path in (("as written", original), ("mended", mended),
                                ("mended with chapters", with_chapters)):
                seeks, tracks = chromium_seeks(page, path, times, os.path.join(work, "profile"))
                right = 0
                parts = []
                for s in seeks:
                    if "frame" not in s:
                        parts.append("%gs: %s" % (s["t"], s.get("error")))
                        continue
                    want = [n for t, n in frames if t <= s["t"] + 1e-6][-1]
                    right += s["frame"] - want in (0, 1)
                    parts.append("%gs: frame %d shown, ffmpeg's frame at %gs is %d"
                                 % (s["t"], s["frame"], s["t"], want))
                for t in times[len(seeks):]:
                    parts.append("%gs: no answer" % t)
                print("%s %s: %d of %d seeks right, %s text tracks"
                      % (name, label, right, len(times), tracks))
                for p in parts:
                    print("    " + p)
                if label != "as written" and (right != len(times) or tracks != 0):
                    failed += 1
        # The browser judge: it plays, with sound, and seeks at the start, in
        # the middle and near the end.
        if chaptered:
            failed += subprocess.run([sys.executable, SEEK_CHECK] + chaptered).returncode not in (0, 77)
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
